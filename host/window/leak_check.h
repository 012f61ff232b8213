// Whether this program carries the leak sanitizer (AddressSanitizer brings it along): the window
// programs then leave the display libraries' own leaks out of its report and run its check once
// the toolkit is gone.
#pragma once
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define EFIS_LEAK_CHECK 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EFIS_LEAK_CHECK 1
#endif

#ifdef EFIS_LEAK_CHECK
#include <cstdio>

#include <sanitizer/lsan_interface.h>
#endif

// The leak sanitizer's check, where the program carries it; it ends the program at once with the
// sanitizer's status where something leaked, so what the program printed goes out first. main
// runs it once everything else has returned: the check counts a pointer left in a live frame as
// a reference, and main's own frame holds none.
inline void leak_check_now()
{
#ifdef EFIS_LEAK_CHECK
    std::fflush(stdout);
    __lsan_do_leak_check();
#endif
}
