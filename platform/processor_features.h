// What the processor offers beyond the baseline the code is built for, read once: the one probe
// that the codec's fast paths and the host stand-in's share. Header only, so that each library
// that includes it links nothing more for it.
#pragma once

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// Code for SSE2, SSSE3 and AVX2 can be built here; whether it may run, processorHasSse2,
// processorHasSsse3 and processorHasAvx2 say.
#define PROCESSOR_SSE2_CODE 1
#define PROCESSOR_AVX2_CODE 1

// Whether the processor has SSE2 (all but the oldest). The features are read at the first call,
// not left to a constructor that may not have run yet when a host calls in early.
inline bool processorHasSse2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return have;
}

// Whether the processor has SSSE3 (its byte shuffle by index).
inline bool processorHasSsse3()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return have;
}

// Whether the processor has AVX2 and the system keeps its 32-byte registers across switches
// (the runtime's probe asks the system too, so a system that does not save them answers false).
inline bool processorHasAvx2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return have;
}
#endif
