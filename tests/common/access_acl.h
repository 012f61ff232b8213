// Access control lists for tests that set them with setxattr, as the kernel keeps them in their
// attribute, with no ACL library.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr const char kAccessAcl[] = "system.posix_acl_access";
inline constexpr const char kDefaultAcl[] = "system.posix_acl_default";

// Entry tags, and the id of the entries that name no one.
inline constexpr uint32_t kAclUserObj = 1, kAclUser = 2, kAclGroupObj = 4, kAclMask = 0x10, kAclOther = 0x20,
                          kAclNoId = 0xFFFFFFFF;

// The attribute's bytes: version 2, then entries of tag, permissions and id, sorted by tag and id.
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
inline const std::string kDaemonMayWrite = acl_bytes({{kAclUserObj, 6, kAclNoId},
                                                      {kAclUser, 6, 1},
                                                      {kAclGroupObj, 0, kAclNoId},
                                                      {kAclMask, 6, kAclNoId},
                                                      {kAclOther, 0, kAclNoId}});
