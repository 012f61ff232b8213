// Key/value files in the ini layout ("[section]" lines, "key=value" lines), and the registry
// stand-in built on them: one such file a registry root under the configuration folder, one
// section a key. Section and key names match ignoring letter case, as the platform's did.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// $XDG_CONFIG_HOME, else $HOME/.config.
std::string config_dir();
// An absolute path stays as it is; any other one is taken below config_dir().
std::string config_path(const std::string &name);

class IniFile {
public:
    // Reads `path`; a missing file gives an empty store, 0. Lines that are neither a section,
    // a key=value pair, a comment nor blank are skipped, and so are keys under a damaged
    // section line. Anything but a regular file of at most kMaxFileSize bytes is refused (errno:
    // EISDIR for a folder, also one reached through a link).
    int load(const std::string &path);
    // Writes `path` through the programs' one output writer: a temporary of its own beside the
    // file, renamed over it once complete, so that two programs storing at once both succeed and
    // a load in between reads one whole file; a link at `path` is followed and stays a link.
    // Missing folders are created. 0 or errno.
    int save(const std::string &path) const;
    // A store: `change` makes this program's changes to the file as it is now, and the file is
    // saved, all under a lock that other storing programs wait for (NAME.lock beside the file the
    // name leads to), so that none of them loses what another stored meanwhile. The system drops
    // the lock of a program that dies. Loads take no lock: the rename gives them one whole file.
    // 0 or errno; an exception from `change` leaves the file as it was and passes on.
    static int update(const std::string &path, const std::function<void(IniFile &)> &change);

    bool has_section(const std::string &section) const;
    bool has(const std::string &section, const std::string &key) const;
    // The value, or `fallback` when the key is missing.
    std::string read(const std::string &section, const std::string &key, const std::string &fallback) const;
    // Every value comes back as written: one that the file cannot hold as it stands (surrounding
    // blanks, line breaks, a leading '"') is written in quotes with escapes. False (nothing
    // written) for section and key names that cannot live on their line.
    bool write(const std::string &section, const std::string &key, const std::string &value);

    static constexpr long kMaxFileSize = 1 << 20;

private:
    struct Entry {
        std::string key, value;
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;
    };
    // The section of that name, appended when there is none yet.
    Section &add_section(const std::string &name);
    const Entry *find(const std::string &section, const std::string &key) const;
    std::vector<Section> sections_;
};

// The registry stand-in: a root file and one open key at a time.
class RegistryStore {
public:
    enum class Root { CurrentUser, LocalMachine };

    Root root() const { return root_; }
    void set_root(Root r) { root_ = r; }
    // Opens `key` (path parts joined by '\'), created when missing and `create` is set. 0, the
    // errno of a root file that cannot be read, ENOENT for a missing key, EINVAL for an empty one.
    int open_key(const std::string &key, bool create);
    // Stores the values written under the open key into the root file as it is by then
    // (IniFile::update), so that whatever other programs stored meanwhile stays, and closes the
    // key. 0 or errno.
    int close_key();
    bool key_open() const { return open_; }

    // Values are typed: a string read as an integer, or the reverse, fails like a missing value.
    bool write_string(const std::string &name, const std::string &value);
    bool write_integer(const std::string &name, int32_t value);
    bool read_string(const std::string &name, std::string &value) const;
    bool read_integer(const std::string &name, int32_t &value) const;

    // The root's file.
    std::string file_path() const;

private:
    struct Written {
        std::string name, value;   // the value with its type's tag
    };
    bool write(const std::string &name, const std::string &value);

    Root root_ = Root::CurrentUser;
    bool open_ = false;
    std::string key_;
    IniFile file_;                    // as it was at the opening, with this program's writes
    std::vector<Written> written_;    // this program's writes, in order

};
