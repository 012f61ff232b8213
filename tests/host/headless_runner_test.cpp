// The headless runner as a user runs it: a script read as it plays, long lines refused with short
// messages, and a settings save past the account's file-size limit that is a FILE ERROR rather
// than the end of the program.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/headless/script.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr size_t kMiB = size_t(1) << 20;
constexpr auto kDeadline = std::chrono::seconds(120);   // CI machines are loaded

std::string read_text(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Waits for `ready` until the deadline; true when it came.
template <class Ready>
bool wait_for(Ready ready)
{
    for (const auto end = Clock::now() + kDeadline; Clock::now() < end;) {
        if (ready())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return ready();
}

// How a run of the runner ended, and the most memory it held at once.
struct Ended {
    int status = -1;   // as waitpid gives it
    long max_rss_kib = 0;
};

// Runs efis-headless in a scratch folder of its own, as a child of the test.
class HeadlessRunner : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() / ("runner_test_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // A runner that stops reading would otherwise end the test with the pipe's signal.
        old_sigpipe_ = std::signal(SIGPIPE, SIG_IGN);
    }
    void TearDown() override
    {
        std::signal(SIGPIPE, old_sigpipe_);
        fs::remove_all(dir_);
    }

    // Starts the runner on `args` in the scratch folder, standard input from `input` (or nothing),
    // standard output into `output` (or out.txt) and standard error into err.txt. With
    // `file_limit`, the account's file-size limit is that many bytes and the signal for a write
    // past it is at its default, so that only the runner's own handling keeps it alive.
    pid_t start(const std::vector<std::string> &args, int input = -1, rlim_t file_limit = RLIM_INFINITY,
                int output = -1)
    {
        std::vector<std::string> command = {EFIS_HEADLESS_PATH};
        command.insert(command.end(), args.begin(), args.end());
        std::vector<char *> argv;
        for (std::string &a : command)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A golden is compared, never rewritten, whatever the test's environment asks.
        std::vector<char *> env;
        for (char **e = environ; *e; e++)
            if (!std::string_view(*e).starts_with("EFIS_UPDATE_GOLDEN="))
                env.push_back(*e);
        env.push_back(nullptr);
        const std::string out = (dir_ / "out.txt").string(), err = (dir_ / "err.txt").string();
        const pid_t pid = fork();
        if (pid == 0) {
            const int null_input = input < 0 ? open("/dev/null", O_RDONLY) : input;
            const int out_fd = output < 0 ? open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : output;
            const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const rlimit limit = {file_limit, file_limit};
            if (chdir(dir_.c_str()) != 0 || null_input < 0 || out_fd < 0 || err_fd < 0 ||
                dup2(null_input, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0 ||
                dup2(err_fd, STDERR_FILENO) < 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0 ||
                std::signal(SIGXFSZ, SIG_DFL) == SIG_ERR)
                _exit(127);
            execve(argv[0], argv.data(), env.data());
            _exit(127);
        }
        return pid;
    }

    // Waits for the runner to end; one that does not end by the deadline is killed.
    static Ended finish(pid_t pid)
    {
        Ended ended;
        if (pid < 0) {
            ADD_FAILURE() << "the runner could not be started: " << std::strerror(errno);
            return ended;
        }
        rusage usage{};
        const bool done = wait_for([&] { return wait4(pid, &ended.status, WNOHANG, &usage) == pid; });
        if (!done) {
            kill(pid, SIGKILL);
            wait4(pid, &ended.status, 0, &usage);
            ADD_FAILURE() << "the runner did not end";
        }
        ended.max_rss_kib = usage.ru_maxrss;
        return ended;
    }

    static bool ended_with(const Ended &e, int code) { return WIFEXITED(e.status) && WEXITSTATUS(e.status) == code; }
    std::string how(const Ended &e) const
    {
        return (WIFSIGNALED(e.status) ? "killed by signal " + std::to_string(WTERMSIG(e.status))
                                      : "status " + std::to_string(WEXITSTATUS(e.status))) +
               ": " + err();
    }

    std::string out() const { return read_text(dir_ / "out.txt"); }
    std::string err() const { return read_text(dir_ / "err.txt"); }

    fs::path dir_;
    void (*old_sigpipe_)(int) = SIG_DFL;
};

bool write_all(int fd, const std::string &bytes)
{
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// The sanitizers keep freed memory aside for a while, so a peak measured under them tells little.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPeakTellsMemoryHeld = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kPeakTellsMemoryHeld = false;
#else
constexpr bool kPeakTellsMemoryHeld = true;
#endif
#else
constexpr bool kPeakTellsMemoryHeld = true;
#endif

// A script from a pipe, on standard input or as a named FIFO, is played as it comes: its first
// command has its effect before the rest is written, and a script of 128 MiB of comments holds no
// more memory than a script of two lines.
TEST_F(HeadlessRunner, AScriptIsPlayedAsItIsReadAndNotHeldWhole)
{
    std::ofstream(dir_ / "small.run") << "shot first.png\nshot second.png\n";
    const Ended small = finish(start({"small.run"}));
    ASSERT_TRUE(ended_with(small, 0)) << how(small);

    std::string comments;
    while (comments.size() < 4 * kMiB)
        comments += "# a comment line, as long as most of them are, and no more than that\n";
    const int kCommentBlocks = kPeakTellsMemoryHeld ? 32 : 1;   // a long script is only slow where it tells nothing

    for (const bool named : {false, true}) {
        SCOPED_TRACE(named ? "a FIFO named as the script" : "standard input");
        fs::remove(dir_ / "first.png");
        fs::remove(dir_ / "second.png");
        int to_runner = -1;
        pid_t pid = -1;
        if (named) {
            ASSERT_EQ(mkfifo((dir_ / "script.run").c_str(), 0600), 0);
            pid = start({"script.run"});
            // Its writing end opens once the runner has opened the other.
            ASSERT_TRUE(wait_for([&] {
                to_runner = open((dir_ / "script.run").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                return to_runner >= 0;
            }));
            ASSERT_EQ(fcntl(to_runner, F_SETFL, 0), 0);
        } else {
            int pipe_ends[2];
            ASSERT_EQ(pipe2(pipe_ends, O_CLOEXEC), 0);
            pid = start({}, pipe_ends[0]);
            close(pipe_ends[0]);
            to_runner = pipe_ends[1];
        }
        ASSERT_TRUE(write_all(to_runner, "shot first.png\n"));
        EXPECT_TRUE(wait_for([&] { return fs::exists(dir_ / "first.png"); })) << "the first line waited for the rest";
        for (int i = 0; i < kCommentBlocks; i++)
            ASSERT_TRUE(write_all(to_runner, comments));
        ASSERT_TRUE(write_all(to_runner, "shot second.png\n"));
        close(to_runner);
        const Ended ended = finish(pid);
        EXPECT_TRUE(ended_with(ended, 0)) << how(ended);
        EXPECT_TRUE(fs::exists(dir_ / "second.png"));
        if (kPeakTellsMemoryHeld) {
            EXPECT_LT(ended.max_rss_kib, small.max_rss_kib + 16 * 1024)
                << "a script of " << kCommentBlocks * comments.size() / kMiB << " MiB peaked at "
                << ended.max_rss_kib / 1024 << " MiB, one of two lines at " << small.max_rss_kib / 1024 << " MiB";
        }
        fs::remove(dir_ / "script.run");
    }
}

// With standard output a pipe, each print's answer arrives as it is made: a script fed through a
// FIFO shows it while the script is still open.
TEST_F(HeadlessRunner, APrintsAnswerArrivesBeforeTheScriptEnds)
{
    int answers[2];
    ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(answers[0], F_SETFL, O_NONBLOCK), 0);
    ASSERT_EQ(mkfifo((dir_ / "script.run").c_str(), 0600), 0);
    const pid_t pid = start({"script.run"}, -1, RLIM_INFINITY, answers[1]);
    close(answers[1]);
    int to_runner = -1;
    ASSERT_TRUE(wait_for([&] {
        to_runner = open((dir_ / "script.run").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        return to_runner >= 0;
    }));
    ASSERT_EQ(fcntl(to_runner, F_SETFL, 0), 0);
    std::string got;
    const auto read_answers = [&] {
        char block[4096];
        for (ssize_t n; (n = read(answers[0], block, sizeof block)) > 0;)
            got.append(block, size_t(n));
    };
    ASSERT_TRUE(write_all(to_runner, "print Shape1\n"));
    EXPECT_TRUE(wait_for([&] {
        read_answers();
        return got == "Shape1 maroon\n";
    })) << "the answer waited for the script's end: '" << got << "'";
    ASSERT_TRUE(write_all(to_runner, "print Memo1.lines\n"));
    close(to_runner);
    const Ended ended = finish(pid);
    EXPECT_TRUE(ended_with(ended, 0)) << how(ended);
    ASSERT_EQ(fcntl(answers[0], F_SETFL, 0), 0);
    read_answers();
    close(answers[0]);
    EXPECT_EQ(got, "Shape1 maroon\nMemo1.lines 0\n");
}

// Under a file-size limit smaller than the settings record, a SAVE from MISCELLANEOUS SETUP shows
// FILE ERROR: the runner goes on to the end of its script and writes what it printed, the old
// settings file is whole and the card holds no temporary copy.
TEST_F(HeadlessRunner, ASettingsSaveOverTheFileSizeLimitIsAFileError)
{
    fs::create_directories(dir_ / "SDCARD");
    const std::string old_settings(1288, '\x55');
    std::ofstream(dir_ / "SDCARD/SETTINGS.VQ", std::ios::binary) << old_settings;
    std::ofstream(dir_ / "save.run") << "key 1 1 1\npower-on\n"
                                        "poke g_current_screen menu_misc_setup\npoke g_menu_pos 3\n"
                                        "key 6\npass 2\nprint g_current_screen\n";
    const Ended ended = finish(start({"--card", ".", "save.run"}, -1, 1024));
    EXPECT_TRUE(ended_with(ended, 0)) << how(ended);
    EXPECT_EQ(out(), "g_current_screen scr_msg_file_error\n");
    EXPECT_EQ(read_text(dir_ / "SDCARD/SETTINGS.VQ"), old_settings);
    std::vector<std::string> card;
    for (const auto &entry : fs::directory_iterator(dir_ / "SDCARD"))
        card.push_back(entry.path().filename().string());
    EXPECT_EQ(card, std::vector<std::string>{"SETTINGS.VQ"});
}

// A card folder without SDCARD/ (the card itself given, or a copy named in another letter case)
// is told once at the start, with the folder as given (the working directory by its path) and a
// folder there that differs from SDCARD only in letter case; the script still plays.
TEST_F(HeadlessRunner, ACardFolderWithoutSdcardIsToldOnceAndTheUnitRunsWithoutIt)
{
    struct Case {
        const char *what;
        std::vector<std::string> folders, files;   // made in the scratch folder
        std::vector<std::string> card;             // --card and its folder, or nothing
        std::string notice;                        // "{here}" for the scratch folder's path; "" for none
    };
    const std::string runs = ": the unit runs without its card\n";
    const Case cases[] = {
        {"the card itself given", {"SDCARD"}, {}, {"--card", "SDCARD"}, "no SDCARD folder in SDCARD" + runs},
        {"a copy named in lower case", {"copy/sdcard"}, {}, {"--card", "copy"},
         "no SDCARD folder in copy, only sdcard" + runs},
        {"twins in other cases", {"copy/sdcard", "copy/SdCard"}, {"copy/SDCard"}, {"--card", "copy/"},
         "no SDCARD folder in copy/, only SdCard" + runs},
        {"an SDCARD that is a file", {}, {"SDCARD"}, {}, "no SDCARD folder in {here}" + runs},
        {"the working directory without one", {}, {}, {"--card", "."}, "no SDCARD folder in {here}" + runs},
        {"a card", {"card/SDCARD"}, {}, {"--card", "card"}, ""},
        {"a link named SDCARD to a card", {"card/SDCARD", "other"}, {}, {"--card", "other"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        for (const std::string &folder : c.folders)
            fs::create_directories(dir_ / folder);
        for (const std::string &file : c.files)
            std::ofstream(dir_ / file) << "not a folder";
        if (std::string(c.what).starts_with("a link"))
            fs::create_directory_symlink("../card/SDCARD", dir_ / "other/SDCARD");
        std::ofstream(dir_ / "s.run") << "print Shape1\n";
        std::vector<std::string> args = c.card;
        args.push_back("s.run");
        const Ended ended = finish(start(args));
        EXPECT_TRUE(ended_with(ended, 0)) << how(ended);
        EXPECT_EQ(out(), "Shape1 maroon\n");
        std::string notice = c.notice;
        if (const size_t at = notice.find("{here}"); at != std::string::npos)
            notice.replace(at, 6, fs::canonical(dir_).string());
        EXPECT_EQ(err(), notice.empty() ? "" : "efis-headless: " + notice);
    }
}

// A frame that differs from its golden is written to the working folder, under the golden's file
// name with ".actual.png" for its ".png" (the name alone, wherever the golden lies), replacing a
// file of that name; the golden stays.
TEST_F(HeadlessRunner, AFrameThatDiffersFromItsGoldenIsLeftInTheWorkingFolder)
{
    struct Case {
        const char *golden;
        const char *actual;
    };
    const Case cases[] = {{"flight.png", "flight.actual.png"}, {"FLIGHT.PNG", "FLIGHT.actual.png"},
                          {"flight", "flight.actual.png"}, {"g/flight.png", "flight.actual.png"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.golden);
        fs::remove_all(dir_);
        const fs::path golden_folder = fs::path(std::string("scripts/") + c.golden).parent_path();
        fs::create_directories(dir_ / golden_folder);
        std::ofstream(dir_ / c.actual) << "old";
        // The golden is the frame before power-on, found next to the script.
        std::ofstream(dir_ / "scripts/compare.run")
            << "shot scripts/" << c.golden << "\nkey 1 1 1\npower-on\npass\ncompare " << c.golden << "\n";
        const Ended ended = finish(start({"scripts/compare.run"}));
        EXPECT_TRUE(ended_with(ended, 1)) << how(ended);
        EXPECT_NE(err().find(std::string(" pixels differ from scripts/") + c.golden + " (frame written to " + c.actual + ")\n"),
                  std::string::npos)
            << err();
        EXPECT_TRUE(read_text(dir_ / c.actual).starts_with("\x89PNG\r\n\x1a\n"));
        std::set<std::string> made;
        for (const auto &entry : fs::recursive_directory_iterator(dir_))
            made.insert(fs::relative(entry.path(), dir_).string());
        EXPECT_EQ(made, (std::set<std::string>{c.actual, "err.txt", "out.txt", "scripts", "scripts/compare.run",
                                               std::string("scripts/") + c.golden,
                                               golden_folder.string()}));
    }
}

// A line may be up to a mebibyte long, its LF or CR LF not counted; a longer one is a bad line,
// whatever it holds, and stops the script with its number. A message quotes no more than the
// first 200 bytes of a script's word, however long the line.
TEST(HeadlessScript, ALineOverAMebibyteIsABadLineAndMessagesQuoteOnlyItsStart)
{
    const std::string a200(200, 'a');
    const std::string print_mebibyte = "print Shape1 #" + std::string(kMiB - 14, 'a');   // a line of 1 MiB
    struct Case {
        const char *what;
        std::string script;
        int status;
        std::string message;
        std::string printed = "";
    };
    const Case cases[] = {
        {"a command of a mebibyte", std::string(kMiB, 'a') + "\n", 2, "t.run:1: unknown command '" + a200 + "...'\n"},
        {"a comment one byte over a mebibyte", "pass\n#" + std::string(kMiB, 'a') + "\nprint Shape1\n", 2,
         "t.run:2: line longer than 1048576 bytes: '#" + std::string(199, 'a') + "...'\n"},
        {"a line of a mebibyte ending in CR LF plays", print_mebibyte + "\r\nprint Caption\r\n", 0, "",
         "Shape1 maroon\nCaption Talvex EFIS Generation 1 Simulator\n"},
        {"a CR that ends no line is a byte of it", print_mebibyte + "\rprint Caption\n", 2,
         "t.run:1: line longer than 1048576 bytes: '" + print_mebibyte.substr(0, 200) + "...'\n"},
        {"a line of 10 MB", std::string(10 * kMiB, 'a'), 2,
         "t.run:1: line longer than 1048576 bytes: '" + a200 + "...'\n"},
        {"a bad number", "key " + std::string(300000, '1') + "\n", 2,
         "t.run:1: bad number '" + std::string(200, '1') + "...' (expected a whole number from 1 to 8)\n"},
        {"an expectation", "expect Shape1 " + a200 + "b\n", 1,
         "t.run:1: Shape1 is 'maroon', expected '" + a200 + "...'\n"},
        {"a file name", "shot " + a200 + std::string(kMiB - 6 - 200, 'b') + "\n", 1,
         "t.run:1: cannot write " + a200 + "...: File name too long\n"},
        // A character the cut would split is left out whole.
        {"a name with a two-byte letter at the cut", "print " + std::string(199, 'a') + "\xc3\xa9" + a200 + "\n", 2,
         "t.run:1: unknown name '" + std::string(199, 'a') + "...'\n"},
        {"a name with a three-byte sign two bytes into the cut",
         "print " + std::string(198, 'a') + "\xe2\x82\xac" + a200 + "\n", 2,
         "t.run:1: unknown name '" + std::string(198, 'a') + "...'\n"},
        {"a name with a four-byte sign three bytes into the cut",
         "print " + std::string(197, 'a') + "\xf0\x9f\x9b\xa9" + a200 + "\n", 2,
         "t.run:1: unknown name '" + std::string(197, 'a') + "...'\n"},
    };
    script_install_front_end();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::istringstream in(c.script);
        std::ostringstream out, err;
        EXPECT_EQ(script_run(in, "t.run", out, err), c.status);
        EXPECT_EQ(err.str(), c.message);
        EXPECT_EQ(out.str(), c.printed);
    }
}

} // namespace
