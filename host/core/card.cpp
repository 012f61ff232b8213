#include "host/core/card.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/file_identity.h"
#include "common/output_files.h"
#include "serial/ascii_case.h"
#include "unitdata/hal.h"

namespace fs = std::filesystem;

void (*g_card_file_made)(const std::string &host_path) = nullptr;

namespace {

std::string s_root = "SDCARD";
long s_ops_left = -1;   // card operations before the power goes; negative: it stays on
long s_ops_done;
bool s_noreplace_refused;   // tests: as on a file system without RENAME_NOREPLACE
CardSync s_failing_syncs = CardSync::none;   // tests: the syncs that fail
long s_file_syncs, s_folder_syncs;           // tests: the syncs asked for

// A call of a worn card (card_fail_call).
struct Fault {
    std::string name;
    CardCall call;
    int error;
    int after;
    int times;
};
std::vector<Fault> s_faults;

// The copies this layer made for saves ("wbx") and not yet put in place, by their host paths,
// each with a descriptor of the file the create made, held until the copy is in place and checked
// or given up: a file another program puts at a copy's name is no copy of the unit's, and while
// the copy is open no such file can take its inode number and pass for it.
struct MadeCopy {
    std::string path;
    int held;
};
std::vector<MadeCopy> s_copies;

void close_keeping_errno(int fd)
{
    const int error = errno;
    ::close(fd);
    errno = error;
}

// The held descriptor of the copy made at `path`, now the caller's to close; -1 for none.
int take_copy(const std::string &path)
{
    const auto made = std::find_if(s_copies.begin(), s_copies.end(), [&path](const MadeCopy &c) { return c.path == path; });
    if (made == s_copies.end())
        return -1;
    const int held = made->held;
    s_copies.erase(made);
    return held;
}

void drop_copies()
{
    for (const MadeCopy &c : s_copies)
        close_keeping_errno(c.held);
    s_copies.clear();
}

// Counts one card operation; false once the power has gone, and with it every copy in the making.
bool powered()
{
    s_ops_done++;
    if (s_ops_left < 0)
        return true;
    if (s_ops_left == 0) {
        drop_copies();
        return false;
    }
    s_ops_left--;
    return true;
}

// The one sync step: every change the layer calls done has been through here.
int sync_descriptor(int fd, bool folder)
{
    (folder ? s_folder_syncs : s_file_syncs)++;
    if (s_failing_syncs == (folder ? CardSync::folders : CardSync::files)) {
        errno = EIO;
        return -1;
    }
    int r = ::fsync(fd);
    // A file system that cannot sync a folder has nothing of it waiting to be written.
    if (r != 0 && errno == EINVAL && folder)
        r = 0;
    return r;
}

int sync_path(const std::string &path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int r = sync_descriptor(fd, (flags & O_DIRECTORY) != 0);
    const int error = errno;
    ::close(fd);
    errno = error;
    return r;
}

int sync_folder_of(const std::string &path)
{
    return sync_path(folder_of(path), O_RDONLY | O_DIRECTORY);
}

// The rename of a file system that cannot refuse to overwrite by itself. The unit is the card's
// only writer and makes one file call at a time, so a name free at the look is free at the
// rename; rename(2) is one step, so the file has one name whenever the power goes. No temporary
// name or second link: either would be a second copy in the folder after a power loss.
int rename_if_free(const std::string &from, const std::string &to)
{
    struct stat st;
    if (::lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return -1;
    }
    if (errno != ENOENT)
        return -1;
    return ::rename(from.c_str(), to.c_str());
}

// The open(2) flags of a stdio mode ("rb", "r+b", "wbx"...), -1 for none. A write never goes
// through a link at the name, and 'x' makes the file new: a name already taken, by a link too, is
// EEXIST, so that a copy's bytes reach nothing but the file this open created. No O_TRUNC: a
// file that 'w' empties is made anew (make_anew).
int open_flags(const char *mode)
{
    int flags;
    switch (mode[0]) {
    case 'r':
        flags = 0;
        break;
    case 'w':
        flags = O_CREAT;
        break;
    case 'a':
        flags = O_CREAT | O_APPEND;
        break;
    default:
        errno = EINVAL;
        return -1;
    }
    const bool update = std::strchr(mode + 1, '+') != nullptr;
    if (update)
        flags |= O_RDWR;
    else
        flags |= mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (update || mode[0] != 'r')
        flags |= O_NOFOLLOW;
    if (std::strchr(mode + 1, 'x'))
        flags |= O_EXCL;
    return flags | O_CLOEXEC;
}

bool same_file(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && (a.st_mode & S_IFMT) == (b.st_mode & S_IFMT);
}

// Gives the finished copy open at `fd`, named `copy`, the identity of the file at `original` it is
// to replace (see take_file_identity), or where there is none yet the mode of a file made new, and
// syncs it; `finished` is then the copy's status. The copy is only ever the plain file of one name
// that the unit made: a link or a file of another program's in place of it (EEXIST), or a hard
// link made to it (EMLINK), is refused, so that no file elsewhere takes another file's owner and
// mode or the original's name.
int finish_copy(int fd, const std::string &copy, const std::string &original, struct stat &finished)
{
    struct stat named;
    if (::fstat(fd, &finished) != 0 || ::lstat(copy.c_str(), &named) != 0)
        return -1;
    if (!same_file(named, finished) || !S_ISREG(finished.st_mode) || finished.st_nlink != 1) {
        errno = same_file(named, finished) && S_ISREG(finished.st_mode) ? EMLINK : EEXIST;
        return -1;
    }
    struct stat st;
    int r;
    if (::stat(original.c_str(), &st) == 0)
        r = take_file_identity(fd, original.c_str(), st);
    else if (errno == ENOENT)
        r = take_new_file_mode(fd, folder_of(original).c_str());
    else
        r = -1;
    return r == 0 ? sync_descriptor(fd, false) : -1;
}

// Puts the finished copy at `copy` in the place of `original` (see card_replace). `held` is the
// descriptor of the file the layer made there, kept open by the caller until this returns; -1 for
// a copy the layer did not make, which is opened here (never through a link) and held alike.
// Another program that may write the folder can swap the copy for a link or a file of its own at
// any moment: what the rename put under the name must be the copy finished, or the change is no
// save of the unit's (EEXIST), whatever now stands there.
int put_in_place(const std::string &copy, const std::string &original, int held)
{
    const int fd = held >= 0 ? held : ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat finished, placed;
    int r = finish_copy(fd, copy, original, finished);
    if (r == 0)
        r = ::rename(copy.c_str(), original.c_str());
    if (r == 0)
        r = ::lstat(original.c_str(), &placed);
    if (r == 0 && !same_file(placed, finished)) {
        errno = EEXIST;
        r = -1;
    }
    if (held < 0)
        close_keeping_errno(fd);
    return r == 0 ? sync_folder_of(original) : -1;
}

// Removes the file at `path` that the layer made, `made` its status, errno kept: what another
// program put under the name meanwhile is not the layer's to remove. The caller still holds the
// file open, so that no other file can take its number in the meantime.
void remove_made(const std::string &path, const struct stat &made)
{
    const int error = errno;
    struct stat now;
    if (::lstat(path.c_str(), &now) == 0 && same_file(now, made))
        ::unlink(path.c_str());
    errno = error;
}

// The plain file at `path` made anew, empty, where something would empty it: a file of other
// names keeps its bytes under them. The new file is made beside it, whatever a power cut left
// under the copy's name removed first and never written through, and put in its place as a
// save's copy is, with the old file's identity: the name never lacks a file. 1 once the new file
// is on the card, 0 where the name holds nothing (nothing is made), -1 with errno on a failure,
// the old file as it was where it did not reach the rename. A link at the name is refused
// (ELOOP): nothing it points at is emptied or replaced.
int make_anew(const std::string &path)
{
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : -1;
    if (S_ISLNK(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    const std::string copy = path + ".TMP";
    // Nothing there to remove is no failure, and a removal that failed shows in the create.
    ::unlink(copy.c_str());
    // Held open from its create until it is in place and checked, and never opened again by name.
    const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat made;
    if (::fstat(fd, &made) != 0) {
        close_keeping_errno(fd);
        ::unlink(copy.c_str());
        return -1;
    }
    if (g_card_file_made)
        g_card_file_made(copy);
    // The copy is on the card, and the change is one more step of the fault switch.
    if (!powered()) {
        ::close(fd);
        errno = EIO;
        return -1;
    }
    const int r = put_in_place(copy, path, fd);
    if (r != 0)
        remove_made(copy, made);
    close_keeping_errno(fd);
    return r == 0 ? 1 : -1;
}

// Opens `path` with the open(2) `flags`. A create (O_CREAT) tells a file it made, `created` set and
// `made` its status, from one that was there, opened as it is. An exclusive create is a save's
// copy: private until card_replace gives it the original's identity, so that a private file's new
// bytes are never readable by others on the way.
int open_file(const std::string &path, int flags, struct stat &made, bool &created)
{
    created = false;
    if (flags & O_CREAT) {
        const int fd = ::open(path.c_str(), flags | O_EXCL, flags & O_EXCL ? 0600 : 0666);
        if (fd >= 0 && ::fstat(fd, &made) == 0) {
            created = true;
            return fd;
        }
        if (fd >= 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(path.c_str());
            errno = error;
            return -1;
        }
        if (errno != EEXIST || (flags & O_EXCL))
            return -1;
    }
    return ::open(path.c_str(), flags & ~O_CREAT);
}

// The fault armed for `call` on the file or folder at host path `path`, if any.
Fault *fault_for(const std::string &path, CardCall call)
{
    if (s_faults.empty())
        return nullptr;
    // The card's own folder is "SDCARD" to the unit, whatever the folder that plays it.
    const std::string name = fs::path(path) == fs::path(s_root) ? "SDCARD" : fs::path(path).filename().string();
    for (Fault &f : s_faults)
        if (f.call == call && f.times > 0 && ascii_equal(f.name, name))
            return &f;
    return nullptr;
}

// True, with errno set, when this call of a worn card fails.
bool trips(const std::string &path, CardCall call)
{
    Fault *f = fault_for(path, call);
    if (!f)
        return false;
    if (f->after > 0) {
        f->after--;
        return false;
    }
    f->times--;
    errno = f->error;
    return true;
}

// Every entry of a folder, through the error-code form of the walk: a folder that cannot be read
// to its end is a failed listing (false, errno set), never an exception.
bool walk_folder(const std::string &dir, const std::function<void(const fs::directory_entry &)> &each)
{
    // A worn card's listing breaks off after some entries, or at the end of a shorter folder.
    long fail_after = -1;
    int fail_error = 0;
    if (Fault *f = fault_for(dir, CardCall::list)) {
        f->times--;
        fail_after = f->after;
        fail_error = f->error;
    }
    std::error_code ec;
    long seen = 0;
    for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec), seen++) {
        if (seen == fail_after)
            break;
        each(*it);
    }
    if (!ec && fail_after >= 0)
        ec = std::error_code(fail_error, std::generic_category());
    if (ec) {
        errno = ec.value();
        return false;
    }
    return true;
}

// A stream on a file a fault is armed for: its reads and seeks go through the fault switch.
struct WornFile {
    FILE *real;
    std::string path;
};

ssize_t worn_read(void *cookie, char *buf, size_t size)
{
    auto *w = static_cast<WornFile *>(cookie);
    if (trips(w->path, CardCall::read))
        return -1;
    const size_t n = std::fread(buf, 1, size, w->real);
    return n == 0 && std::ferror(w->real) ? -1 : ssize_t(n);
}

ssize_t worn_write(void *cookie, const char *buf, size_t size)
{
    auto *w = static_cast<WornFile *>(cookie);
    const size_t n = std::fwrite(buf, 1, size, w->real);
    return n == 0 && size > 0 ? -1 : ssize_t(n);
}

int worn_seek(void *cookie, off64_t *offset, int whence)
{
    auto *w = static_cast<WornFile *>(cookie);
    // A tell asks for no position and cannot fail on its own.
    if (whence == SEEK_END && trips(w->path, CardCall::length))
        return -1;
    if (whence == SEEK_SET && trips(w->path, CardCall::seek))
        return -1;
    if (fseeko(w->real, *offset, whence) != 0)
        return -1;
    const off_t at = ftello(w->real);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

int worn_close(void *cookie)
{
    auto *w = static_cast<WornFile *>(cookie);
    const int r = std::fclose(w->real);
    delete w;
    return r;
}

// `f` as it is, or behind the fault switch when a fault is armed for its file; null, `f` still
// the caller's, when the switch cannot be put in front of it.
FILE *worn_stream(FILE *f, const std::string &path)
{
    if (!fault_for(path, CardCall::length) && !fault_for(path, CardCall::seek) && !fault_for(path, CardCall::read))
        return f;
    auto *w = new WornFile{f, path};
    FILE *worn = fopencookie(w, "r+", {worn_read, worn_write, worn_seek, worn_close});
    if (!worn) {
        delete w;
        return nullptr;
    }
    // Unbuffered: a read of the unit is a call of the switch for each byte, and each seek one.
    std::setvbuf(worn, nullptr, _IONBF, 0);
    return worn;
}

// Splits a unit path into components; the leading "SDCARD" names the card itself.
std::vector<std::string> unit_components(const char *unit_path)
{
    std::vector<std::string> parts;
    std::string cur;
    for (const char *p = unit_path; *p; p++) {
        if (*p == '\\' || *p == '/') {
            if (!cur.empty())
                parts.push_back(cur);
            cur.clear();
        } else {
            cur += *p;
        }
    }
    if (!cur.empty())
        parts.push_back(cur);
    return parts;
}

// The names of a folder's files that end in `suffix` (any case), sorted case-insensitively; false,
// errno set, when the folder cannot be read to its end.
bool list_names(const std::string &dir, const char *suffix, std::vector<std::string> &names)
{
    const std::string suf = suffix ? suffix : "";
    const bool whole = walk_folder(dir, [&](const fs::directory_entry &entry) {
        std::error_code ec;
        if (!entry.is_regular_file(ec))
            return;
        std::string name = entry.path().filename().string();
        if (name.size() >= suf.size() && ascii_equal(name.substr(name.size() - suf.size()), suf))
            names.push_back(name);
    });
    std::sort(names.begin(), names.end(), ascii_less);
    return whole;
}

int hal_list(const char *unit_dir, const char *suffix, void (*each)(const char *, void *), void *ctx)
{
    if (!powered())
        return -1;
    const std::string dir = card_host_path(unit_dir);
    std::error_code ec;
    std::vector<std::string> names;
    if (dir.empty() || !fs::is_directory(dir, ec) || !list_names(dir, suffix, names))
        return -1;
    for (const auto &n : names)
        each(n.c_str(), ctx);
    return int(names.size());
}

} // namespace

void card_set_root(const std::string &folder)
{
    s_root = folder;
    drop_copies();
}

const std::string &card_root()
{
    return s_root;
}

CardFolder card_use_folder(const std::string &folder, std::string &failure)
{
    struct stat st {};
    const bool found = ::stat(folder.c_str(), &st) == 0;
    if (found && S_ISDIR(st.st_mode)) {
        card_set_root(folder + "/SDCARD");
        return CardFolder::used;
    }
    // Only a name the system says is not there names no folder; any other failure to look at it
    // is the system's, with its reason.
    const std::string named = "--card '" + folder + "': ";
    if (!found && errno != ENOENT && errno != ENOTDIR) {
        failure = named + std::strerror(errno);
        return CardFolder::unreadable;
    }
    failure = named + "not a folder";
    return CardFolder::not_a_folder;
}

std::string card_host_path(const char *unit_path)
{
    std::vector<std::string> parts = unit_components(unit_path);
    if (parts.empty() || !ascii_equal(parts[0], "SDCARD")) {
        errno = EINVAL;
        return {};
    }
    fs::path path = s_root;
    for (size_t i = 1; i < parts.size(); i++) {
        if (parts[i] == "." || parts[i] == "..") {
            errno = EINVAL;
            return {};   // the unit never leaves its card
        }
        std::string name = parts[i];
        std::error_code ec;
        if (fs::is_directory(path, ec)) {
            // The name as asked wins; only where it is not there does a name in another letter
            // case stand for it, the first of them in listing order, so that of two case twins
            // each is reached by its own name and the same one always by any other spelling.
            bool exact = false;
            std::string folded;
            // A folder read only in part could hide the name in another letter case: nothing
            // is opened or made under a guess.
            if (!walk_folder(path.string(), [&](const fs::directory_entry &entry) {
                    std::string existing = entry.path().filename().string();
                    if (existing == name)
                        exact = true;
                    else if (ascii_equal(existing, name) && (folded.empty() || ascii_less(existing, folded)))
                        folded = existing;
                }))
                return {};
            if (!exact && !folded.empty())
                name = folded;
        }
        path /= name;
    }
    return path.string();
}

FILE *card_open(const char *unit_path, const char *mode)
{
    if (!powered()) {
        errno = EIO;
        return nullptr;
    }
    const std::string path = card_host_path(unit_path);
    if (path.empty() || trips(path, CardCall::open))
        return nullptr;
    const int flags = open_flags(mode);
    // A file that 'w' would empty is made anew in its place, then opened.
    if (flags < 0 || (mode[0] == 'w' && !(flags & O_EXCL) && make_anew(path) < 0))
        return nullptr;
    struct stat made;
    bool created = false;
    const int fd = open_file(path, flags, made, created);
    if (fd < 0)
        return nullptr;
    // A save's copy is held by the layer until it is in place (s_copies): the firmware closes its
    // stream before the replace.
    const bool copy = created && (flags & O_EXCL);
    if (copy && g_card_file_made)
        g_card_file_made(path);
    const int held = copy ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    FILE *f = copy && held < 0 ? nullptr : ::fdopen(fd, mode);
    FILE *stream = f ? worn_stream(f, path) : nullptr;
    if (!stream) {
        // A file this open made and cannot hand on goes again, removed while it is still open:
        // nothing of it was written.
        if (created)
            remove_made(path, made);
        if (f) {
            const int error = errno;
            std::fclose(f);
            errno = error;
        } else {
            close_keeping_errno(fd);
        }
    }
    if (held >= 0) {
        if (stream) {
            if (const int earlier = take_copy(path); earlier >= 0)
                ::close(earlier);
            s_copies.push_back({path, held});
        } else {
            close_keeping_errno(held);
        }
    }
    return stream;
}

int card_create(const char *unit_path, HalCreate mode)
{
    if (!powered())
        return -1;
    const std::string path = card_host_path(unit_path);
    if (path.empty())
        return -1;
    // A file there that is to be emptied is made anew, so that its other names keep their bytes.
    if (mode == HAL_CREATE_EMPTY) {
        const int made = make_anew(path);
        if (made != 0)
            return made > 0 ? 0 : -1;
    }
    // A file kept as it is needs no writing: one that cannot be written is kept too. As with every
    // open that writes, a link at the name is not followed: making a file is for the card's own
    // name, never for wherever a link put there points.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 || ::close(fd) != 0)
        return -1;
    // The file's length, then the folder's entry naming it, are on the card before the file is
    // called made; a power loss before that is one more step of the fault switch. A file that
    // was there already is synced too: an earlier create may have failed at its sync.
    if (!powered() || sync_path(path, O_RDONLY) != 0)
        return -1;
    return sync_folder_of(path);
}

int card_remove(const char *unit_path)
{
    if (!powered())
        return -1;
    const std::string path = card_host_path(unit_path);
    // A copy the unit removes is given up, whether or not the removal goes through.
    if (const int held = take_copy(path); held >= 0)
        ::close(held);
    if (path.empty() || std::remove(path.c_str()) != 0)
        return -1;
    // The removal is called done only once the folder is on the card; a power loss before that
    // is one more step of the fault switch.
    if (!powered())
        return -1;
    return sync_folder_of(path);
}

int card_rename(const char *from, const char *to)
{
    if (!powered())
        return -1;
    // The target is matched in any letter case, so a name the card holds as "trip.ert" is
    // taken for "TRIP.ERT" too and refused.
    const std::string a = card_host_path(from), b = card_host_path(to);
    if (a.empty() || b.empty() || trips(a, CardCall::rename))
        return -1;
    int r = -1;
    if (s_noreplace_refused)
        errno = EINVAL;
    else
        r = ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_NOREPLACE);
    if (r != 0 && (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP))
        r = rename_if_free(a, b);
    if (r != 0)
        return -1;
    // The new name is called done only once the folder holding it is on the card; a power loss
    // before that is one more step of the fault switch.
    if (!powered() || sync_folder_of(b) != 0)
        return -1;
    return fs::path(a).parent_path() == fs::path(b).parent_path() ? 0 : sync_folder_of(a);
}

int card_replace(const char *temp, const char *path)
{
    if (!powered())
        return -1;
    const std::string from = card_host_path(temp), to = card_host_path(path);
    if (from.empty())
        return -1;
    // The copy's bytes, and the original's owner, mode and attributes, are on the card before
    // its name takes the original's place, and the folder's new entry is on the card before the
    // save is called done.
    const int held = take_copy(from);
    const int r = to.empty() ? -1 : put_in_place(from, to, held);
    if (held >= 0)
        close_keeping_errno(held);
    return r;
}

void card_stop_after(long operations)
{
    s_ops_left = operations;
    s_ops_done = 0;
}

long card_operations()
{
    return s_ops_done;
}

void card_refuse_noreplace(bool refuse)
{
    s_noreplace_refused = refuse;
}

void card_fail_syncs(CardSync which)
{
    s_failing_syncs = which;
}

long card_syncs(CardSync which)
{
    return which == CardSync::files ? s_file_syncs : which == CardSync::folders ? s_folder_syncs : 0;
}

void card_fail_call(const char *name, CardCall call, int error, int after, int times)
{
    s_faults.push_back({name, call, error, after, times});
}

void card_fail_calls_clear()
{
    s_faults.clear();
}

void card_install_hal()
{
    g_hal_host.card_open = card_open;
    g_hal_host.card_create = card_create;
    g_hal_host.card_remove = card_remove;
    g_hal_host.card_rename = card_rename;
    g_hal_host.card_replace = card_replace;
    g_hal_host.card_list = hal_list;
}

// One program a card. Two programs on one card lose each other's saves (both rewrite through the
// same temporary copies, each from its own count of records), so a program holds its card while
// it runs: an flock on a descriptor of the folder, kept open for the program's life, which the
// system drops however the program ends. A lock belongs to the folder, not to the path that
// reached it. Two folders are held: the one that holds SDCARD/, which is always there (even
// before the card folder is made) and which every program on that card goes through, and
// SDCARD/ itself when it is there, so that programs reaching one card through different folders
// (a link named SDCARD, a card folder mounted twice) collide too. An SDCARD/ that cannot be
// opened (not there yet, not a folder, not readable) is not held: the first lock still keeps out
// every program that comes through the same folder.
namespace {

int s_held[2] = {-1, -1};   // the folder holding SDCARD/, then SDCARD/

// 0 when `path` is held through `fd`; else -1 with errno, EWOULDBLOCK when another program
// holds it.
int hold_folder(const std::string &path, int &fd)
{
    fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int r;
    do
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    while (r != 0 && errno == EINTR);
    if (r == 0)
        return 0;
    const int error = errno;
    ::close(fd);
    fd = -1;
    errno = error;
    return -1;
}

} // namespace

bool card_hold(const std::string &folder, std::string &failure)
{
    card_release();
    const std::string shown = card_folder_shown(folder);
    const auto in_use = [&](const std::string &name) {
        failure = "card folder " + name + " is in use by another program";
        card_release();
        return false;
    };
    if (hold_folder(folder, s_held[0]) != 0) {
        if (errno == EWOULDBLOCK)
            return in_use(shown);
        failure = "cannot hold card folder " + shown + ": " + std::strerror(errno);
        return false;
    }
    if (hold_folder(folder + "/SDCARD", s_held[1]) != 0 && errno == EWOULDBLOCK)
        return in_use((fs::path(shown) / "SDCARD").string());
    return true;
}

void card_release()
{
    for (int &fd : s_held) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

std::string card_folder_shown(const std::string &folder)
{
    // The working directory is named by its path: "." says nothing to a user of two windows.
    std::error_code ec;
    if (folder == ".")
        if (const fs::path here = fs::current_path(ec); !ec)
            return here.string();
    return folder;
}

std::string card_absent_notice(const std::string &folder)
{
    std::error_code ec;
    if (fs::is_directory(fs::path(folder) / "SDCARD", ec))
        return "";
    // Only the card's own folder is taken by its exact name; a copy named "sdcard" is the likely
    // slip, and the notice points at it. A folder that cannot be read just has none to name.
    std::string twin;
    walk_folder(folder, [&](const fs::directory_entry &entry) {
        const std::string name = entry.path().filename().string();
        std::error_code e;
        if (ascii_equal(name, "SDCARD") && entry.is_directory(e) && (twin.empty() || ascii_less(name, twin)))
            twin = name;
    });
    return "no SDCARD folder in " + card_folder_shown(folder) + (twin.empty() ? "" : ", only " + twin) +
           ": the unit runs without its card";
}
