// The writer puts an output's bytes only into the file it created: a temporary that another
// program swaps for a link between its creation and its writing leads them nowhere else. An output
// named as the program's own standard output goes after what the program has printed before it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>
#include <unistd.h>

#include "common/output_files.h"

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
        fs::remove_all(dir_);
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
        const fs::path output = dir_ / "out";
        fs::remove(output);
        if (c.existed)
            std::ofstream(output) << "old";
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
