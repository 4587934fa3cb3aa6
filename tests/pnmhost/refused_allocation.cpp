// Preloaded into pnmhost by a test (LD_PRELOAD), so that an allocation of pnmhost's own code is
// refused as a process whose address space is used up refuses it: every malloc of exactly one of
// the sizes REFUSED_ALLOCATION_SIZE lists ("228" or "228,250"), after the first
// REFUSED_ALLOCATION_AFTER of them, answers null with ENOMEM, and operator new throws
// std::bad_alloc for it. Every other allocation goes to the C library's own malloc. Without a
// size, nothing is refused.
#include <cerrno>
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

// Read at the first allocation, before any thread but the first runs; getenv and strtol
// allocate nothing.
constexpr int mostSizes = 4;
bool read = false;
std::size_t refusedSizes[mostSizes] = {};
long allowedFirst = 0;
long seen = 0;

void readSizes()
{
    const char* text = std::getenv("REFUSED_ALLOCATION_SIZE");
    for (int i = 0; text != nullptr && *text != '\0' && i < mostSizes; ++i) {
        char* end = nullptr;
        refusedSizes[i] = static_cast<std::size_t>(std::strtol(text, &end, 10));
        text = *end == ',' ? end + 1 : nullptr;
    }
}

bool refused(std::size_t size)
{
    for (const std::size_t refusedSize : refusedSizes) {
        if (refusedSize != 0 && size == refusedSize) return true;
    }
    return false;
}

long numberOf(const char* name)
{
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

}  // namespace

extern "C" void* malloc(std::size_t size)
{
    if (!read) {
        readSizes();
        allowedFirst = numberOf("REFUSED_ALLOCATION_AFTER");
        read = true;
    }
    if (refused(size) && __atomic_add_fetch(&seen, 1, __ATOMIC_RELAXED) > allowedFirst) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}
