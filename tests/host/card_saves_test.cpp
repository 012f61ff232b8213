// The card's saves on a card that others may write and over files of other users: a link at a
// temporary copy's name is never written through, nor a link put in the copy's place once it is
// made, and the original never becomes a link; a copy swapped for another file the moment before
// its rename is no DONE, even where the other file takes the copy's inode number; the new file
// keeps the old one's owner, group, mode and extended attributes (its access control list among
// them), on a file system without them too, and a user who may not set the old group still saves;
// on a file system that fixes modes and owners a save is done with the modes it gives, and a mode
// change that fails otherwise is a FILE ERROR. A file made anew where one stands leaves the old
// one's other names their bytes, is private from its create and is no other program's file put in
// its place. No save leaves a descriptor open.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "host/core/card.h"
#include "menus/recording_setup.h"
#include "nav/navdb.h"
#include "nav/routes.h"
#include "tests/acl_bytes.h"
#include "tests/firmware/card_fixture.h"
#include "tests/firmware/menu_fixture.h"
#include "tests/host/card_saves.h"
#include "tests/host/child_process.h"
#include "tests/mode_owner_calls.h"
#include "unitdata/unit_state.h"

namespace {

// What another program does to a file about to be renamed, the moment before the rename: once
// set, at the next rename, which it is handed the file's name for.
std::function<void(const std::filesystem::path &)> s_before_rename;

} // namespace

// The test program's own rename comes before the C library's, for the card layer too.
extern "C" int rename(const char *from, const char *to) noexcept
{
    static const auto real = reinterpret_cast<int (*)(const char *, const char *)>(dlsym(RTLD_NEXT, "rename"));
    if (s_before_rename) {
        const auto other = std::move(s_before_rename);
        s_before_rename = nullptr;
        other(from);
    }
    return real(from, to);
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;
using Names = std::vector<std::string>;

const Bytes kPrivate = {'r', 'o', 'o', 't', 's'};

// `copy`: no link but a file of the other program's own, holding the target's bytes.
enum class Link { symbolic, dangling, hard, copy };

// What another program puts at a copy's name, a link to `target` of the kind `link`. Once the
// stale copy is removed, the next one; once a copy is made, each. Empty: nothing is put there.
fs::path s_plant_target, s_swap_target;
Link s_plant_link = Link::symbolic, s_swap_link = Link::symbolic;
// Where that program first moves each copy made, which keeps its one name there; empty: nowhere.
fs::path s_swap_aside;

void put_link(const fs::path &target, const fs::path &at, Link link = Link::symbolic)
{
    const fs::path made = at.string() + ".link";
    if (link == Link::copy)
        fs::copy_file(target, made);
    else if (link == Link::hard)
        fs::create_hard_link(target, made);
    else
        fs::create_symlink(target, made);
    fs::rename(made, at);
}

// Another program that removes the file at `at` and makes its own there, a link to `target` or
// (Link::copy) a file holding "theirs", the user nobody's where the tests run as root. Where the
// file system gives a freed inode number to the next file made (ext4 does), it makes files until
// one has the removed file's number, a few hundred at most, and puts that one there: a file the
// card no longer holds open then passes for it by device and inode.
void make_in_its_place(const fs::path &at, const fs::path &target, Link link)
{
    struct stat removed {};
    ASSERT_EQ(lstat(at.c_str(), &removed), 0);
    fs::remove(at);
    std::vector<fs::path> made;
    for (int attempt = 0; attempt < 300; attempt++) {
        made.push_back(at.string() + "." + std::to_string(attempt));
        if (link == Link::copy) {
            std::ofstream(made.back()) << "theirs";
            fs::permissions(made.back(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                             fs::perms::others_read);
            if (geteuid() == 0) {
                ASSERT_EQ(chown(made.back().c_str(), NOBODY, NOBODY), 0);
            }
        } else {
            fs::create_symlink(target, made.back());
        }
        struct stat st {};
        ASSERT_EQ(lstat(made.back().c_str(), &st), 0);
        if (st.st_ino == removed.st_ino)
            break;
    }
    fs::rename(made.back(), at);
    made.pop_back();
    for (const fs::path &other : made)
        fs::remove(other);
}

// The card's remove, after which another program is quicker than the unit's create.
int remove_then_plant(const char *unit_path)
{
    const int r = card_remove(unit_path);
    if (!s_plant_target.empty()) {
        put_link(s_plant_target, card_host_path(unit_path), s_plant_link);
        s_plant_target.clear();
    }
    return r;
}

// The permission bits of the last copy the card's open made, as they were when it was made.
mode_t s_copy_mode = 0;

FILE *open_noting_copy_mode(const char *unit_path, const char *mode)
{
    FILE *f = card_open(unit_path, mode);
    struct stat st {};
    if (f && std::strchr(mode, 'x') && fstat(fileno(f), &st) == 0)
        s_copy_mode = st.st_mode & 07777;
    return f;
}

// The card's open, after which another program puts a link in place of each copy it makes.
FILE *open_then_swap_copy(const char *unit_path, const char *mode)
{
    FILE *f = card_open(unit_path, mode);
    if (f && std::strchr(mode, 'w') && !s_swap_target.empty()) {
        const std::string copy = card_host_path(unit_path);
        if (!s_swap_aside.empty())
            fs::rename(copy, s_swap_aside);
        put_link(s_swap_target, copy, s_swap_link);
    }
    return f;
}

class CardSavesTest : public ScratchCardTest<MenuTest> {
protected:
    void SetUp() override
    {
        ScratchCardTest::SetUp();
        g_sd_card_mounted = 1;
        outside_ = dir_.string() + ".outside";
        fs::remove_all(outside_);
        fs::create_directories(outside_);
    }
    void TearDown() override
    {
        s_plant_target.clear();
        s_swap_target.clear();
        s_swap_aside.clear();
        s_before_rename = nullptr;
        g_refuse_mode_and_owner = 0;
        g_card_file_made = nullptr;
        nav_user_close();
        nav_route_close();
        fs::remove_all(outside_);
        ScratchCardTest::TearDown();
    }

    // The card before a save: one version of each file the unit rewrites.
    void lay_card()
    {
        clear();
        put_file("SETTINGS.VQ", Bytes(SETTINGS_SIZE, 0x55));
        put_file("WAYPOINT.EWD", records({"W0", "W1"}));
        put_file("TRIP.ERT", records({"R0", "R1"}));
    }
    // A file of root's outside the card, which no save may change.
    fs::path private_file()
    {
        const fs::path target = outside_ / "private";
        std::ofstream(target, std::ios::binary).write(kPrivate.data(), std::streamsize(kPrivate.size()));
        fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
        return target;
    }
    Bytes outside(const fs::path &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path outside_;
    const Names files_ = {"SETTINGS.VQ", "TRIP.ERT", "WAYPOINT.EWD"};
};

// A link left at the copy's name is taken for a copy a power cut left behind: removed, not
// followed. The save then makes its copy new and says DONE; the link's target, or the file a
// dangling link names, is as it was. A link that another program puts there between the removal
// and the create, a hard one too, fails the create (the copy is made new, never opened through
// a name already taken): FILE ERROR, the old file kept, and the next save removes that link.
TEST_F(CardSavesTest, ALinkAtATemporaryNameIsNeverWrittenThrough)
{
    struct Case {
        const char *what;
        Link link;
        bool after_removal;   // put there once the unit has removed the stale copy
        bool done;
    };
    const Case cases[] = {
        {"a link to a private file", Link::symbolic, false, true},
        {"a dangling link", Link::dangling, false, true},
        {"a hard link to a private file", Link::hard, false, true},
        {"a link put there once the stale copy is removed", Link::symbolic, true, false},
        {"a hard link put there once the stale copy is removed", Link::hard, true, false},
    };
    g_hal_host.card_remove = remove_then_plant;
    for (const Save &s : kSaves) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(s.what) + ", " + c.what);
            lay_card();
            const Bytes old_file = file(s.file);
            const fs::path target = c.link == Link::dangling ? outside_ / "new" : private_file();
            if (c.after_removal) {
                s_plant_target = target;
                s_plant_link = c.link;
            } else {
                put_link(target, dir_ / s.temp, c.link);
            }

            EXPECT_EQ(s.run(), c.done) << "DONE";
            EXPECT_EQ(fs::symlink_status(dir_ / s.file).type(), fs::file_type::regular);
            if (c.done) {
                EXPECT_EQ(names(), files_) << "the link removed, the copy in its file's place";
                EXPECT_NE(file(s.file), old_file);
            } else {
                EXPECT_EQ(file(s.file), old_file);
                EXPECT_TRUE(s.run()) << "the next save";
                EXPECT_EQ(names(), files_) << "the link removed by the next save";
            }
            if (c.link == Link::dangling) {
                EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the link's target made";
            } else {
                EXPECT_EQ(outside(target), kPrivate);
                EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            }
        }
    }
}

// The card layer's own promise, for any write: a link at the name is not followed (ELOOP), and an
// exclusive create refuses a name taken by one (EEXIST); a read goes through it as before.
TEST_F(CardSavesTest, TheCardOpensNoLinkForWriting)
{
    struct Case {
        const char *mode;
        int error;   // 0: opens
    };
    const Case cases[] = {{"wb", ELOOP}, {"r+b", ELOOP}, {"ab", ELOOP}, {"wbx", EEXIST}, {"rb", 0}};
    const fs::path target = private_file();
    fs::create_symlink(target, dir_ / "LINKED.EWD");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        errno = 0;
        FILE *f = card_open("SDCARD\\LINKED.EWD", c.mode);
        const int error = errno;
        EXPECT_EQ(f != nullptr, c.error == 0);
        EXPECT_EQ(error, c.error) << std::strerror(error);
        if (f) {
            std::fputs("written", f);
            std::fclose(f);
        }
        EXPECT_EQ(outside(target), kPrivate);
    }
}

// Making a file, empty or kept as it is (the flight recording, a new route), never goes through
// a link at its name: the file a link points at is not emptied, and a dangling link's target is
// not made.
TEST_F(CardSavesTest, TheCardMakesNoFileThroughALink)
{
    const fs::path target = private_file(), missing = outside_ / "missing";
    fs::create_symlink(target, dir_ / "LINKED.EWD");
    fs::create_symlink(missing, dir_ / "DANGLING.ERT");
    for (const HalCreate mode : {HAL_CREATE_EMPTY, HAL_CREATE_KEEP}) {
        for (const char *name : {"SDCARD\\LINKED.EWD", "SDCARD\\DANGLING.ERT"}) {
            SCOPED_TRACE(std::string(name) + (mode == HAL_CREATE_EMPTY ? " emptied" : " kept"));
            errno = 0;
            EXPECT_EQ(card_create(name, mode), -1);
            EXPECT_EQ(errno, ELOOP) << std::strerror(errno);
            EXPECT_EQ(outside(target), kPrivate);
            EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
        }
    }
}

// The files the card made (NAME.TMP) and another user could open the moment each was created.
int s_made_seen, s_made_opened;

void open_as_another_user(const std::string &made)
{
    s_made_seen++;
    s_made_opened += opened_by_nobody(made);
}

// A file made anew where a file stands (CREATE REC FILE over an earlier recording, a file opened
// to be written) is a new file under that name with the old one's mode: another name of the old
// file, a hard link that keeps the last recording elsewhere, keeps its bytes. What a power cut
// left under the new file's own copy name, a link among them, is removed, not written through.
// The new file is private from its create: another user who tries to open it then is refused
// (where the tests run as root, as nobody; under the umask 022 a file made 0666 is readable).
TEST_F(CardSavesTest, AFileMadeAnewLeavesTheOldFilesOtherNamesTheirBytes)
{
    const bool root = geteuid() == 0;
    if (root)
        g_card_file_made = open_as_another_user;
    fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    const mode_t was = umask(022);
    struct Case {
        const char *what;
        bool (*make)();   // true when it says DONE
        Bytes made;       // what the name then holds
        bool stale_copy;  // a link to a private file left at the copy's name
    };
    const auto create_recording = [] {
        g_current_screen = menu_data_rec_create_confirm;
        menu_data_rec_create();
        return g_current_screen == scr_msg_done;
    };
    const Case cases[] = {
        {"CREATE REC FILE", create_recording, {}, false},
        {"a file opened to be written",
         [] {
             FILE *f = card_open("SDCARD\\RECORD.DAT", "wb");
             return f && std::fputs("new", f) >= 0 && std::fclose(f) == 0;
         },
         {'n', 'e', 'w'}, false},
        {"CREATE REC FILE with a link left at its copy's name", create_recording, {}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        const fs::path kept = private_file();
        fs::create_hard_link(kept, dir_ / "RECORD.DAT");
        const fs::path stale = outside_ / "stale";
        if (c.stale_copy) {
            std::ofstream(stale, std::ios::binary).write(kPrivate.data(), std::streamsize(kPrivate.size()));
            fs::create_symlink(stale, dir_ / "RECORD.DAT.TMP");
        }
        struct stat before {};
        ASSERT_EQ(stat(kept.c_str(), &before), 0);
        s_made_seen = s_made_opened = 0;

        EXPECT_TRUE(c.make()) << "DONE";
        if (root) {
            EXPECT_EQ(s_made_seen, 1) << "the new file made beside the old one";
            EXPECT_EQ(s_made_opened, 0) << "another user opened the new file as it was made";
        }
        EXPECT_EQ(names(), Names{"RECORD.DAT"});
        EXPECT_EQ(file("RECORD.DAT"), c.made);
        EXPECT_EQ(outside(kept), kPrivate) << "the old file's other name";
        EXPECT_EQ(fs::hard_link_count(kept), 1u);
        struct stat after {};
        ASSERT_EQ(lstat((dir_ / "RECORD.DAT").c_str(), &after), 0);
        EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
        EXPECT_EQ(after.st_mode & 07777, 0600u) << std::oct << "mode " << (after.st_mode & 07777);
        if (c.stale_copy) {
            EXPECT_EQ(outside(stale), kPrivate);
        }
    }
    umask(was);
}

// Another program that may write the card folder and puts a link or a file of its own in place of
// the new file CREATE REC FILE makes beside an old recording (RECORD.DAT.TMP), taking its inode
// number where it can: between its create and its identity, or while the rename is held. The
// recording is FILE ERROR; what the other program put there gets neither the old recording's
// owner and mode nor, until the rename itself moves it there, the recording's name.
TEST_F(CardSavesTest, AFileMadeAnewThatAnotherProgramReplacesIsAFileError)
{
    struct Case {
        const char *what;
        Link link;
        bool at_rename;   // else right after the create
        Names after;
        const char *theirs_at;   // the name the other program's file has in the end
    };
    const Case cases[] = {
        {"a symbolic link swapped in while the rename is held", Link::symbolic, true, {"RECORD.DAT"}, "RECORD.DAT"},
        {"a file swapped in while the rename is held", Link::copy, true, {"RECORD.DAT"}, "RECORD.DAT"},
        {"a file put there between its create and the write", Link::copy, false, {"RECORD.DAT", "RECORD.DAT.TMP"},
         "RECORD.DAT.TMP"},
    };
    static fs::path s_target;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        put_file("RECORD.DAT", {'o', 'l', 'd'});
        const fs::path recording = dir_ / "RECORD.DAT", theirs = dir_ / c.theirs_at;
        fs::permissions(recording, fs::perms::owner_read | fs::perms::owner_write);
        s_target = private_file();
        if (c.at_rename) {
            s_before_rename = [&c](const fs::path &made) { make_in_its_place(made, s_target, c.link); };
        } else {
            g_card_file_made = [](const std::string &made) { make_in_its_place(made, s_target, Link::copy); };
        }

        g_current_screen = menu_data_rec_create_confirm;
        menu_data_rec_create();
        g_card_file_made = nullptr;
        EXPECT_TRUE(g_current_screen == scr_msg_file_error) << "FILE ERROR";
        EXPECT_FALSE(s_before_rename) << "the rename made";
        EXPECT_EQ(names(), c.after);
        if (!c.at_rename) {
            EXPECT_EQ(file("RECORD.DAT"), (Bytes{'o', 'l', 'd'})) << "the old recording";
        }
        if (c.link == Link::symbolic) {
            EXPECT_EQ(fs::symlink_status(theirs).type(), fs::file_type::symlink);
        } else {
            struct stat st {};
            ASSERT_EQ(lstat(theirs.c_str(), &st), 0);
            EXPECT_EQ(file(c.theirs_at), (Bytes{'t', 'h', 'e', 'i', 'r', 's'}));
            EXPECT_EQ(st.st_uid, geteuid() == 0 ? NOBODY : geteuid()) << "the other program's file given away";
            EXPECT_EQ(st.st_mode & 07777, 0644u) << std::oct << "mode " << (st.st_mode & 07777);
        }
        EXPECT_EQ(outside(s_target), kPrivate);
        EXPECT_EQ(fs::status(s_target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    }
}

// Another program that puts a link in place of the copy once it is made, symbolic or hard, or a
// file of its own, takes neither the save's bytes (they go into the file the exclusive create
// made) nor the old file's owner and mode: the save finds no copy of its own to put in place and
// shows FILE ERROR; the old file stays, a file. So too where it first moves the copy aside, which
// keeps its one name there, and puts its own file, or a link to the moved copy, at the copy's name.
TEST_F(CardSavesTest, ALinkPutInPlaceOfAMadeCopyIsNeitherFollowedNorPutInTheFilesPlace)
{
    struct Case {
        const char *what;
        Link link;
        bool aside;   // the copy moved out of the card first; a symbolic link then leads to it
    };
    const Case cases[] = {
        {"a symbolic link", Link::symbolic, false},
        {"a hard link", Link::hard, false},
        {"a file of its own", Link::copy, false},
        {"a file of its own, the copy moved aside", Link::copy, true},
        {"a link to the copy moved aside", Link::symbolic, true},
    };
    g_hal_host.card_open = open_then_swap_copy;
    for (const Save &s : kSaves) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(s.what) + ", " + c.what);
            lay_card();
            const Bytes old_file = file(s.file);
            fs::permissions(dir_ / s.file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
            const fs::path target = private_file();
            s_swap_aside = c.aside ? outside_ / "aside" : fs::path();
            s_swap_target = c.aside && c.link == Link::symbolic ? s_swap_aside : target;
            s_swap_link = c.link;

            EXPECT_FALSE(s.run()) << "FILE ERROR";
            EXPECT_EQ(names(), files_) << "the link in the copy's place removed";
            EXPECT_EQ(fs::symlink_status(dir_ / s.file).type(), fs::file_type::regular);
            EXPECT_EQ(file(s.file), old_file);
            EXPECT_EQ(outside(target), kPrivate);
            EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(fs::hard_link_count(target), 1u);
        }
    }
}

// Another program that swaps the finished copy for its own file or a link the moment before the
// rename puts that under the save's name, as it could at any time once the file is saved; what
// the rename put there is not the copy the save finished, so the save shows FILE ERROR, never
// DONE, and the file a link points at keeps its bytes and mode. So too where it removes the copy
// first and what it makes would take the copy's inode number, if the card let go of the copy, and
// where it moves the copy aside and puts a link to it in its place: the name then holds a link,
// not the copy, however much it leads to it.
TEST_F(CardSavesTest, ACopySwappedJustBeforeItsRenameIsAFileError)
{
    struct Case {
        const char *what;
        void (*swap)(const fs::path &copy, const fs::path &target);
    };
    const Case cases[] = {
        {"a symbolic link", [](const fs::path &copy, const fs::path &target) { put_link(target, copy); }},
        {"a hard link", [](const fs::path &copy, const fs::path &target) { put_link(target, copy, Link::hard); }},
        {"a file of its own",
         [](const fs::path &copy, const fs::path &) {
             std::ofstream(copy.string() + ".own") << "theirs";
             fs::rename(copy.string() + ".own", copy);
         }},
        {"a symbolic link made once the copy is removed",
         [](const fs::path &copy, const fs::path &target) { make_in_its_place(copy, target, Link::symbolic); }},
        {"a file of its own made once the copy is removed",
         [](const fs::path &copy, const fs::path &target) { make_in_its_place(copy, target, Link::copy); }},
        {"a link to the copy, moved out of the card",
         [](const fs::path &copy, const fs::path &target) {
             const fs::path aside = target.parent_path() / "aside";
             fs::rename(copy, aside);
             put_link(aside, copy);
         }},
    };
    for (const Save &s : kSaves) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(s.what) + ", " + c.what);
            lay_card();
            const fs::path target = private_file();
            s_before_rename = [&c, target](const fs::path &copy) { c.swap(copy, target); };

            EXPECT_FALSE(s.run()) << "FILE ERROR";
            EXPECT_FALSE(s_before_rename) << "the copy renamed";
            EXPECT_EQ(names(), files_) << "no copy left";
            EXPECT_EQ(outside(target), kPrivate);
            EXPECT_EQ(fs::status(target).permissions(), fs::perms::owner_read | fs::perms::owner_write);
        }
    }
}

// A save by root over a user's file leaves it the user's: owner, group, mode, and extended
// attributes with the access control list, so that the same people may read it as before.
TEST_F(CardSavesTest, ASaveKeepsTheOwnerModeAndAttributesOfTheFileItReplaces)
{
    const bool root = geteuid() == 0;
    struct Case {
        const char *what;
        bool nobodys;      // owned by nobody (only where the tests run as root)
        std::string acl;   // "" for none
        const char *note;  // a user attribute, nullptr for none
    };
    const Case cases[] = {
        {"nobody's private file", true, "", nullptr},
        {"a private file with an ACL and a note", false, kDaemonMayWrite, "kept"},
        {"nobody's file with an ACL and a note", true, kDaemonMayWrite, "kept"},
    };
    for (const Save &s : kSaves) {
        for (const Case &c : cases) {
            if (c.nobodys && !root)
                continue;
            SCOPED_TRACE(std::string(s.what) + " over " + c.what);
            lay_card();
            const std::string path = (dir_ / s.file).string();
            ASSERT_EQ(chmod(path.c_str(), 0600), 0);
            if (c.nobodys) {
                ASSERT_EQ(chown(path.c_str(), NOBODY, NOBODY), 0);
            }
            if (!c.acl.empty()) {
                ASSERT_EQ(setxattr(path.c_str(), kAccessAcl, c.acl.data(), c.acl.size(), 0), 0) << std::strerror(errno);
            }
            if (c.note) {
                ASSERT_EQ(setxattr(path.c_str(), "user.note", c.note, std::strlen(c.note), 0), 0) << std::strerror(errno);
            }
            struct stat before {};
            ASSERT_EQ(stat(path.c_str(), &before), 0);
            const auto attributes = file_attributes(path);
            const Bytes old_file = file(s.file);

            ASSERT_TRUE(s.run()) << "DONE";
            struct stat after {};
            ASSERT_EQ(stat(path.c_str(), &after), 0);
            EXPECT_NE(after.st_ino, before.st_ino) << "a new file in the old one's place";
            EXPECT_NE(file(s.file), old_file);
            EXPECT_EQ(after.st_uid, before.st_uid);
            EXPECT_EQ(after.st_gid, before.st_gid);
            EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777)
                << std::oct << "mode " << (after.st_mode & 07777) << ", was " << (before.st_mode & 07777);
            EXPECT_EQ(file_attributes(path), attributes);
            EXPECT_EQ(names(), files_);
        }
    }
}

// On a file system without extended attributes (ramfs) a save replaces its file as anywhere
// else: DONE, the new file in the old one's place with its mode.
TEST_F(CardSavesTest, ASaveOnAFileSystemWithoutExtendedAttributesReplacesTheFile)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root mounts a file system";
    for (const Save &s : kSaves) {
        SCOPED_TRACE(s.what);
        const ChildEnd end = in_child(false, [this, &s] {
            // The card folder becomes a ramfs in the child's own view of the mounts, gone with it.
            if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                mount("ramfs", dir_.c_str(), "ramfs", 0, nullptr) != 0)
                return std::string("cannot mount a ramfs: ") + std::strerror(errno);
            lay_card();
            const std::string path = (dir_ / s.file).string();
            const Bytes old_file = file(s.file);
            std::string wrong;
            if (chmod(path.c_str(), 0640) != 0)
                return std::string("no mode set");
            if (!s.run())
                wrong += "no DONE; ";
            struct stat after {};
            if (stat(path.c_str(), &after) != 0 || (after.st_mode & 07777) != 0640)
                wrong += "not the old mode; ";
            if (file(s.file) == old_file)
                wrong += "the file not replaced; ";
            if (names() != files_)
                wrong += "other names on the card; ";
            return wrong;
        });
        if (end.wrong.rfind("cannot mount", 0) == 0)
            GTEST_SKIP() << end.wrong;
        EXPECT_EQ(end.status, 0) << end.wrong;
        EXPECT_EQ(end.wrong, "");
    }
}

// The copy a save writes is private until it takes the old file's place, so that a private
// file's new contents are never readable by others on the way, and the new file then has the old
// one's mode; a file the save makes new has 0666 less the umask, as any new file. The descriptor
// the card held of the copy is closed once it is in place: a session of many saves never runs out.
TEST_F(CardSavesTest, ACopyIsPrivateOnTheWayAndTheSavedFileHasTheModeItShould)
{
    const auto open_descriptors = [] {
        const fs::directory_iterator listing("/proc/self/fd");
        return std::distance(begin(listing), end(listing));
    };
    g_hal_host.card_open = open_noting_copy_mode;
    for (const Save &s : kSaves) {
        SCOPED_TRACE(s.what);
        lay_card();
        const std::string path = (dir_ / s.file).string();
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
        s_copy_mode = 0;
        const auto open_before = open_descriptors();
        ASSERT_TRUE(s.run()) << "DONE";
        EXPECT_EQ(open_descriptors(), open_before) << "descriptors left open";
        EXPECT_EQ(s_copy_mode, 0600u) << std::oct << "the copy was made " << s_copy_mode;
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0644u) << std::oct << "mode " << (after.st_mode & 07777);
    }
    // The settings file made anew, under the umasks people use.
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(077)}) {
        SCOPED_TRACE(std::to_string(mask));
        lay_card();
        fs::remove(dir_ / "SETTINGS.VQ");
        const mode_t was = umask(mask);
        const bool done = kSaves[0].run();
        umask(was);
        ASSERT_TRUE(done) << "DONE";
        struct stat after {};
        ASSERT_EQ(stat((dir_ / "SETTINGS.VQ").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0666 & ~mask) << std::oct << "mode " << (after.st_mode & 07777);
    }
    // And in a folder whose default ACL grants execute bits and the others read (u::rwx,g::r-x,
    // o::r-x), as `touch` makes a file there (-rw-r--r--), the umask having no say.
    lay_card();
    fs::remove(dir_ / "SETTINGS.VQ");
    const std::string acl = acl_bytes({{acl::USER_OBJ, 7, acl::NONE}, {acl::GROUP_OBJ, 5, acl::NONE}, {acl::OTHER, 5, acl::NONE}});
    ASSERT_EQ(setxattr(dir_.c_str(), kDefaultAcl, acl.data(), acl.size(), 0), 0) << std::strerror(errno);
    const mode_t was = umask(077);
    const int touched = ::open((dir_ / "TOUCHED").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    const bool done = kSaves[0].run();
    umask(was);
    ASSERT_GE(touched, 0);
    close(touched);
    ASSERT_EQ(removexattr(dir_.c_str(), kDefaultAcl), 0);
    EXPECT_TRUE(done) << "DONE";
    struct stat made {}, touch {};
    ASSERT_EQ(stat((dir_ / "SETTINGS.VQ").c_str(), &made), 0);
    ASSERT_EQ(stat((dir_ / "TOUCHED").c_str(), &touch), 0);
    EXPECT_EQ(touch.st_mode & 07777, 0644u) << std::oct << "touch made " << (touch.st_mode & 07777);
    EXPECT_EQ(made.st_mode & 07777, touch.st_mode & 07777) << std::oct << "mode " << (made.st_mode & 07777);
    EXPECT_EQ(file_attributes((dir_ / "SETTINGS.VQ").string()), file_attributes((dir_ / "TOUCHED").string()));
}

// A card on a file system that fixes modes and owners by itself (exFAT mounted for everybody
// refuses their change with EPERM, a FUSE driver without chmod or chown with ENOSYS, one without
// them at all with EOPNOTSUPP) takes saves: each is DONE with the bytes it gives where modes can be
// set, over a file there and for a file made anew alike. A mode change that fails for any other
// reason (EIO) is a FILE ERROR, the card as it was: no file is left owner-only in another's place.
TEST_F(CardSavesTest, ASaveTakesAModeOrOwnerTheFileSystemFixesAndFailsWhereAModeChangeFails)
{
    struct Case {
        std::string what;
        const char *file;
        std::function<void()> lay;
        std::function<bool()> run;
    };
    std::vector<Case> cases;
    for (const Save &s : kSaves)
        cases.push_back({s.what, s.file, [this] { lay_card(); }, s.run});
    cases.push_back({"the settings file made anew", "SETTINGS.VQ",
                     [this] {
                         lay_card();
                         fs::remove(dir_ / "SETTINGS.VQ");
                     },
                     kSaves[0].run});
    cases.push_back({"CREATE REC FILE over an old recording", "RECORD.DAT",
                     [this] {
                         clear();
                         put_file("RECORD.DAT", {'o', 'l', 'd'});
                     },
                     [] {
                         g_current_screen = menu_data_rec_create_confirm;
                         menu_data_rec_create();
                         return g_current_screen == scr_msg_done;
                     }});
    struct Refusal {
        int error;
        bool mode_only;   // the mode's change fails (with EIO), the owner's goes through
        bool done;
    };
    const Refusal refusals[] = {
        {EPERM, false, true}, {ENOSYS, false, true}, {EOPNOTSUPP, false, true}, {EIO, true, false}};
    for (const Case &c : cases) {
        c.lay();
        ASSERT_TRUE(c.run()) << c.what << ", where modes can be set";
        const Bytes saved = file(c.file);
        const Names on_card = names();
        for (const Refusal &r : refusals) {
            SCOPED_TRACE(c.what + ", " + std::strerror(r.error) + (r.mode_only ? " of the mode only" : ""));
            c.lay();
            const Bytes laid = file(c.file);
            const Names laid_names = names();
            if (r.mode_only)
                g_mode_or_owner_changing = [](int, bool owner) { return owner ? 0 : EIO; };
            else
                g_refuse_mode_and_owner = r.error;
            const bool done = c.run();
            g_refuse_mode_and_owner = 0;
            g_mode_or_owner_changing = nullptr;
            EXPECT_EQ(done, r.done) << "DONE";
            EXPECT_EQ(file(c.file), r.done ? saved : laid);
            EXPECT_EQ(names(), r.done ? on_card : laid_names);
        }
    }
}

// A user saving over a file of a group the user is not in cannot give the new file that group:
// the save still replaces the file and says DONE, the file the user's own with its old mode.
TEST_F(CardSavesTest, ASaveByAUserOutsideTheFilesGroupReplacesIt)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the user a file of a group the user is not in";
    for (const Save &s : kSaves) {
        SCOPED_TRACE(s.what);
        lay_card();
        ASSERT_EQ(chown(dir_.c_str(), NOBODY, NOBODY), 0);
        const std::string path = (dir_ / s.file).string();
        ASSERT_EQ(chown(path.c_str(), NOBODY, 0), 0);   // nobody's, of the group root
        ASSERT_EQ(chmod(path.c_str(), 0640), 0);
        const Bytes old_file = file(s.file);

        const ChildEnd end = in_child(true, [&s] { return s.run() ? std::string() : std::string("no DONE"); });
        if (end.status == CANNOT_BECOME_NOBODY)
            GTEST_SKIP() << "the tests run as root, and root cannot become nobody here";
        EXPECT_EQ(end.status, 0) << end.wrong;
        EXPECT_EQ(end.wrong, "");
        EXPECT_NE(file(s.file), old_file);
        struct stat after {};
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        EXPECT_EQ(after.st_uid, NOBODY);
        EXPECT_EQ(after.st_gid, NOBODY);
        EXPECT_EQ(after.st_mode & 07777, 0640u) << std::oct << "mode " << (after.st_mode & 07777);
        EXPECT_EQ(names(), files_);
    }
}

} // namespace
