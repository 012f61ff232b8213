#include "common/file_identity.h"

#include <cerrno>
#include <string>
#include <string_view>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr const char *ACCESS_ACL = "system.posix_acl_access";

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

// Copies one attribute; true where it was copied or cannot be had here, false with errno else.
bool copy_attribute(const char *path, const char *name, int fd)
{
    std::vector<char> value;
    for (;;) {
        const ssize_t size = ::lgetxattr(path, name, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || attribute_unsupported(errno);   // ENODATA: removed meanwhile
        value.resize(size_t(size));
        const ssize_t got = ::lgetxattr(path, name, value.data(), value.size());
        if (got >= 0) {
            value.resize(size_t(got));
            break;
        }
        if (errno == ENODATA)
            return true;
        if (errno != ERANGE)
            return false;
    }
    return ::fsetxattr(fd, name, value.data(), value.size(), 0) == 0 || attribute_unsupported(errno);
}

} // namespace

int take_file_identity(int fd, const char *old_path, const struct stat &old)
{
    // Owner first: a change of owner may clear bits of the mode, which is set last.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            return -1;
        if (::fchown(fd, uid_t(-1), old.st_gid) != 0 && errno != EPERM)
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
    return ::fchmod(fd, old.st_mode & 0777);
}
