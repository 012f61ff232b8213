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
