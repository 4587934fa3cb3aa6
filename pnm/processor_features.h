// What the processor offers beyond the baseline the module is built for, read once.
#pragma once

#if defined(__GNUC__) && (defined(__i386__) || defined(__x86_64__))
// Code for SSE2 can be built here; whether it may run, pnmHaveSse2 says.
#define PNM_HAVE_SSE2 1

// Whether the processor has SSE2 (all but the oldest). The features are read at the first call,
// not left to a constructor that may not have run yet when a host calls in early.
bool pnmHaveSse2();
#endif
