/*
 * Asks the processor about SSE2 once and keeps the answer.
 */
#include "pnm/processor_features.h"

#if defined(PNM_HAVE_SSE2)
bool pnmHaveSse2()
{
    static const bool have = (__builtin_cpu_init(), __builtin_cpu_supports("sse2"));
    return have;
}
#endif
