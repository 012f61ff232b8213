// Key/value files in the ini layout ("[section]" lines, "key=value" lines), and the registry
// stand-in built on them: one such file a registry root under the configuration folder, one
// section a key. Section and key names match ignoring letter case, as the platform's did.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

// $XDG_CONFIG_HOME, else $HOME/.config.
std::string config_dir();
// An absolute path stays as it is; any other one is taken below config_dir().
std::string config_path(const std::string &name);

class IniFile {
public:
    // Reads `path`; a missing file gives an empty store, 0. Lines that are neither a section,
    // a key=value pair, a comment nor blank are skipped, and so are keys under a damaged
    // section line. A byte-order mark before the first line is skipped. A section's name ends at
    // its first ']', which only blanks and a comment may follow ("[GPS] ; the receiver").
    // Anything but a regular file of at most kMaxFileSize bytes is refused (errno: EISDIR for a
    // folder, also one reached through a link).
    int load(const std::string &path);
    // Writes `path` through the programs' one output writer: a temporary of its own beside the
    // file, renamed over it once complete, so that two programs storing at once both succeed and
    // a load in between reads one whole file; a link at `path` is followed and stays a link.
    // The file is the text read with this program's writes, every other byte as it was; a file
    // that would be larger than a load reads is EFBIG, nothing written. Missing folders are
    // created; where the file is new, every folder above its own, up to its file system's root,
    // is synced. 0 or errno.
    int save(const std::string &path) const;
    // A store: `change` makes this program's changes to the file as it is now, and the file is
    // saved, all under a lock that other storing programs wait for (NAME.lock beside the file the
    // name leads to, never wider than that file: a new lock takes the file's identity, or the mode
    // a new file gets, as it is made, held or not, and where it cannot is removed again once the
    // store holds it; an existing one that is wider or of another owner is given the file's
    // identity by a store that may), so that none of them loses what another stored meanwhile. A
    // store whose lock loses its name (removed or replaced by another program) before it holds it,
    // or before its rename is done, starts over. The system drops the lock of a program that dies;
    // one that holds it longer than kLockWaitMs, or a lock removed again and again for that long,
    // makes the store fail with EWOULDBLOCK. Loads take no lock: the rename gives them one whole
    // file. A name that leads to no regular file or nothing (a descriptor of a deleted file) is
    // refused before a lock is made. 0 or errno; an exception from `change` leaves the file as it
    // was and passes on.
    static int update(const std::string &path, const std::function<void(IniFile &)> &change);

    bool has_section(const std::string &section) const;
    bool has(const std::string &section, const std::string &key) const;
    // The value, or `fallback` when the key is missing.
    std::string read(const std::string &section, const std::string &key, const std::string &fallback) const;
    // Every value comes back as written: one that the file cannot hold as it stands (surrounding
    // blanks, line breaks, a leading '"') is written in quotes with escapes. A key the section
    // holds is changed on its line (the first of its name, the one a load reads); a new one goes
    // after the section's last key line, a new section at the end of the file. False (nothing
    // written) for section and key names that cannot live on their line, or that a load could not
    // read back as a key (one that starts with ';', '#' or '[', or holds ']' or '=').
    bool write(const std::string &section, const std::string &key, const std::string &value);

    static constexpr long kMaxFileSize = 1 << 20;
    // How long a store waits for another program's store to end.
    static constexpr int kLockWaitMs = 5000;

private:
    static constexpr size_t kAdded = SIZE_MAX;   // the line of what the file does not hold yet
    struct Entry {
        std::string key, value;   // the value as the file holds it
        size_t line;              // the line that holds it, or kAdded
        size_t value_at;          // where on that line the value begins
    };
    struct Section {
        std::string name;
        std::vector<Entry> entries;                      // as read, then the ones added
        std::unordered_map<std::string, size_t> by_key;  // an entry by its key in upper case
        size_t last_line;   // the header or the last key line, where new keys go; kAdded for a new section
    };
    const Section *section(const std::string &name) const;
    const Entry *find(const std::string &section, const std::string &key) const;
    // save(), where `before_rename` is asked just before the rename whether the file may still
    // go in place (write_outputs).
    int save(const std::string &path, const std::function<bool()> &before_rename) const;
    // Line `n` of the file as it is now, with its end.
    std::string line(size_t n) const;
    // The file's text with this program's writes.
    std::string text() const;

    std::string read_;                                  // the file as read
    std::vector<size_t> line_starts_;                   // where each of its lines begins in read_
    std::unordered_map<size_t, std::string> changed_;   // lines rewritten, with their own ends
    std::string line_end_ = "\n";                       // of lines added: as the file's first line ends
    std::vector<Section> sections_;
    std::unordered_map<std::string, size_t> by_name_;   // a section by its name in upper case
};

// For tests: how long a store waits for the lock (IniFile::kLockWaitMs).
extern int g_store_lock_wait_ms;
// For tests: when set, called with the lock's name each time a store has opened or made its lock,
// before it locks it.
extern void (*g_store_lock_opened)(const std::string &lock);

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
