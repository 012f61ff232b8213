// The card layer on failures of the system itself, which its test switch stands in front of: a
// file the user may not open, a name that is a loop of links, a card folder the user may not list,
// a listing that the system breaks off part-way and a stream the system cannot make over a file
// just made. Each is a failure the unit shows (FILE ERROR, no list, the card as it was), never
// "no file" and never the end of the program. The
// rows run in a child process, so that a program that would end shows as a failed row; when the
// tests run as root the child becomes the user nobody, whom the permissions bind. A group the user
// may not give a saved file is no failure. And the card folder held for one program: a second
// holder is refused with the folder's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "display/screen.h"
#include "host/core/card.h"
#include "menus/menu_framework.h"
#include "menus/misc_setup.h"
#include "nav/navdb.h"
#include "nav/route_screens.h"
#include "nav/routes.h"
#include "nav/waypoint_screens.h"
#include "nav/waypoints.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "tests/host/card_saves.h"
#include "tests/host/child_process.h"
#include "unitdata/hal.h"
#include "unitdata/settings.h"
#include "unitdata/unit_state.h"

namespace {

namespace fs = std::filesystem;

// The system's listing, broken off for tests: while `s_readdir_gives` is not negative, each
// listing gives that many entries ("." and ".." among them) and then fails with EIO.
int s_readdir_gives = -1;
DIR *s_listing;       // the listing being counted
int s_listing_seen;   // entries it has given

// True, with errno EIO, when this entry of `dir` is where the listing breaks off.
bool listing_breaks_off(DIR *dir)
{
    if (s_readdir_gives < 0)
        return false;
    if (dir != s_listing) {
        s_listing = dir;
        s_listing_seen = 0;
    }
    if (s_listing_seen >= s_readdir_gives) {
        errno = EIO;
        return true;
    }
    s_listing_seen++;
    return false;
}

template <typename Fn> Fn next_in_line(const char *name)
{
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The system's stream over a descriptor, refused for tests: while set, every stream for writing
// fails as without memory.
bool s_write_streams_fail;
// Where another program puts a file of its own ("theirs") as such a stream fails; empty: nowhere.
fs::path s_theirs_at;

} // namespace

extern "C" FILE *fdopen(int fd, const char *mode) noexcept
{
    static const auto real = next_in_line<FILE *(*)(int, const char *)>("fdopen");
    if (s_write_streams_fail && std::strpbrk(mode, "wa+")) {
        if (!s_theirs_at.empty()) {
            std::error_code ec;
            std::ofstream(s_theirs_at.string() + ".own") << "theirs";
            fs::rename(s_theirs_at.string() + ".own", s_theirs_at, ec);
        }
        errno = ENOMEM;
        return nullptr;
    }
    return real(fd, mode);
}

// The test program's own readdir comes before the C library's, for the folder walk of the card
// layer too; it hands every call on unless a listing is to break off.
extern "C" struct dirent *readdir(DIR *dir)
{
    static const auto real = next_in_line<struct dirent *(*)(DIR *)>("readdir");
    return listing_breaks_off(dir) ? nullptr : real(dir);
}

extern "C" struct dirent64 *readdir64(DIR *dir)
{
    static const auto real = next_in_line<struct dirent64 *(*)(DIR *)>("readdir64");
    return listing_breaks_off(dir) ? nullptr : real(dir);
}

extern "C" int closedir(DIR *dir)
{
    static const auto real = next_in_line<int (*)(DIR *)>("closedir");
    if (dir == s_listing)
        s_listing = nullptr;
    return real(dir);
}

namespace {

void collect(const char *name, void *ctx)
{
    static_cast<std::vector<std::string> *>(ctx)->push_back(name);
}

// Whether the card opens `path` in `mode`; the stream is closed again.
bool opens(const char *path, const char *mode)
{
    FILE *f = card_open(path, mode);
    if (f)
        std::fclose(f);
    return f != nullptr;
}

class CardSystemFailuresTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        g_route_edit_mode = 0;
        put_file("WAYPOINT.EWD", records({"W0", "W1", "W2"}));
        put_file("A.ERT", records({"R0"}));
        put_file("B.ERT", {});
        put_file("C.ERT", {});
    }
    void TearDown() override
    {
        s_write_streams_fail = false;
        s_theirs_at.clear();
        fs::permissions(dir_, fs::perms::owner_all);
        nav_user_close();
        nav_route_close();
        ScratchCardTest::TearDown();
    }
    // The card folder the user's own, as a user's card is; the tests are run as root or as the
    // folder's owner.
    void give_card_to_the_user()
    {
        if (geteuid() == 0) {
            ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
        }
    }

    // What the unit shows for a waypoint NEW, a list of the card's routes and a listing of the
    // card folder, where each must fail; empty when each did.
    static std::string everything_fails()
    {
        std::string wrong;
        open(menu_waypoint_setup, WPT_MODE_NEW);
        press(KEY_PUSH);
        press(KEY_SOFT3);
        if (g_current_screen != scr_msg_file_error)
            wrong += "a waypoint NEW did not show FILE ERROR; ";
        open(menu_route_setup, ROUTE_MODE_VIEW);
        press(KEY_PUSH);
        if (g_current_screen != scr_msg_no_routes)
            wrong += "the route list did not say there are none; ";
        std::vector<std::string> names;
        if (hal_card_list("SDCARD\\", "", collect, &names) != -1)
            wrong += "the card folder listed " + std::to_string(names.size()) + " names; ";
        return wrong;
    }
};

// A waypoint file the card could not open is not "no file": a NEW over it would make a file of
// the new record alone.
TEST_F(CardSystemFailuresTest, AWaypointFileTheSystemCannotOpenIsAFileErrorNotNoFile)
{
    struct Case {
        const char *what;
        bool as_user;
        void (*lay)(const fs::path &dir);
    };
    const Case cases[] = {
        {"a name that is a loop of links", false,
         [](const fs::path &dir) {
             fs::remove(dir / "WAYPOINT.EWD");
             fs::create_symlink("WAYPOINT.EWD", dir / "WAYPOINT.EWD");
         }},
        {"a file the user may not read", true,
         [](const fs::path &dir) { fs::permissions(dir / "WAYPOINT.EWD", fs::perms::none); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        give_card_to_the_user();
        c.lay(dir_);
        const auto before = names();
        const auto type = fs::symlink_status(dir_ / "WAYPOINT.EWD").type();
        const ChildEnd end = in_child(c.as_user, [] {
            open(menu_waypoint_setup, WPT_MODE_NEW);
            press(KEY_PUSH);
            press(KEY_SOFT3);
            return g_current_screen == scr_msg_file_error ? std::string() : std::string("no FILE ERROR");
        });
        if (end.status == CANNOT_BECOME_NOBODY)
            GTEST_SKIP() << "the tests run as root, and root cannot become nobody here";
        EXPECT_EQ(end.status, 0) << end.wrong;
        EXPECT_EQ(end.wrong, "");
        EXPECT_EQ(names(), before);
        EXPECT_EQ(fs::symlink_status(dir_ / "WAYPOINT.EWD").type(), type);
        if (type == fs::file_type::regular) {
            fs::permissions(dir_ / "WAYPOINT.EWD", fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(file("WAYPOINT.EWD"), records({"W0", "W1", "W2"}));
        }
        fs::remove(dir_ / "WAYPOINT.EWD");
        put_file("WAYPOINT.EWD", records({"W0", "W1", "W2"}));
    }
}

// A card folder that cannot be listed, from its start or part-way, is a failure of every
// operation that needs its names; the program goes on.
TEST_F(CardSystemFailuresTest, AFolderTheSystemCannotListIsAFailureNotTheEndOfTheProgram)
{
    struct Case {
        const char *what;
        bool as_user;
        void (*lay)(const fs::path &dir);
        int readdir_gives;
    };
    const Case cases[] = {
        // "." and ".." and at least one name, then the error at the step to the next entry.
        {"a listing that breaks off part-way", false, [](const fs::path &) {}, 3},
        {"a folder the user may write and enter but not read", true,
         [](const fs::path &dir) { fs::permissions(dir, fs::perms::owner_write | fs::perms::owner_exec); }, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        give_card_to_the_user();
        c.lay(dir_);
        const int gives = c.readdir_gives;
        const ChildEnd end = in_child(c.as_user, [gives] {
            s_readdir_gives = gives;
            return everything_fails();
        });
        if (end.status == CANNOT_BECOME_NOBODY)
            GTEST_SKIP() << "the tests run as root, and root cannot become nobody here";
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(end.status, 0) << end.wrong;
        EXPECT_EQ(end.wrong, "");
        EXPECT_EQ(names(), (std::vector<std::string>{"A.ERT", "B.ERT", "C.ERT", "WAYPOINT.EWD"}));
        EXPECT_EQ(file("WAYPOINT.EWD"), records({"W0", "W1", "W2"}));
    }
}

// A file the card's open made but cannot hand on as a stream (the system cannot make one) is
// removed again: a save shows FILE ERROR with no copy left beside its file, and a file opened for
// writing where there was none is not there. A file that was there stays, and so does a file of
// another program's own put at the name before the removal: the card removes only what it made.
TEST_F(CardSystemFailuresTest, AFileTheCardMadeButCannotStreamIsRemovedAgain)
{
    struct Case {
        const char *what;
        bool (*run)();   // true when it says DONE, or opens
        const char *theirs = nullptr;   // where another program's file is put as the stream fails
    };
    std::vector<Case> cases = {
        {"a new file opened for writing", [] { return opens("SDCARD\\NEW.EWD", "wb"); }},
        {"a file there opened to append", [] { return opens("SDCARD\\A.ERT", "ab"); }},
        {"a new file opened for writing, another program's put at its name",
         [] { return opens("SDCARD\\NEW.EWD", "wb"); }, "NEW.EWD"},
        {"a settings save, another program's file put at its copy's name", kSaves[0].run, "SETTINGS.TMP"},
    };
    for (const Save &s : kSaves)
        cases.push_back({s.what, s.run});
    put_file("SETTINGS.VQ", std::vector<char>(SETTINGS_SIZE, 0x55));
    put_file("TRIP.ERT", records({"R0", "R1"}));
    const auto before = names();
    std::vector<std::vector<char>> old_files;
    for (const auto &name : before)
        old_files.push_back(file(name));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        for (size_t i = 0; i < before.size(); i++)
            put_file(before[i], old_files[i]);
        s_write_streams_fail = true;
        s_theirs_at = c.theirs ? dir_ / c.theirs : fs::path();
        EXPECT_FALSE(c.run()) << "FILE ERROR";
        s_write_streams_fail = false;
        s_theirs_at.clear();
        auto expected = before;
        if (c.theirs) {
            expected.push_back(c.theirs);
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(file(c.theirs), (std::vector<char>{'t', 'h', 'e', 'i', 'r', 's'})) << "the other program's file";
        }
        EXPECT_EQ(names(), expected) << "nothing made left behind";
        for (size_t i = 0; i < before.size(); i++)
            EXPECT_EQ(file(before[i]), old_files[i]) << before[i];
    }
}

// A user's SAVE over a settings file of a group the user is not in: the new file cannot be given
// that group, and that is no failure. The file is replaced, keeps its mode and is the user's, in
// the user's own group.
TEST_F(CardSystemFailuresTest, AUsersSaveOverAFileOfAGroupNotTheirsReplacesIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give the user a file of a group not theirs";
    give_card_to_the_user();
    const fs::path settings = dir_ / "SETTINGS.VQ";
    const std::vector<char> old(SETTINGS_SIZE, 0x55);
    put_file("SETTINGS.VQ", old);
    ASSERT_EQ(chown(settings.c_str(), NOBODY, 0), 0);
    ASSERT_EQ(chmod(settings.c_str(), 0640), 0);
    const ChildEnd end = in_child(true, [] {
        open(menu_misc_setup, 3);   // SAVE
        press(KEY_PUSH);
        return g_current_screen == scr_msg_done ? std::string() : std::string("the SAVE did not show DONE");
    });
    if (end.status == CANNOT_BECOME_NOBODY)
        GTEST_SKIP() << "the tests run as root, and root cannot become nobody here";
    EXPECT_EQ(end.status, 0) << end.wrong;
    EXPECT_EQ(end.wrong, "");
    struct stat st {};
    ASSERT_EQ(stat(settings.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << std::oct << (st.st_mode & 07777);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, NOBODY);
    EXPECT_EQ(file("SETTINGS.VQ").size(), size_t(SETTINGS_SIZE));
    EXPECT_NE(file("SETTINGS.VQ"), old);
    EXPECT_EQ(names(), (std::vector<std::string>{"A.ERT", "B.ERT", "C.ERT", "SETTINGS.VQ", "WAYPOINT.EWD"}));
}

// One program a card: a folder held by another (here another descriptor, as another program's
// would be), directly or through its SDCARD/ reached by a link, is refused with its name.
TEST(CardHold, AFolderHeldElsewhereIsRefusedWithItsNameAndFreeOnceLetGo)
{
    char tmpl[] = "/tmp/card-hold-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path top = tmpl;
    fs::create_directories(top / "a" / "SDCARD");
    fs::create_directories(top / "b");
    fs::create_symlink(top / "a" / "SDCARD", top / "b" / "SDCARD");

    struct Case {
        const char *held;     // the folder another program holds
        const char *folder;   // the one asked for
        const char *message;
    };
    const Case cases[] = {
        {"a", "a", "card folder {top}/a is in use by another program"},
        {"a/SDCARD", "b", "card folder {top}/b/SDCARD is in use by another program"},
        {"b", "a", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.held) + " held, " + c.folder + " asked for");
        const int other = open((top / c.held).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(other, 0);
        ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
        std::string failure;
        const bool held = card_hold((top / c.folder).string(), failure);
        if (c.message) {
            EXPECT_FALSE(held);
            std::string expected = c.message;
            expected.replace(expected.find("{top}"), 5, top.string());
            EXPECT_EQ(failure, expected);
        } else {
            EXPECT_TRUE(held) << failure;
        }
        card_release();
        close(other);
        EXPECT_TRUE(card_hold((top / c.folder).string(), failure)) << "free once the other has let go: " << failure;
        card_release();
    }

    std::string failure;
    EXPECT_FALSE(card_hold((top / "missing").string(), failure));
    EXPECT_EQ(failure, "cannot hold card folder " + (top / "missing").string() + ": No such file or directory");
    fs::remove_all(top);
}

} // namespace
