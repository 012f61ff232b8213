// Key/value files in the ini layout ("[section]" lines, "key=value" lines), and the registry
// stand-in built on them: one such file a registry root under the configuration folder, one
// section a key. Section and key names match ignoring letter case, as the platform's did.
#pragma once
#include <cstdint>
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
    // section line. Anything but a regular file of at most kMaxFileSize bytes is refused (errno).
    int load(const std::string &path);
    // Writes `path` through the programs' one output writer: a temporary of its own beside the
    // file, renamed over it once complete, so that two programs storing at once both succeed and
    // a load in between reads one whole file; a link at `path` is followed and stays a link.
    // Missing folders are created. 0 or errno.
    int save(const std::string &path) const;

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
    // Opens `key` (path parts joined by '\'), created when missing and `create` is set. False when
    // the root file cannot be read or the key does not exist.
    bool open_key(const std::string &key, bool create);
    // Writes back what was changed under the open key and closes it. 0 or errno.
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
    Root root_ = Root::CurrentUser;
    bool open_ = false;
    bool changed_ = false;
    std::string key_;
    IniFile file_;
};
