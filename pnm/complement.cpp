#include "pnm/complement.h"

#include <cstring>

namespace {

// A word at a time: bitmap rows are long, and the complement is most of a bitmap row's cost.
void complementWords(std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        std::uint32_t word;
        std::memcpy(&word, source + i, sizeof word);
        word = ~word;
        std::memcpy(target + i, &word, sizeof word);
    }
    for (; i < count; ++i) target[i] = static_cast<std::uint8_t>(~source[i]);
}

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
#define PNM_HAVE_SSE2_COMPLEMENT 1

typedef std::uint8_t Bytes16 __attribute__((vector_size(16)));

// Sixteen bytes at a time, on processors that have SSE2 (all but the oldest). The stack pointer
// is realigned on entry, since a caller built for 4-byte alignment may call in.
__attribute__((target("sse2"), force_align_arg_pointer)) void complementSse2(
    std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
    std::int32_t i = 0;
    for (; i + 32 <= count; i += 32) {
        Bytes16 first;
        Bytes16 second;
        std::memcpy(&first, source + i, sizeof first);
        std::memcpy(&second, source + i + 16, sizeof second);
        first = ~first;
        second = ~second;
        std::memcpy(target + i, &first, sizeof first);
        std::memcpy(target + i + 16, &second, sizeof second);
    }
    complementWords(target + i, source + i, count - i);
}

bool haveSse2()
{
    // The processor's features are read here, not left to a constructor that may not have run
    // yet when a host calls in early.
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return have;
}
#endif

}  // namespace

void pnmComplementBytes(std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
#if defined(PNM_HAVE_SSE2_COMPLEMENT)
    if (haveSse2()) {
        complementSse2(target, source, count);
        return;
    }
#endif
    complementWords(target, source, count);
}
