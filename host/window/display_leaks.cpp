// Built into every window program. Under AddressSanitizer only: the display libraries (D-Bus, the
// OpenGL driver) keep a few allocations to the end on their own, which the leak check at exit
// would report as the program's. They are suppressed by library name, never the project's code.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EFIS_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define EFIS_ASAN 1
#endif

#ifdef EFIS_ASAN
extern "C" {

const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n"
           "leak:_dri.so\n"
           "leak:libgallium\n"
           "leak:libGLX_mesa.so\n"
           "leak:libEGL_mesa.so\n";
}

// The OpenGL driver is unloaded when the display closes, before the check at exit, whose report
// could then name no library for its frames. Kept loaded, they carry the driver's name.
int dlclose(void *)
{
    return 0;
}

} // extern "C"
#endif
