#include "common/file_identity.h"

#include <cerrno>
#include <cstdio>
#include <linux/posix_acl.h>
#include <string>
#include <string_view>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *ACCESS_ACL = "system.posix_acl_access";
constexpr const char *DEFAULT_ACL = "system.posix_acl_default";

// Whether a refused change of mode or owner of a file the program made itself means only that the
// file system fixes them by itself: FAT or exFAT mounted with one owner and mode for every file,
// a FUSE driver without chmod or chown. The file keeps what that file system gives every file.
bool fixed_by_file_system(int error)
{
    return error == EPERM || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP;
}

// fchmod, where a file system that fixes modes is no failure.
int set_mode(int fd, mode_t mode)
{
    return ::fchmod(fd, mode) == 0 || fixed_by_file_system(errno) ? 0 : -1;
}

// Whether a failed attribute call means only that this attribute cannot be had here: a file
// system without extended attributes or ACLs, or a name space the program may not write
// (trusted.*, security.* without the privilege).
bool attribute_unsupported(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == EPERM || error == EACCES;
}

// The names of `path`'s extended attributes, each ending in '\0'; empty where it has none or the
// file system holds none. False with errno on any other failure.
bool attribute_names(const char *path, std::vector<char> &names)
{
    for (;;) {
        const ssize_t size = ::llistxattr(path, nullptr, 0);
        if (size < 0) {
            names.clear();
            return attribute_unsupported(errno);
        }
        names.resize(size_t(size));
        if (size == 0)
            return true;
        const ssize_t got = ::llistxattr(path, names.data(), names.size());
        if (got >= 0) {
            names.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)   // ERANGE: another program added one between the calls
            return false;
    }
}

// The value of attribute `name` of `path`, read by `get` (lgetxattr, or getxattr to follow a
// link); false with errno (ENODATA where there is none).
bool read_attribute(const char *path, const char *name, std::vector<char> &value,
                    ssize_t (*get)(const char *, const char *, void *, size_t))
{
    for (;;) {
        const ssize_t size = get(path, name, nullptr, 0);
        if (size < 0)
            return false;
        value.resize(size_t(size));
        const ssize_t got = get(path, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            return true;
        }
        if (errno != ERANGE)   // ERANGE: another program made it longer between the calls
            return false;
    }
}

// Copies one attribute; true where it was copied or cannot be had here, false with errno else.
bool copy_attribute(const char *path, const char *name, int fd)
{
    std::vector<char> value;
    if (!read_attribute(path, name, value, ::lgetxattr))
        return errno == ENODATA || attribute_unsupported(errno);   // ENODATA: removed meanwhile
    return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0 || attribute_unsupported(errno);
}

// The permission bits a folder's default ACL (its value `acl`: a version, then entries of tag,
// permissions and id, little-endian) gives a file made there with 0666: the owner's entry, the
// mask's (else the owning group's) and the others'. The umask has no say there.
mode_t default_acl_mode(const std::vector<char> &acl)
{
    unsigned owner = 0, group = 0, mask = 0, other = 0;
    bool masked = false;
    for (size_t at = 4; at + 8 <= acl.size(); at += 8) {
        const unsigned tag = unsigned(static_cast<unsigned char>(acl[at])) |
                             unsigned(static_cast<unsigned char>(acl[at + 1])) << 8;
        const unsigned permissions = unsigned(acl[at + 2]) & 07;
        if (tag == ACL_USER_OBJ)
            owner = permissions;
        else if (tag == ACL_GROUP_OBJ)
            group = permissions;
        else if (tag == ACL_OTHER)
            other = permissions;
        else if (tag == ACL_MASK) {
            mask = permissions;
            masked = true;
        }
    }
    return mode_t(0666 & (owner << 6 | (masked ? mask : group) << 3 | other));
}

// The program's umask, read where reading it changes nothing (umask(2) would set it, for a moment,
// for every thread of the program). Where the kernel does not tell, owner-only: never wider than
// the user asked.
mode_t program_umask()
{
    mode_t mask = 077;
    if (FILE *status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = mode_t(value) & 0777;
                break;
            }
        std::fclose(status);
    }
    return mask;
}

} // namespace

int take_file_identity(int fd, const char *old_path, const struct stat &old)
{
    // Owner first: a change of owner may clear bits of the mode, which is set last.
    // EPERM: a user who may not give the file away keeps it, and may still give it the group.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (!fixed_by_file_system(errno))
            return -1;
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0 && !fixed_by_file_system(errno))
            return -1;
    }
    std::vector<char> names;
    if (!attribute_names(old_path, names))
        return -1;
    if (!names.empty() && names.back() != '\0')
        names.push_back('\0');
    bool had_acl = false;
    for (size_t at = 0; at < names.size(); at += std::char_traits<char>::length(&names[at]) + 1) {
        had_acl = had_acl || std::string_view(&names[at]) == ACCESS_ACL;
        if (!copy_attribute(old_path, &names[at], fd))
            return -1;
    }
    // A folder's default ACL gives every new file one; the copy of a file that had none must not
    // grant what the old file did not.
    if (!had_acl && ::fremovexattr(fd, ACCESS_ACL) != 0 && errno != ENODATA && !attribute_unsupported(errno))
        return -1;
    // With an ACL the group bits are its mask, so the old mode sets the old mask again.
    return set_mode(fd, old.st_mode & 0777);
}

int take_new_file_mode(int fd, const char *folder)
{
    std::vector<char> acl;
    mode_t mode;
    if (read_attribute(folder, DEFAULT_ACL, acl, ::getxattr))
        mode = default_acl_mode(acl);
    else if (errno == ENODATA || attribute_unsupported(errno))
        mode = 0666 & ~program_umask();
    else
        return -1;
    return set_mode(fd, mode);
}
