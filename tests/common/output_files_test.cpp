// The writer puts an output's bytes only into the file it created: a temporary that another
// program swaps for a link between its creation and its writing leads them nowhere else, and one
// swapped at the last moment is a failure. A temporary is never wider than its file, and a new file
// gets what any file made in its folder gets; a file system that fixes modes and owners takes it.
// An output named as the program's own standard output goes after what the program has printed
// before it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/output_files.h"
#include "tests/acl_bytes.h"
#include "tests/host/child_process.h"
#include "tests/mode_owner_calls.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// What the other program aims the swapped temporary at.
fs::path s_victim;

// The other program: in a folder it may write to, it puts a link to the victim in place of each
// temporary as soon as the temporary is there.
void swap_for_link(const std::string &temporary)
{
    fs::remove(temporary);
    fs::create_symlink(s_victim, temporary);
}

class OutputFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/output-files-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        dir_ = folder;
        s_victim = dir_ / "victim";
        std::ofstream(s_victim) << "the victim's own";
    }
    void TearDown() override
    {
        g_output_temporary_created = nullptr;
        g_output_renaming = nullptr;
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }

    // The output "out" afresh: an old file holding "old" with `mode` where `existed`, else no file.
    fs::path lay_output(bool existed, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write)
    {
        const fs::path output = dir_ / "out";
        fs::remove(output);
        if (existed) {
            std::ofstream(output) << "old";
            fs::permissions(output, mode);
        }
        return output;
    }

    fs::path dir_;
};

TEST_F(OutputFilesTest, ATemporarySwappedForALinkWritesNothingThroughIt)
{
    struct Case {
        const char *what;
        bool existed;   // the output is an old file the write would replace
    };
    const Case cases[] = {{"an old file replaced", true}, {"a new file", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = lay_output(c.existed, fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read);
        g_output_temporary_created = swap_for_link;
        const std::string error = write_outputs({file_output(output, "new bytes")});
        g_output_temporary_created = nullptr;

        EXPECT_EQ(read_text(s_victim), "the victim's own");
        EXPECT_EQ(error, "cannot write " + output.string() + ": its temporary was replaced by another program");
        // The output is as it was, and the link, not the writer's, is neither renamed over it nor removed.
        EXPECT_EQ(fs::exists(fs::symlink_status(output)), c.existed);
        EXPECT_FALSE(fs::is_symlink(output));
        if (c.existed) {
            EXPECT_EQ(read_text(output), "old");
        }
        int links = 0;
        for (const auto &entry : fs::directory_iterator(dir_)) {
            if (entry.path().extension() == ".part") {
                EXPECT_TRUE(fs::is_symlink(entry.symlink_status())) << entry.path();
                fs::remove(entry.path());
                links++;
            }
        }
        EXPECT_EQ(links, 1);
    }
}

// Another program that may write the folder swaps the temporary, between the writer's last look at
// it and its rename, for a link or a file of its own: the rename has put that in the output's
// place, which is no save: the writer says so. The victim keeps its bytes and nothing is left
// under a temporary's name.
void swap_for_file(const std::string &temporary)
{
    fs::remove(temporary);
    std::ofstream(temporary) << "the other program's";   // where the system would reuse its inode
}

TEST_F(OutputFilesTest, ATemporarySwappedAtTheLastMomentIsAFailure)
{
    struct Case {
        const char *what;
        void (*swap)(const std::string &temporary);
        bool link;   // what the output's name holds afterwards: a link to the victim, else the file
    };
    const Case cases[] = {{"for a link", swap_for_link, true}, {"for a file", swap_for_file, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = dir_ / "out";
        fs::remove(output);
        std::ofstream(output) << "old";
        g_output_renaming = c.swap;
        const std::string error = write_outputs({file_output(output, "new bytes")});
        const int reason = errno;
        g_output_renaming = nullptr;

        EXPECT_EQ(error, "cannot write " + output.string() + ": its temporary was replaced by another program");
        EXPECT_EQ(reason, 0);
        EXPECT_EQ(read_text(s_victim), "the victim's own");
        EXPECT_EQ(fs::is_symlink(output), c.link);
        if (!c.link) {
            EXPECT_EQ(read_text(output), "the other program's");
        }
        for (const auto &entry : fs::directory_iterator(dir_))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

// Where the writer's last look at its temporary fails (here the folder made unsearchable under
// it, by a user who is no root), the message and errno give the system's reason, not another
// program's swap; the old file stays as it was.
TEST_F(OutputFilesTest, ATemporaryThatCannotBeLookedAtNamesTheReason)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run the writer as nobody in a folder of nobody's";
    ASSERT_EQ(::chown(dir_.c_str(), NOBODY, NOBODY), 0) << std::strerror(errno);
    const fs::path output = dir_ / "out";
    std::ofstream(output) << "old";
    ASSERT_EQ(::chown(output.c_str(), NOBODY, NOBODY), 0) << std::strerror(errno);
    static fs::path s_folder;
    s_folder = dir_;
    g_output_temporary_created = [](const std::string &) { fs::permissions(s_folder, fs::perms::owner_write); };
    const ChildEnd end = in_child(true, [&]() -> std::string {
        const std::string error = write_outputs({file_output(output, "new bytes")});
        const int reason = errno;
        if (error != "cannot write " + output.string() + ": Permission denied")
            return "said: " + error;
        if (reason != EACCES)
            return "errno " + std::to_string(reason);
        return "";
    });
    g_output_temporary_created = nullptr;
    ASSERT_NE(end.status, CANNOT_BECOME_NOBODY);
    EXPECT_EQ(end.status, 0) << end.wrong;
    fs::permissions(dir_, fs::perms::owner_all);
    EXPECT_EQ(read_text(output), "old");
}

// Another user who opens every temporary while root replaces a private file, the moment it is
// made and again between its identity and its first byte, is refused each time: a descriptor
// opened then would read all that is written later. A new file's temporary is as private when
// made and, before its bytes, what the new file will be (0644 under the umask 022).
std::vector<std::string> s_opened;   // "made NAME" / "written NAME" for each temporary nobody opened

TEST_F(OutputFilesTest, AnotherUserOpensNoTemporaryBeforeItIsAsWideAsItsFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to open the temporaries as nobody";
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    struct Case {
        const char *what;
        bool existed;   // root's 0600 file, else a new one
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {"root's private file", true, {}},
        {"a new file", false, {"written"}},
    };
    const mode_t was = ::umask(022);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = lay_output(c.existed);
        s_opened.clear();
        static std::string s_temporary;
        g_output_temporary_created = [](const std::string &temporary) {
            s_temporary = temporary;
            if (opened_by_nobody(temporary))
                s_opened.push_back("made");
        };
        const Output probed = {output, [](int fd) {
                                   if (opened_by_nobody(s_temporary))
                                       s_opened.push_back("written");
                                   return write_bytes(fd, "the password", 12);
                               }};
        EXPECT_EQ(write_outputs({probed}), "");
        g_output_temporary_created = nullptr;
        EXPECT_EQ(s_opened, c.opened);
        EXPECT_EQ(read_text(output), "the password");
    }
    ::umask(was);
}

// A file the writer makes new has the permission bits, and the ACL, that any file made in its
// folder gets: 0666 less the umask, or what the folder's default ACL grants (the umask has no say
// there, and the others get nothing the ACL does not give them).
TEST_F(OutputFilesTest, ANewFileGetsWhatAnyFileMadeInItsFolderGets)
{
    // `setfacl -dm u::rwx,g::r-x,o::r-x`: what a folder hands down to a program it makes.
    const std::string everybody_may_run =
        acl_bytes({{acl::USER_OBJ, 7, acl::NONE}, {acl::GROUP_OBJ, 5, acl::NONE}, {acl::OTHER, 5, acl::NONE}});
    struct Case {
        const char *what;
        mode_t umask;
        std::string default_acl;   // the folder's, "" for none
    };
    const Case cases[] = {
        {"under the umask 022", 022, ""},
        {"under the umask 077", 077, ""},
        {"under the umask 002", 002, ""},
        {"in a folder with a default ACL", 022, kDaemonMayWrite},
        {"in a folder whose default ACL lets everybody run files", 022, everybody_may_run},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir_ / "folder";
        fs::remove_all(folder);
        fs::create_directory(folder);
        if (!c.default_acl.empty()) {
            ASSERT_EQ(::setxattr(folder.c_str(), kDefaultAcl, c.default_acl.data(), c.default_acl.size(), 0), 0)
                << std::strerror(errno);
        }
        const mode_t was = ::umask(c.umask);
        const int fd = ::open((folder / "any").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const std::string error = write_outputs({file_output(folder / "out", "new")});
        ::umask(was);
        ASSERT_GE(fd, 0);
        ::close(fd);
        EXPECT_EQ(error, "");
        struct stat any, made;
        ASSERT_EQ(::stat((folder / "any").c_str(), &any), 0);
        ASSERT_EQ(::stat((folder / "out").c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, any.st_mode & 07777) << std::oct << "mode 0" << (made.st_mode & 07777);
        EXPECT_EQ(file_attributes(folder / "out"), file_attributes(folder / "any"));
    }
}

// On a file system that fixes every file's mode and owner by itself (exFAT mounted for everybody, a
// FUSE driver without chmod or chown, one without them at all) each change of them fails, here in
// this program's own fchmod and fchown, with EPERM, ENOSYS or EOPNOTSUPP: that is no failure. The
// output is written, over an old file and as a new one, and the writer's file keeps the mode it was
// made with.
TEST_F(OutputFilesTest, AFileSystemThatFixesModesAndOwnersTakesTheOutput)
{
    struct Case {
        const char *what;
        int error;
        bool existed;   // an old 0644 file replaced, else a new one
    };
    const Case cases[] = {
        {"exFAT, an old file", EPERM, true},
        {"exFAT, a new file", EPERM, false},
        {"FUSE without chmod, an old file", ENOSYS, true},
        {"FUSE without chmod, a new file", ENOSYS, false},
        {"no modes at all, an old file", EOPNOTSUPP, true},
        {"no modes at all, a new file", EOPNOTSUPP, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path output = lay_output(c.existed, fs::perms::owner_read | fs::perms::owner_write |
                                                          fs::perms::group_read | fs::perms::others_read);
        g_mode_and_owner_refusals = 0;
        g_refuse_mode_and_owner = c.error;
        const std::string error = write_outputs({file_output(output, "new bytes")});
        g_refuse_mode_and_owner = 0;
        EXPECT_EQ(error, "");
        EXPECT_GT(g_mode_and_owner_refusals, 0);
        EXPECT_EQ(read_text(output), "new bytes");
        struct stat made;
        ASSERT_EQ(::stat(output.c_str(), &made), 0);
        EXPECT_EQ(made.st_mode & 07777, 0600u) << std::oct << "mode 0" << (made.st_mode & 07777);
        for (const auto &entry : fs::directory_iterator(dir_))
            EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

// The program's own prints are buffered (standard output is a file here); the output written
// through its descriptor must come after them, as it would in a program that printed first.
TEST_F(OutputFilesTest, AnOutputToStandardOutputGoesAfterWhatWasPrintedBefore)
{
    const fs::path log = dir_ / "log";
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    std::fflush(stdout);
    const int saved = ::dup(1);
    ASSERT_GE(saved, 0);
    ASSERT_EQ(::dup2(file, 1), 1);
    ::close(file);

    std::printf("printed, ");
    std::cout << "streamed, ";
    const std::string error = write_outputs({file_output("/dev/stdout", "written, ")});
    std::printf("after");
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);

    EXPECT_EQ(error, "");
    EXPECT_EQ(read_text(log), "printed, streamed, written, after");
}

} // namespace
