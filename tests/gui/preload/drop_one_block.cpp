// Loaded before a window program (LD_PRELOAD) by the sanitizer build's tests: it drops one block
// as it is loaded, a leak of the program's own that its leak check must report.
#include <cstdlib>
#include <cstring>

namespace {

[[gnu::constructor]] void drop_one_block()
{
    void *block = std::malloc(4000);
    std::memset(block, 1, 4000);
    asm volatile("" : : "r"(block) : "memory");   // taken and used: no compiler leaves it out
}

} // namespace
