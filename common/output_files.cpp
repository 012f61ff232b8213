#include "common/output_files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "common/file_identity.h"

void (*g_output_temporary_created)(const std::string &temporary) = nullptr;
void (*g_output_renaming)(const std::string &temporary) = nullptr;

namespace {

const char kReplaced[] = "its temporary was replaced by another program";

std::string cannot_write(const std::string &path, int error, const char *why = nullptr)
{
    std::string message = "cannot write " + path;
    if (why || error)
        message += std::string(": ") + (why ? why : std::strerror(error));
    errno = error;   // for callers that keep a code rather than a message; set after the removals
    return message;
}

// Whether `link` lives in a folder of procfs, where a link (/proc/self/fd/N, reached as /dev/stdout
// or /dev/fd/N) stands for an open descriptor: what it reads as ("pipe:[N]", "/x/log", "/x/img.png
// (deleted)") is no path to make a file beside, and only opening the link itself reaches the pipe,
// or the file at its descriptor's offset.
bool is_descriptor_link(const std::string &link)
{
    struct statfs fs;
    return ::statfs(folder_of(link).c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

std::string real_path(const std::string &path)
{
    char *real = ::realpath(path.c_str(), nullptr);
    std::string found = real ? real : "";
    std::free(real);
    return found;
}

// The descriptor of this program's own that `name` stands for, or -1: an entry of its descriptor
// folder (/proc/PID/fd, reached as /proc/self/fd, /dev/fd or /proc/thread-self/fd). Opening such
// a name again would start a new file description, truncate what the shell's `>>` keeps and
// write at offset 0 under what the program has printed. The name need not exist: a descriptor
// that is not open is the write's EBADF.
int own_descriptor(const std::string &name)
{
    const size_t slash = name.find_last_of('/');
    const std::string number = slash == std::string::npos ? name : name.substr(slash + 1);
    if (number.empty() || number.size() > 9 || (number[0] == '0' && number.size() > 1) ||
        number.find_first_not_of("0123456789") != std::string::npos)
        return -1;   // procfs names a descriptor by its number alone
    const std::string folder = real_path(folder_of(name));
    if (folder.empty() || (folder != real_path("/proc/self/fd") && folder != real_path("/proc/thread-self/fd")))
        return -1;
    return std::atoi(number.c_str());
}

// Where an output really goes: a file to replace whole (a regular file that is the very file the
// name given opens, or nothing yet), with the old file's status when there is one; one of the
// program's own descriptors; or something to open by the name given and write through (a device,
// a FIFO, another program's descriptor, a folder, which the open then refuses). Or nowhere: a
// name the system could not look at, which may hide a file to keep.
struct Destination {
    enum Kind { kReplace, kDescriptor, kThrough, kUnknown } kind;
    std::string path;   // the file to replace, else the name given
    int descriptor = -1;
    bool existed = false;
    struct stat old = {};
    int error = 0;   // why a name could not be looked at
};

Destination destination_of(const std::string &path)
{
    // Only "no such file" means nothing there: any other failure to look (EIO, EACCES) may hide the
    // old file, which a new one made over it would strip of its owner and permissions.
    auto unknown = [&path] { return Destination{Destination::kUnknown, path, -1, false, {}, errno}; };
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {   // the system's own limit of links in a row
        if (const int fd = own_descriptor(at); fd >= 0)
            return {Destination::kDescriptor, path, fd};
        // A resolved name that is not the file the name given opens is no name of it (a
        // descriptor's "pipe:[N]" or "/x/img.png (deleted)"): a file made there would take none of
        // the bytes, and one replaced there would lose what is written to it later. Where no link
        // was followed the two are one name, and a difference is only another program's rename
        // between the looks, which must not turn a replacement into a write in place.
        const bool followed = at != path;
        struct stat st, given;
        if (::lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return unknown();
            if (followed && ::stat(path.c_str(), &given) == 0)
                return {Destination::kThrough, path};
            if (followed && errno != ENOENT)
                return unknown();
            // Nothing there yet, or a folder on the way missing: the temporary says why.
            return {Destination::kReplace, at};
        }
        if (!S_ISLNK(st.st_mode)) {
            if (!S_ISREG(st.st_mode))
                return {Destination::kThrough, path};
            if (!followed)
                return {Destination::kReplace, at, -1, true, st};
            if (::stat(path.c_str(), &given) != 0)
                return errno == ENOENT ? Destination{Destination::kThrough, path} : unknown();
            if (given.st_dev == st.st_dev && given.st_ino == st.st_ino)
                return {Destination::kReplace, at, -1, true, st};
            return {Destination::kThrough, path};
        }
        if (is_descriptor_link(at))
            return {Destination::kThrough, path};
        at = link_target(at);
        if (at.empty())
            break;
    }
    return {Destination::kThrough, path};   // a loop of links: the open fails with the system's reason
}

// A temporary the writer made, by its name and the file it created there.
struct Temporary {
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
    std::string final_name, given;   // what it is renamed to, and the output's name as given
    int held = -1;                   // a descriptor of it, open until the writer is done
};

// Whether `name` leads to the file the writer created as `t`: another program that may write to
// the folder may have put something else there, which is not the writer's to rename or remove.
// False with errno 0 where something else or nothing stands there, else with the system's reason.
bool holds(const std::string &name, const Temporary &t)
{
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) {
        if (errno == ENOENT)
            errno = 0;
        return false;
    }
    errno = 0;
    return st.st_dev == t.device && st.st_ino == t.inode;
}

void remove_if_ours(const Temporary &t)
{
    if (holds(t.name, t))
        ::unlink(t.name.c_str());
}

// Creates a new, empty file beside `path` that nothing else uses, exclusively, and gives its
// descriptor, or -1 with errno set. The name is predictable, but O_EXCL never opens what is
// already there, a link included.
int create_temporary(const std::string &path, Temporary &made)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        made.name = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        // Owner-only until it takes its final identity, so that nobody else opens it meanwhile and
        // keeps a descriptor that reads what goes into it later.
        const int fd = ::open(made.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0600);
        if (fd >= 0) {
            struct stat st;
            if (::fstat(fd, &st) != 0) {
                const int reason = errno;
                ::close(fd);
                ::unlink(made.name.c_str());
                errno = reason;
                return -1;
            }
            made.device = st.st_dev;
            made.inode = st.st_ino;
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

// Writes `o` to a new temporary that takes the identity of the file it will replace, syncs it and
// adds it to `made`; "" or the failure, with the temporary removed.
std::string write_temporary(const Output &o, const Destination &d, std::vector<Temporary> &made)
{
    Temporary t;
    t.final_name = d.path;
    t.given = o.path;
    const int fd = create_temporary(d.path, t);
    if (fd < 0)
        return cannot_write(o.path, errno);
    if (g_output_temporary_created)
        g_output_temporary_created(t.name);
    errno = 0;
    bool written = (d.existed ? take_file_identity(fd, d.path.c_str(), d.old)
                              : take_new_file_mode(fd, folder_of(d.path).c_str())) == 0;
    written = written && o.write(fd);
    written = written && ::fsync(fd) == 0;
    // Held open until its rename is checked: a file that another program removes meanwhile keeps its
    // inode, so that no file it makes in its place can take the same number.
    t.held = written ? ::fcntl(fd, F_DUPFD_CLOEXEC, 0) : -1;
    written = written && t.held >= 0;
    int reason = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    if (!written) {
        if (t.held >= 0)
            ::close(t.held);
        remove_if_ours(t);
        return cannot_write(o.path, reason);
    }
    made.push_back(t);
    return {};
}

// Writes `o` straight into where it goes: one of the program's own descriptors, after what the
// program has buffered for its standard output and error (a failed flush is kept, with its
// reason, for the program's own check at its end), or the name given, opened once.
std::string write_through(const Output &o, const Destination &d)
{
    if (d.kind == Destination::kDescriptor) {
        flush_standard_output();
        std::fflush(stderr);
        errno = 0;
        return o.write(d.descriptor) ? std::string() : cannot_write(o.path, errno);
    }
    const int fd = ::open(o.path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return cannot_write(o.path, errno);
    errno = 0;
    bool written = o.write(fd);
    int reason = errno;
    if (::close(fd) != 0 && written) {
        written = false;
        reason = errno;
    }
    return written ? std::string() : cannot_write(o.path, reason);
}

} // namespace

std::string folder_of(const std::string &path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

std::string link_target(const std::string &link)
{
    char target[PATH_MAX];
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n < 0)
        return {};
    target[n] = '\0';
    const size_t slash = link.find_last_of('/');
    return target[0] == '/' || slash == std::string::npos ? std::string(target) : link.substr(0, slash + 1) + target;
}

bool sync_folder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A file system that cannot sync a folder has nothing of it waiting to be written.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return synced;
}

bool write_bytes(int fd, const void *bytes, size_t size)
{
    const char *at = static_cast<const char *>(bytes);
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, at + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += size_t(n);
    }
    return true;
}

Output file_output(std::string path, std::string bytes)
{
    return {std::move(path),
            [bytes = std::move(bytes)](int fd) { return write_bytes(fd, bytes.data(), bytes.size()); }};
}

std::string write_outputs(const std::vector<Output> &outputs, const std::function<bool()> &before_rename)
{
    std::vector<Temporary> made;
    struct Closing {
        std::vector<Temporary> &made;
        ~Closing()
        {
            const int reason = errno;   // the caller's
            for (const Temporary &t : made)
                ::close(t.held);
            errno = reason;
        }
    } closing{made};
    auto discard = [&made](size_t from) {
        for (size_t i = from; i < made.size(); i++)
            remove_if_ours(made[i]);
    };
    for (const Output &o : outputs) {
        const Destination d = destination_of(o.path);
        const std::string error = d.kind == Destination::kUnknown   ? cannot_write(o.path, d.error)
                                  : d.kind == Destination::kReplace ? write_temporary(o, d, made)
                                                                    : write_through(o, d);
        if (!error.empty()) {
            const int reason = errno;
            discard(0);
            errno = reason;
            return error;
        }
    }
    // What another program put under a temporary's name is not the writer's to rename into place.
    for (const Temporary &t : made)
        if (!holds(t.name, t)) {
            const int reason = errno;
            discard(0);
            return cannot_write(t.given, reason, reason ? nullptr : kReplaced);
        }
    if (!made.empty() && before_rename) {
        errno = 0;
        if (!before_rename()) {
            const int reason = errno;
            discard(0);
            return cannot_write(made.front().given, reason);
        }
    }
    for (size_t i = 0; i < made.size(); i++) {
        const Temporary &t = made[i];
        if (g_output_renaming)
            g_output_renaming(t.name);
        if (std::rename(t.name.c_str(), t.final_name.c_str()) != 0) {
            const int reason = errno;
            discard(i);
            return cannot_write(t.given, reason);
        }
        // The rename moves whatever stands at the temporary's name by then: a swap after the look
        // above has put another program's file in the output's place.
        if (!holds(t.final_name, t)) {
            const int reason = errno;
            discard(i + 1);
            return cannot_write(t.given, reason, reason ? nullptr : kReplaced);
        }
    }
    // Each folder once, after every rename into it (a tool may write many files into one).
    std::vector<std::string> synced;
    for (const Temporary &t : made) {
        const std::string folder = folder_of(t.final_name);
        if (std::find(synced.begin(), synced.end(), folder) != synced.end())
            continue;
        if (!sync_folder(folder))
            return cannot_write(t.given, errno);
        synced.push_back(folder);
    }
    return {};
}

bool flush_standard_output()
{
    static int failure = 0;   // errno of standard output's first failed write
    if (!failure) {
        std::cout.flush();
        if (std::fflush(stdout) == 0 && !std::ferror(stdout) && !std::cout.bad())
            return true;
        failure = errno ? errno : EIO;
    }
    errno = failure;
    return false;
}

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
