#include "serial/ini_store.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "common/file_identity.h"
#include "common/output_files.h"
#include "serial/ascii_case.h"

int g_store_lock_wait_ms = IniFile::kLockWaitMs;
void (*g_store_lock_opened)(const std::string &lock) = nullptr;

namespace {

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::string folded(const std::string &name)
{
    std::string f = name;
    for (char &c : f)
        c = ascii_upper(c);
    return f;
}

const char kByteOrderMark[] = "\xEF\xBB\xBF";

// The end of `line`: "\r\n", "\n", or none for the file's last line.
std::string line_end_of(const std::string &line)
{
    if (line.ends_with("\r\n"))
        return "\r\n";
    return line.ends_with('\n') ? "\n" : "";
}

// Whether `text`, which ends with a line end, ends with a blank line.
bool ends_blank(const std::string &text)
{
    const size_t start = text.size() < 2 ? std::string::npos : text.rfind('\n', text.size() - 2);
    const size_t from = start == std::string::npos ? 0 : start + 1;
    return trim(text.substr(from, text.size() - 1 - from)).empty();
}

// Where the name on a section line ends, at its first ']', or npos for a damaged line: after the
// ']' come only blanks and perhaps a comment ("[GPS] ; the receiver [v2]").
size_t header_close(const std::string &line)
{
    const size_t close = line.find(']');
    if (close == std::string::npos)
        return close;
    const size_t next = line.find_first_not_of(" \t", close + 1);
    return next == std::string::npos || line[next] == ';' || line[next] == '#' ? close : std::string::npos;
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

// Makes `dir` and the folders above it that are missing. They are synced with the new file that
// needs them (sync_folders_above).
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

// Syncs each folder above `folder` up to the root of its file system, so that the name of every
// folder on the way to a new file outlives a power cut: the writer syncs only the folder it
// renames into, and a folder that a store made but did not sync (one that failed or was killed)
// would take every later store below it along. Folders the program may not open are skipped.
int sync_folders_above(const std::string &folder)
{
    constexpr int kWalk = O_PATH | O_DIRECTORY | O_CLOEXEC;
    int at = ::open(folder.c_str(), kWalk);
    struct stat here {};
    if (at < 0 || fstat(at, &here) < 0) {
        const int err = at < 0 ? 0 : errno;   // no folder: the writer says why
        if (at >= 0)
            ::close(at);
        return err;
    }
    int err = 0;
    while (!err) {
        const int up = ::openat(at, "..", kWalk);
        struct stat above {};
        if (up < 0 || fstat(up, &above) < 0) {
            err = up < 0 ? 0 : errno;   // one the program may not pass: no further
            if (up >= 0)
                ::close(up);
            break;
        }
        ::close(at);
        at = up;
        // Another file system above, or the root, whose ".." is itself.
        if (above.st_dev != here.st_dev || above.st_ino == here.st_ino)
            break;
        here = above;
        const int fd = ::openat(at, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A file system that cannot sync a folder has nothing of it waiting to be written.
        if (::fsync(fd) != 0 && errno != EINVAL)
            err = errno;
        ::close(fd);
    }
    ::close(at);
    return err;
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

using Clock = std::chrono::steady_clock;

// The lock of a store, held for as long as it lives. It is taken on a file of its own and not on
// the settings file, which the rename replaces: a program that waited for the old file would go on
// with one that nobody reads any more.
class StoreLock {
public:
    // error() of a lock whose name was removed or given to another file before the store held it,
    // or name_lost() once that happened since: whoever comes next makes a lock anew there and goes
    // in, so this store starts over.
    static constexpr int kNameLost = -1;

    // `settings` is the name the settings' name resolves to, and `old` that file's status, or
    // null where there is none yet. The lock is waited for until `deadline`.
    StoreLock(const std::string &settings, const struct stat *old, Clock::time_point deadline)
        : name_(settings + ".lock")
    {
        // No link is followed and no FIFO waited for: whatever else is at the name is refused.
        constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        // A lock is never wider than the settings, not even before it takes their identity, so
        // that one who may not read them cannot hold up their stores.
        fd_ = ::open(name_.c_str(), kFlags | O_CREAT | O_EXCL, old ? old->st_mode & 0777 : 0600);
        const bool made = fd_ >= 0;
        if (!made && errno == EEXIST) {
            fd_ = ::open(name_.c_str(), kFlags);
            if (fd_ < 0 && errno == ENOENT) {
                error_ = kNameLost;   // removed between the two opens
                return;
            }
        }
        // A new lock takes its identity at once, whether or not this store comes to hold it:
        // another program may lock it first and outlast this store's wait, and a lock left as
        // made (root's, say) would keep the settings' owner out for good.
        const int identity = made && (old ? take_file_identity(fd_, settings.c_str(), *old)
                                          : take_new_file_mode(fd_, folder_of(settings).c_str())) < 0
                                 ? errno
                                 : 0;
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) < 0) {
            error_ = errno;
            return;
        }
        if (!S_ISREG(st.st_mode)) {
            error_ = EINVAL;
            return;
        }
        // One left wider or another's (by an earlier version, say) is mended by a store that may:
        // another user could hold it and keep every store out. A lock with a second name is a
        // file of someone else's too, and stays as it is.
        const uid_t user = geteuid();
        if (!made && old && st.st_nlink == 1 && (user == 0 || user == st.st_uid) &&
            ((st.st_mode & 0777 & ~old->st_mode) || st.st_uid != old->st_uid || st.st_gid != old->st_gid) &&
            take_file_identity(fd_, settings.c_str(), *old) < 0) {
            error_ = errno;
            return;
        }
        if (g_store_lock_opened)
            g_store_lock_opened(name_);
        if ((error_ = wait_for_lock(deadline)) || (error_ = name_lost()))
            return;
        // One that could not take it is removed again, but only held: a store that went in first
        // has ended by then, and one that opened it meanwhile waits and then finds it gone, never
        // inside a lock that is removed under it.
        if (identity) {
            error_ = identity;
            remove_made();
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

    // 0 while the lock's name names the file locked, kNameLost once it names another file or
    // none, else the system's reason why the name could not be looked at.
    int name_lost() const
    {
        struct stat held {}, there {};
        if (fstat(fd_, &held) < 0)
            return errno;
        if (::lstat(name_.c_str(), &there) < 0)
            return errno == ENOENT ? kNameLost : errno;
        return held.st_dev == there.st_dev && held.st_ino == there.st_ino ? 0 : kNameLost;
    }

private:
    // Removes the lock this store made and holds, if its name still names it.
    void remove_made()
    {
        if (name_lost() == 0)
            ::unlink(name_.c_str());
        ::close(fd_);
        fd_ = -1;
    }

    // A program stopped or stuck while it holds the lock must not stop every other one for good:
    // the lock is tried until the wait is over, at first often, since stores are short.
    int wait_for_lock(Clock::time_point deadline)
    {
        for (int pause_ms = 1;; pause_ms = std::min(2 * pause_ms, 20)) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
                return 0;
            if (errno != EWOULDBLOCK && errno != EINTR)
                return errno;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return EWOULDBLOCK;
            ::poll(nullptr, 0, int(std::min<long long>(pause_ms, left)));
        }
    }

    std::string name_;
    int fd_ = -1;
    int error_ = 0;
};

// What a store finds at the settings' name before it locks.
struct SettingsName {
    bool exists = false;
    struct stat st {};      // of the file, where it exists
    std::string resolved;   // the name it resolves to, where the lock goes
};

// Looks at the settings' name. A name that is no settings file (a folder, a device) is refused
// before a lock file is made beside it, and so is a name that leads where no settings file is or
// can be: a descriptor's link to a deleted file reads as "NAME (deleted)", which names nothing of
// it. A file found by the first look and missed by the second is looked for again, a few times,
// before that is concluded: ntfs-3g's rename over an existing file is no single step, and a
// store of another program's may be on its way.
int look_at(const std::string &path, SettingsName &name)
{
    for (int pause_ms = 2;; pause_ms *= 2) {
        name.exists = ::stat(path.c_str(), &name.st) == 0;
        if (name.exists) {
            if (int err = refusal_of(name.st))
                return err;
        } else if (errno != ENOENT) {
            return errno;
        }
        name.resolved = resolved_name(path);
        struct stat at {};
        if (::lstat(name.resolved.c_str(), &at) == 0)
            return S_ISREG(at.st_mode) ? 0 : EINVAL;
        if (errno != ENOENT)
            return errno;
        if (!name.exists)
            return 0;
        if (pause_ms > 64)
            return EINVAL;
        ::poll(nullptr, 0, pause_ms);
    }
}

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
    *this = IniFile();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return errno == ENOENT ? 0 : errno;
    struct stat st {};
    int err = 0;
    std::string &text = read_;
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
    if (err) {
        read_.clear();
        return err;
    }

    size_t current = kAdded;   // the section of the lines that follow, if any
    for (size_t pos = 0; pos < text.size();) {
        const size_t n = line_starts_.size();
        line_starts_.push_back(pos);
        const size_t newline = text.find('\n', pos);
        const size_t next = newline == std::string::npos ? text.size() : newline + 1;
        // A byte-order mark, as editors of other systems begin a file with, is no part of a line.
        const size_t from = n == 0 && text.starts_with(kByteOrderMark) ? sizeof kByteOrderMark - 1 : pos;
        const size_t first = std::min(text.find_first_not_of(" \t\r", from), next);
        const size_t end = newline == std::string::npos ? text.size() : newline;
        pos = next;
        if (first >= end)
            continue;   // blank
        const std::string line = trim(text.substr(first, end - first));
        if (line[0] == ';' || line[0] == '#')
            continue;
        if (line[0] == '[') {
            current = kAdded;
            const size_t close = header_close(line);
            if (close == std::string::npos)
                continue;   // damaged: what follows belongs to no section
            const std::string name = trim(line.substr(1, close - 1));
            auto [named, added] = by_name_.try_emplace(folded(name), sections_.size());
            if (added)
                sections_.push_back({name, {}, {}, n});
            current = named->second;
            continue;
        }
        size_t eq = line.find('=');
        if (current == kAdded || eq == std::string::npos || line.find('\0') != std::string::npos)
            continue;
        std::string key = trim(line.substr(0, eq));
        if (key.empty())
            continue;
        Section &s = sections_[current];
        s.last_line = n;
        // The first of a repeated key wins, as with a lookup.
        if (!s.by_key.try_emplace(folded(key), s.entries.size()).second)
            continue;
        // The value begins after the blanks that follow '=', and a blank one where its line end does.
        const size_t content_end = end - (newline != std::string::npos && text[end - 1] == '\r');
        const size_t value_at = std::min(text.find_first_not_of(" \t", first + eq + 1), content_end) - line_starts_[n];
        s.entries.push_back({std::move(key), trim(line.substr(eq + 1)), n, value_at});
    }
    if (const std::string first_end = line_starts_.empty() ? "" : line_end_of(line(0)); !first_end.empty())
        line_end_ = first_end;
    return 0;
}

std::string IniFile::line(size_t n) const
{
    if (auto c = changed_.find(n); c != changed_.end())
        return c->second;
    const size_t end = n + 1 < line_starts_.size() ? line_starts_[n + 1] : read_.size();
    return read_.substr(line_starts_[n], end - line_starts_[n]);
}

std::string IniFile::text() const
{
    // The sections that get new keys, by the line after which the keys go.
    std::unordered_map<size_t, const Section *> added_after;
    for (const Section &s : sections_)
        if (s.last_line != kAdded && !s.entries.empty() && s.entries.back().line == kAdded)
            added_after[s.last_line] = &s;
    auto add_entries = [this](std::string &text, const Section &s) {
        for (const Entry &e : s.entries)
            if (e.line == kAdded)
                text += e.key + "=" + e.value + line_end_;
    };
    std::string text;
    text.reserve(read_.size());
    for (size_t n = 0; n < line_starts_.size(); n++) {
        text += line(n);
        if (auto a = added_after.find(n); a != added_after.end()) {
            if (text.back() != '\n')
                text += line_end_;
            add_entries(text, *a->second);
        }
    }
    // New sections at the end, each followed by a blank line, as the store writes a file anew.
    for (const Section &s : sections_) {
        if (s.last_line != kAdded)
            continue;
        if (!text.empty() && text.back() != '\n')
            text += line_end_;
        if (!text.empty() && !ends_blank(text))
            text += line_end_;
        text += "[" + s.name + "]" + line_end_;
        add_entries(text, s);
        text += line_end_;
    }
    return text;
}

int IniFile::save(const std::string &path) const
{
    return save(path, {});
}

int IniFile::save(const std::string &path, const std::function<bool()> &before_rename) const
{
    const std::string text = this->text();
    // A file that no load would read again is not written at all.
    if (text.size() > size_t(kMaxFileSize))
        return EFBIG;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return errno;
        if (int err = make_dirs(folder_of(path)))
            return err;
        if (int err = sync_folders_above(folder_of(resolved_name(path))))
            return err;
    }
    if (write_outputs({file_output(path, text)}, before_rename).empty())
        return 0;
    return errno ? errno : EIO;   // the writer leaves its reason in errno; a failure without one is EIO
}

int IniFile::update(const std::string &path, const std::function<void(IniFile &)> &change)
{
    // Another program may remove the lock (a person clearing what looks stale, a clean-up script)
    // while a store waits for it or holds it; the next store then makes a new one and goes in. A
    // store whose lock has lost its name starts over, within the one wait.
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_store_lock_wait_ms);
    for (;;) {
        SettingsName name;
        if (int err = look_at(path, name))
            return err;
        if (int err = make_dirs(folder_of(path)))
            return err;
        StoreLock lock(name.resolved, name.exists ? &name.st : nullptr, deadline);
        int err = lock.error();
        if (!err) {
            // As other programs left it, stores of theirs made while this one waited included; the
            // file itself is read once a store, under the lock.
            IniFile file;
            if ((err = file.load(path)))
                return err;
            change(file);
            bool lost = false;
            err = file.save(path, [&lock, &lost] {
                const int why = lock.name_lost();
                lost = why == StoreLock::kNameLost;
                errno = lost ? 0 : why;
                return why == 0;
            });
            // A lock removed between that look and the rename lets another store read the file
            // before this one's rename and replace it after, or while the writer checks it: this
            // store's key would be gone, or its save failed for the other's. Only this store can
            // tell, by its lock, nameless by then: it stores again.
            const int held = lost ? StoreLock::kNameLost : lock.name_lost();
            if (held == StoreLock::kNameLost || !err)
                err = held;
        }
        if (err != StoreLock::kNameLost)
            return err;
        if (Clock::now() >= deadline)
            return EWOULDBLOCK;
    }
}

const IniFile::Section *IniFile::section(const std::string &name) const
{
    auto s = by_name_.find(folded(name));
    return s == by_name_.end() ? nullptr : &sections_[s->second];
}

bool IniFile::has_section(const std::string &section) const
{
    return this->section(section) != nullptr;
}

const IniFile::Entry *IniFile::find(const std::string &section, const std::string &key) const
{
    const Section *s = this->section(section);
    if (!s)
        return nullptr;
    auto e = s->by_key.find(folded(key));
    return e == s->by_key.end() ? nullptr : &s->entries[e->second];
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
    // A key line must not read as a comment or a section line, nor its name end before its '='.
    if (!storable(section) || section.find(']') != std::string::npos || !storable(key) || key.empty() ||
        key.find_first_of("=]") != std::string::npos || key[0] == ';' || key[0] == '#' || key[0] == '[')
        return false;
    std::string stored = plain(value) ? value : quote(value);
    auto [named, added] = by_name_.try_emplace(folded(section), sections_.size());
    if (added)
        sections_.push_back({section, {}, {}, kAdded});
    Section &s = sections_[named->second];
    auto [keyed, new_key] = s.by_key.try_emplace(folded(key), s.entries.size());
    if (new_key) {
        s.entries.push_back({key, std::move(stored), kAdded, 0});
        return true;
    }
    Entry &e = s.entries[keyed->second];
    if (e.line != kAdded) {
        // The line keeps what stands before its value (the key as written, its blanks) and its end.
        const std::string old = line(e.line);
        changed_[e.line] = old.substr(0, e.value_at) + stored + line_end_of(old);
    }
    e.value = std::move(stored);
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
