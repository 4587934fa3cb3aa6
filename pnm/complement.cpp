#include "pnm/complement.h"

#include <cstring>

#include "platform/processor_features.h"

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

#if defined(PROCESSOR_SSE2_CODE)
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
#endif

}  // namespace

void pnmComplementBytes(std::uint8_t* target, const std::uint8_t* source, std::int32_t count)
{
#if defined(PROCESSOR_SSE2_CODE)
    if (processorHasSse2()) {
        complementSse2(target, source, count);
        return;
    }
#endif
    complementWords(target, source, count);
}
