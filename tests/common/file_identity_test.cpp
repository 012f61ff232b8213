// A copy that replaces a file takes what made the old file its owner's: owner, group, permission
// bits and extended attributes, the access control list among them.
#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "common/file_identity.h"
#include "tests/acl_bytes.h"
#include "tests/host/child_process.h"

namespace fs = std::filesystem;

namespace {

class FileIdentityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/file-identity-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
        ::chmod(dir_.c_str(), 0777);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // A new file beside `old`, as the writers make their copies, given `old`'s identity.
    std::string copy_of(const std::string &old, int &result)
    {
        const std::string copy = old + ".part";
        const int fd = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        EXPECT_GE(fd, 0) << copy;
        struct stat st;
        EXPECT_EQ(::stat(old.c_str(), &st), 0);
        result = take_file_identity(fd, old.c_str(), st);
        ::close(fd);
        return copy;
    }

    std::string dir_;
};

TEST_F(FileIdentityTest, TheCopyTakesOwnerModeAttributesAndAcl)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        const char *what;
        mode_t mode;
        bool others_file;   // owned by nobody (only where the tests run as root)
        std::string acl;    // "" for none
        const char *note;   // a user attribute, nullptr for none
        mode_t expected_mode;
    };
    const Case cases[] = {
        {"a private file", 0600, false, "", nullptr, 0600},
        {"another user's private file", 0600, true, "", nullptr, 0600},
        {"a file with an ACL and a note", 0600, true, kDaemonMayWrite, "kept", 0660},
        {"a set-id program's file", 04755, false, "", "x", 0755},
    };
    for (const Case &c : cases) {
        if (c.others_file && !root)
            continue;
        const std::string old = dir_ + "/old";
        fs::remove(old);
        const int fd = ::open(old.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0);
        ::close(fd);
        if (c.others_file) {
            ASSERT_EQ(::chown(old.c_str(), NOBODY, NOBODY), 0);
        }
        ASSERT_EQ(::chmod(old.c_str(), c.mode), 0);
        if (!c.acl.empty()) {
            ASSERT_EQ(::setxattr(old.c_str(), kAccessAcl, c.acl.data(), c.acl.size(), 0), 0) << c.what;
        }
        if (c.note) {
            ASSERT_EQ(::setxattr(old.c_str(), "user.note", c.note, std::strlen(c.note), 0), 0) << c.what;
        }
        int result = -1;
        const std::string copy = copy_of(old, result);
        EXPECT_EQ(result, 0) << c.what << ": " << std::strerror(errno);
        struct stat o, n;
        ASSERT_EQ(::stat(old.c_str(), &o), 0);
        ASSERT_EQ(::stat(copy.c_str(), &n), 0);
        EXPECT_EQ(n.st_uid, o.st_uid) << c.what;
        EXPECT_EQ(n.st_gid, o.st_gid) << c.what;
        EXPECT_EQ(n.st_mode & 07777, c.expected_mode) << c.what << std::oct << ": mode " << (n.st_mode & 07777);
        EXPECT_EQ(file_attributes(copy), file_attributes(old)) << c.what;
        fs::remove(copy);
    }
}

TEST_F(FileIdentityTest, AFolderDefaultAclGrantsTheCopyNothingTheOldFileDidNot)
{
    const std::string folder = dir_ + "/shared";
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string old = folder + "/old";
    const int fd = ::open(old.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // Made before the default: the old file has no ACL, a new one in the folder would get one.
    ASSERT_EQ(::setxattr(folder.c_str(), kDefaultAcl, kDaemonMayWrite.data(), kDaemonMayWrite.size(), 0), 0);
    int result = -1;
    const std::string copy = copy_of(old, result);
    EXPECT_EQ(result, 0) << std::strerror(errno);
    EXPECT_EQ(file_attributes(copy).count(kAccessAcl), 0u);
    struct stat n;
    ASSERT_EQ(::stat(copy.c_str(), &n), 0);
    EXPECT_EQ(n.st_mode & 0777, 0600u);
}

// A user who may not give the copy away, nor to a group of the old file's that the user is not
// in, keeps it: no failure, the copy the user's own and as private as the old file.
TEST_F(FileIdentityTest, AUserWhoMayNotSetTheOwnerOrGroupKeepsTheCopy)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make the file of a group that nobody is not in";
    const std::string old = dir_ + "/old";
    const int fd = ::open(old.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::chown(old.c_str(), NOBODY, 0), 0);   // nobody's, of group root
    ASSERT_EQ(::chmod(old.c_str(), 0640), 0);
    const ChildEnd end = in_child(true, [&]() -> std::string {
        int result = -1;
        const std::string copy = copy_of(old, result);
        if (result != 0)
            return std::string("the call failed: ") + std::strerror(errno);
        struct stat n;
        if (::stat(copy.c_str(), &n) != 0 || n.st_gid != NOBODY || (n.st_mode & 0777) != 0640)
            return "the copy is not nobody's own 0640";
        return "";
    });
    ASSERT_NE(end.status, CANNOT_BECOME_NOBODY);
    EXPECT_EQ(end.status, 0) << end.wrong;
}

} // namespace
