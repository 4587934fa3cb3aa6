// What the processor offers beyond the baseline the code is built for, read once: the one probe
// that the codec's fast paths and the host stand-in's share. Header only, so that each library
// that includes it links nothing more for it.
#pragma once

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// Code for SSE2 can be built here; whether it may run, processorHasSse2 says.
#define PROCESSOR_SSE2_CODE 1

// Whether the processor has SSE2 (all but the oldest). The features are read at the first call,
// not left to a constructor that may not have run yet when a host calls in early.
inline bool processorHasSse2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return have;
}
#endif
