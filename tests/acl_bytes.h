// Access control lists as the kernel keeps them in their extended attribute, for tests that give
// a file an ACL without the acl tools: version 2, then entries of tag, permissions and id, sorted
// by tag and id. And a file's extended attributes, to compare a copy's with the old file's.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <sys/xattr.h>
#include <vector>

inline const char kAccessAcl[] = "system.posix_acl_access";
inline const char kDefaultAcl[] = "system.posix_acl_default";

namespace acl {
constexpr uint32_t USER_OBJ = 1, USER = 2, GROUP_OBJ = 4, MASK = 0x10, OTHER = 0x20, NONE = 0xFFFFFFFF;
}

inline std::string acl_bytes(const std::vector<std::array<uint32_t, 3>> &entries)
{
    std::string bytes;
    auto put = [&bytes](uint32_t v, int size) {
        for (int i = 0; i < size; i++)
            bytes += char((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto &e : entries) {
        put(e[0], 2);
        put(e[1], 2);
        put(e[2], 4);
    }
    return bytes;
}

// `setfacl -m u:daemon:rw,g::--- f` on a 0600 file: `ls` shows it 0660, the group bits being the mask.
inline const std::string kDaemonMayWrite = acl_bytes({{acl::USER_OBJ, 6, acl::NONE}, {acl::USER, 6, 1},
                                                      {acl::GROUP_OBJ, 0, acl::NONE}, {acl::MASK, 6, acl::NONE},
                                                      {acl::OTHER, 0, acl::NONE}});

// Every extended attribute of `path` (not followed if a link), name to value; "?" for a value
// that cannot be read.
inline std::map<std::string, std::string> file_attributes(const std::string &path)
{
    std::map<std::string, std::string> found;
    char names[4096];
    const ssize_t n = ::llistxattr(path.c_str(), names, sizeof names);
    for (ssize_t at = 0; n > 0 && at < n; at += ssize_t(std::strlen(names + at)) + 1) {
        char value[4096];
        const ssize_t v = ::lgetxattr(path.c_str(), names + at, value, sizeof value);
        found[names + at] = v < 0 ? "?" : std::string(value, size_t(v));
    }
    return found;
}
