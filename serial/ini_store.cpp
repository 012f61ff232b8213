#include "serial/ini_store.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/output_files.h"
#include "serial/ascii_case.h"

namespace {

bool same_name(const std::string &a, const std::string &b)
{
    return ascii_equal(a, b);
}

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// A name or value the file can hold and give back unchanged: one line, no surrounding blanks.
bool storable(const std::string &s)
{
    return s.find_first_of(std::string("\r\n\0", 3)) == std::string::npos && trim(s) == s;
}

// A value written as it stands. Any other goes in quotes, so that every text comes back as it
// was; one that starts with a quote is quoted too, so that it is never taken for a quoted one.
bool plain(const std::string &s)
{
    return storable(s) && (s.empty() || s[0] != '"');
}

std::string quote(const std::string &s)
{
    std::string q = "\"";
    for (char c : s) {
        unsigned u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            q += '\\';
            q += c;
        } else if (u < 0x20 || u == 0x7F) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            q += hex;
        } else {
            q += c;
        }
    }
    return q + "\"";
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The text of a value as the file holds it. Only what quote() writes for a value that needs it
// is unquoted; anything else, such as a hand-written "COM1" in quotes or a value of a file
// written before values were quoted, reads as it stands.
std::string unquote(const std::string &s)
{
    if (s.size() < 2 || s.front() != '"' || s.back() != '"')
        return s;
    std::string text;
    for (size_t i = 1; i + 1 < s.size(); i++) {
        if (s[i] != '\\') {
            text += s[i];
            continue;
        }
        if (i + 3 < s.size() - 1 && s[i + 1] == 'x' && hex_digit(s[i + 2]) >= 0 && hex_digit(s[i + 3]) >= 0) {
            text += char(hex_digit(s[i + 2]) * 16 + hex_digit(s[i + 3]));
            i += 3;
        } else if (i + 2 < s.size()) {
            text += s[++i];
        }
    }
    return !plain(text) && quote(text) == s ? text : s;
}

// Why a file of status `st` is no settings file to read, or 0: a folder says what reading it
// would, anything else but a regular file is EINVAL, and one too large EFBIG.
int refusal_of(const struct stat &st)
{
    if (S_ISDIR(st.st_mode))
        return EISDIR;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    return st.st_size > IniFile::kMaxFileSize ? EFBIG : 0;
}

int make_dirs(const std::string &dir)
{
    if (dir.empty())
        return 0;
    struct stat st {};
    if (stat(dir.c_str(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    size_t slash = dir.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (int err = make_dirs(dir.substr(0, slash)))
            return err;
    if (mkdir(dir.c_str(), 0755) < 0 && errno != EEXIST)
        return errno;
    return 0;
}

// The name `path` leads to through its symbolic links: the file a store replaces, so that two
// programs that reach one file by different names still take one lock.
std::string resolved_name(const std::string &path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {   // the system's own limit of links in a row
        std::string next = link_target(at);
        if (next.empty())
            break;   // no link: this is the name
        at = std::move(next);
    }
    return at;
}

// The lock of a store, held for as long as it lives. It is taken on a file of its own and not on
// the settings file, which the rename replaces: a program that waited for the old file would go on
// with one that nobody reads any more.
class StoreLock {
public:
    explicit StoreLock(const std::string &settings)
    {
        // No link is followed and no FIFO waited for: whatever else is at the name is refused.
        const std::string name = resolved_name(settings) + ".lock";
        fd_ = ::open(name.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) < 0) {
            error_ = errno;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = EINVAL;
            return;
        }
        while (flock(fd_, LOCK_EX) < 0)
            if (errno != EINTR) {
                error_ = errno;
                return;
            }
    }
    ~StoreLock()
    {
        if (fd_ >= 0)
            ::close(fd_);   // and with it the lock
    }
    StoreLock(const StoreLock &) = delete;
    StoreLock &operator=(const StoreLock &) = delete;

    int error() const { return error_; }

private:
    int fd_ = -1;
    int error_ = 0;
};

const char kStringTag[] = "sz:";
const char kIntegerTag[] = "dword:";

} // namespace

std::string config_dir()
{
    const char *xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char *home = std::getenv("HOME");
    return std::string(home && home[0] ? home : ".") + "/.config";
}

std::string config_path(const std::string &name)
{
    if (!name.empty() && name[0] == '/')
        return name;
    return config_dir() + "/" + name;
}

// ---- IniFile ----

int IniFile::load(const std::string &path)
{
    sections_.clear();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st {};
    int err = 0;
    std::string text;
    if (fstat(fd, &st) < 0)
        err = errno;
    else if (!(err = refusal_of(st))) {
        text.resize(size_t(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            ssize_t r = ::read(fd, text.data() + got, text.size() - got);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0) {
                err = r < 0 ? errno : 0;
                break;
            }
            got += size_t(r);
        }
        text.resize(got);
    }
    ::close(fd);
    if (err)
        return err;

    Section *current = nullptr;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos)
            end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            current = nullptr;
            if (line.back() != ']')
                continue;   // damaged: what follows belongs to no section
            current = &add_section(trim(line.substr(1, line.size() - 2)));
            continue;
        }
        size_t eq = line.find('=');
        if (!current || eq == std::string::npos || line.find('\0') != std::string::npos)
            continue;
        std::string key = trim(line.substr(0, eq));
        std::string value = trim(line.substr(eq + 1));
        bool seen = false;
        for (auto &e : current->entries)
            seen = seen || same_name(e.key, key);
        if (!key.empty() && !seen)   // the first of a repeated key wins, as with a lookup
            current->entries.push_back({key, value});
    }
    return 0;
}

int IniFile::save(const std::string &path) const
{
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (int err = make_dirs(path.substr(0, slash)))
            return err;
    std::string text;
    for (const auto &s : sections_) {
        text += "[" + s.name + "]\n";
        for (const auto &e : s.entries)
            text += e.key + "=" + e.value + "\n";
        text += "\n";
    }
    if (write_outputs({file_output(path, text)}).empty())
        return 0;
    return errno ? errno : EIO;   // the writer leaves its reason in errno; a failure without one is EIO
}

int IniFile::update(const std::string &path, const std::function<void(IniFile &)> &change)
{
    // A name that is no settings file (a folder, a device) is refused before a lock file is made
    // beside it; the file itself is read once, under the lock.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (int err = refusal_of(st))
            return err;
    } else if (errno != ENOENT) {
        return errno;
    }
    size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        if (int err = make_dirs(path.substr(0, slash)))
            return err;
    StoreLock lock(path);
    if (int err = lock.error())
        return err;
    // As other programs left it, stores of theirs made while this one waited included.
    IniFile file;
    if (int err = file.load(path))
        return err;
    change(file);
    return file.save(path);
}

IniFile::Section &IniFile::add_section(const std::string &name)
{
    for (auto &s : sections_)
        if (same_name(s.name, name))
            return s;
    sections_.push_back({name, {}});
    return sections_.back();
}

bool IniFile::has_section(const std::string &section) const
{
    for (const auto &s : sections_)
        if (same_name(s.name, section))
            return true;
    return false;
}

const IniFile::Entry *IniFile::find(const std::string &section, const std::string &key) const
{
    for (const auto &s : sections_)
        if (same_name(s.name, section))
            for (const auto &e : s.entries)
                if (same_name(e.key, key))
                    return &e;
    return nullptr;
}

bool IniFile::has(const std::string &section, const std::string &key) const
{
    return find(section, key) != nullptr;
}

std::string IniFile::read(const std::string &section, const std::string &key, const std::string &fallback) const
{
    const Entry *e = find(section, key);
    return e ? unquote(e->value) : fallback;
}

bool IniFile::write(const std::string &section, const std::string &key, const std::string &value)
{
    if (!storable(section) || section.find(']') != std::string::npos || !storable(key) || key.empty() ||
        key.find('=') != std::string::npos)
        return false;
    std::string stored = plain(value) ? value : quote(value);
    Section &sec = add_section(section);
    for (auto &e : sec.entries)
        if (same_name(e.key, key)) {
            e.value = stored;
            return true;
        }
    sec.entries.push_back({key, stored});
    return true;
}

// ---- RegistryStore ----

std::string RegistryStore::file_path() const
{
    return config_path(std::string("efis-registry/") +
                       (root_ == Root::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER") + ".ini");
}

int RegistryStore::open_key(const std::string &key, bool create)
{
    open_ = false;
    written_.clear();
    if (key.empty())
        return EINVAL;
    if (int err = file_.load(file_path()))
        return err;
    if (!create && !file_.has_section(key))
        return ENOENT;
    key_ = key;
    open_ = true;
    return 0;
}

int RegistryStore::close_key()
{
    const bool store = open_ && !written_.empty();
    open_ = false;
    if (!store)
        return 0;
    const int err = IniFile::update(file_path(), [this](IniFile &now) {
        for (const Written &w : written_)
            now.write(key_, w.name, w.value);
    });
    written_.clear();
    return err;
}

bool RegistryStore::write(const std::string &name, const std::string &value)
{
    if (!open_ || !file_.write(key_, name, value))
        return false;
    written_.push_back({name, value});
    return true;
}

bool RegistryStore::write_string(const std::string &name, const std::string &value)
{
    return write(name, kStringTag + value);
}

bool RegistryStore::write_integer(const std::string &name, int32_t value)
{
    return write(name, kIntegerTag + std::to_string(value));
}

bool RegistryStore::read_string(const std::string &name, std::string &value) const
{
    if (!open_ || !file_.has(key_, name))
        return false;
    std::string raw = file_.read(key_, name, "");
    if (raw.rfind(kStringTag, 0) != 0)
        return false;
    value = raw.substr(sizeof kStringTag - 1);
    return true;
}

bool RegistryStore::read_integer(const std::string &name, int32_t &value) const
{
    if (!open_ || !file_.has(key_, name))
        return false;
    std::string raw = file_.read(key_, name, "");
    if (raw.rfind(kIntegerTag, 0) != 0)
        return false;
    std::string digits = raw.substr(sizeof kIntegerTag - 1);
    if (digits.empty())
        return false;
    char *end = nullptr;
    errno = 0;
    long long v = std::strtoll(digits.c_str(), &end, 10);
    if (errno || *end || v < INT32_MIN || v > INT32_MAX)
        return false;
    value = int32_t(v);
    return true;
}
