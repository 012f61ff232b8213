// Built into every window program. Under the leak sanitizer only: the display libraries (D-Bus, the
// OpenGL driver, the Wayland client library) keep a few allocations to the end on their own, which
// the leak check at exit would report as the program's. They are suppressed by library name, never
// the project's code.
#include "host/window/leak_check.h"

#ifdef EFIS_LEAK_CHECK
extern "C" {

// The runtime learns the bounds of a thread's dynamic TLS blocks by reading a header before each
// one that the C library no longer writes. The driver's code generator (libLLVM) takes such a
// block on the main thread; where the heap puts it 16 bytes past a page boundary, the header read
// is the allocator's own chunk header, and the leak check scans a made-up range and dies ("Tracer
// caught signal 11"). Untracked, the blocks are heap blocks like any other, reached through the
// thread's TLS vector, so the check still sees what they point to.
const char *__asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n"
           "leak:libwayland-client.so\n";
}

// The OpenGL driver is unloaded when the display closes, before the check at exit, whose report
// could then name no library for its frames. Kept loaded, they carry the driver's name.
int dlclose(void *)
{
    return 0;
}

} // extern "C"
#endif
