#include "common/output_files.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

namespace {

std::string cannot_write(const std::string &path, int error)
{
    std::string message = "cannot write " + path + (error ? std::string(": ") + std::strerror(error) : std::string());
    errno = error;   // for callers that keep a code rather than a message; set after the removals
    return message;
}

// Whether `link` lives in a folder of procfs, where a link (/proc/self/fd/N, reached as /dev/stdout
// or /dev/fd/N) stands for an open descriptor: what it reads as ("pipe:[N]", "/x/log", "/x/img.png
// (deleted)") is no path to make a file beside, and only opening the link itself reaches the pipe,
// or the file at its descriptor's offset.
bool is_descriptor_link(const std::string &link)
{
    const size_t slash = link.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : link.substr(0, slash);
    struct statfs fs;
    return ::statfs(folder.c_str(), &fs) == 0 && fs.f_type == PROC_SUPER_MAGIC;
}

// Where an output really goes: the path itself, or through its chain of symbolic links the path
// they end at; and whether that is a file to replace whole (a regular file that is the very file
// the name given opens, or nothing yet), with the old file's status when there is one, or
// something to write through by the name given (a device, a FIFO, a folder, which the write then
// refuses, or an open descriptor).
struct Destination {
    std::string path;
    bool replace;
    bool existed = false;
    struct stat old = {};
};

Destination destination_of(const std::string &path)
{
    std::string at = path;
    for (int hop = 0; hop < 40; hop++) {   // the system's own limit of links in a row
        // A resolved name that is not the file the name given opens is no name of it (a
        // descriptor's "pipe:[N]" or "/x/img.png (deleted)"): a file made there would take none of
        // the bytes, and one replaced there would lose what is written to it later. Where no link
        // was followed the two are one name, and a difference is only another program's rename
        // between the looks, which must not turn a replacement into a write in place.
        const bool followed = at != path;
        struct stat st, given;
        if (::lstat(at.c_str(), &st) != 0) {
            if (followed && ::stat(path.c_str(), &given) == 0)
                return {path, false};
            return {at, true};   // nothing there yet, or a folder on the way missing: the temporary says why
        }
        if (!S_ISLNK(st.st_mode)) {
            if (S_ISREG(st.st_mode) && (!followed || (::stat(path.c_str(), &given) == 0 &&
                                                      given.st_dev == st.st_dev && given.st_ino == st.st_ino)))
                return {at, true, true, st};
            return {path, false};
        }
        if (is_descriptor_link(at))
            return {path, false};
        char target[PATH_MAX];
        const ssize_t n = ::readlink(at.c_str(), target, sizeof target - 1);
        if (n < 0)
            break;
        target[n] = '\0';
        const size_t slash = at.find_last_of('/');
        at = target[0] == '/' || slash == std::string::npos ? std::string(target)
                                                            : at.substr(0, slash + 1) + target;
    }
    return {path, false};   // a loop of links: the write through it fails with the system's reason
}

// A new, empty file beside `path` that nothing else uses, created exclusively; "" with errno set
// when none can be made. The name is predictable, but O_EXCL never opens what is already there.
// Where it will replace `old`, it takes the old file's permission bits and, where the user may
// set it, its group before anything is written to it, so that a private file never passes
// through a readable copy and stays private once replaced.
std::string create_temporary(const std::string &path, const struct stat *old)
{
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = path + "." + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".part";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            const bool kept = !old || ((::fchown(fd, uid_t(-1), old->st_gid) == 0 || errno == EPERM) &&
                                       ::fchmod(fd, old->st_mode & 0777) == 0);
            const int reason = errno;
            ::close(fd);
            if (kept)
                return name;
            ::unlink(name.c_str());
            errno = reason;
            return {};
        }
        if (errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

Output file_output(std::string path, std::string bytes)
{
    return {std::move(path), [bytes = std::move(bytes)](const std::string &to) {
                FILE *f = std::fopen(to.c_str(), "wb");
                if (!f)
                    return false;
                const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
                const int reason = errno;
                const bool closed = std::fclose(f) == 0;
                if (!written)
                    errno = reason;   // the failed write's reason, not what closing said after it
                return written && closed;
            }};
}

std::string write_outputs(const std::vector<Output> &outputs)
{
    struct Rename {
        std::string from, to, given;
    };
    std::vector<Rename> renames;
    auto discard = [&renames](size_t from) {
        for (size_t i = from; i < renames.size(); i++)
            std::remove(renames[i].from.c_str());
    };
    for (const Output &o : outputs) {
        const Destination d = destination_of(o.path);
        // Written through, the output goes by the name given, so that the system follows the
        // links itself.
        const std::string target = d.replace ? create_temporary(d.path, d.existed ? &d.old : nullptr) : o.path;
        if (target.empty()) {
            const int reason = errno;
            discard(0);
            return cannot_write(o.path, reason);
        }
        errno = 0;
        if (!o.write(target)) {
            const int reason = errno;
            if (d.replace)
                std::remove(target.c_str());
            discard(0);
            return cannot_write(o.path, reason);
        }
        if (d.replace)
            renames.push_back({target, d.path, o.path});
    }
    for (size_t i = 0; i < renames.size(); i++)
        if (std::rename(renames[i].from.c_str(), renames[i].to.c_str()) != 0) {
            const int reason = errno;
            discard(i);
            return cannot_write(renames[i].given, reason);
        }
    return {};
}

void ignore_file_size_signal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}
