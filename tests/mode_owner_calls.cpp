/*
 * Replaces fchmod and fchown for the test program. Each call first asks the test's globals whether
 * to fail with an errno, then passes through to the next definition found by dlsym, and fchmod
 * finally tells the test's watcher that a mode change went through.
 */
#include "tests/mode_owner_calls.h"

#include <cerrno>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

int g_refuse_mode_and_owner = 0;
int g_mode_and_owner_refusals = 0;
int (*g_mode_or_owner_changing)(int fd, bool owner) = nullptr;
void (*g_mode_changed)(int fd) = nullptr;

namespace {

template <typename Call> Call next_definition(const char *name)
{
    // RTLD_NEXT skips this program's definitions and finds the next one in search order, so the
    // real call is reached.
    return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

// The errno a change of `fd` fails with here, or 0.
int refusal(int fd, bool owner)
{
    if (g_refuse_mode_and_owner) {
        g_mode_and_owner_refusals++;
        // A forced refusal is counted and skips the hook entirely.
        return g_refuse_mode_and_owner;
    }
    return g_mode_or_owner_changing ? g_mode_or_owner_changing(fd, owner) : 0;
}

} // namespace

extern "C" int fchmod(int fd, mode_t mode) noexcept
{
    // Looked up once, on the first call.
    static const auto next = next_definition<int (*)(int, mode_t)>("fchmod");
    if (const int error = refusal(fd, false)) {
        errno = error;
        return -1;
    }
    const int r = next(fd, mode);
    if (g_mode_changed) {
        // errno is saved around the hook, so the caller sees the errno left by the real fchmod.
        const int error = errno;
        g_mode_changed(fd);
        errno = error;
    }
    return r;
}

extern "C" int fchown(int fd, uid_t owner, gid_t group) noexcept
{
    static const auto next = next_definition<int (*)(int, uid_t, gid_t)>("fchown");
    if (const int error = refusal(fd, true)) {
        errno = error;
        return -1;
    }
    return next(fd, owner, group);
}
