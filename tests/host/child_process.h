// Card operations run in a child process, as the user nobody when the tests run as root, whom
// the permissions then bind; a program that would end shows as a failed row, never as the end of
// the test program.
#pragma once
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

constexpr uid_t NOBODY = 65534;
constexpr int CANNOT_BECOME_NOBODY = 77;

// How a child ended, and what it found wrong (empty: nothing).
struct ChildEnd {
    int status;   // exit status, or 128 + signal
    std::string wrong;
};

// Runs `body` in a child process (as nobody when the tests run as root and `as_user`); body
// returns what it found wrong, empty when nothing. An exception that leaves it ends the child as
// it would end the program, never in the test framework's hands.
inline ChildEnd in_child(bool as_user, const std::function<std::string()> &body)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {-1, "no pipe"};
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(pipe_fds[0]);
        if (as_user && geteuid() == 0 &&
            (setgroups(0, nullptr) != 0 || setresgid(NOBODY, NOBODY, NOBODY) != 0 ||
             setresuid(NOBODY, NOBODY, NOBODY) != 0))
            _exit(CANNOT_BECOME_NOBODY);
        const std::string wrong = [&]() noexcept { return body(); }();
        const ssize_t n = write(pipe_fds[1], wrong.data(), wrong.size());
        _exit(n == ssize_t(wrong.size()) && wrong.empty() ? 0 : 1);
    }
    close(pipe_fds[1]);
    std::string wrong;
    char buf[256];
    ssize_t n;
    while ((n = read(pipe_fds[0], buf, sizeof buf)) > 0)
        wrong.append(buf, size_t(n));
    close(pipe_fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), wrong};
}

// Whether nobody could open `path` for reading at this moment: a descriptor opened then would
// read all that is written into the file later.
inline bool opened_by_nobody(const std::string &path)
{
    return in_child(true, [&]() -> std::string {
               const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
               if (fd < 0)
                   return "refused";
               close(fd);
               return "";
           }).status == 0;
}
