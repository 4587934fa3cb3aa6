#include "toolkit/kernel/contract_check.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "toolkit/kernel/imgkernel.h"

namespace {

// Only the kernel's own tests of its answers to bad calls turn the checks off, for the thread
// that makes those calls.
thread_local bool checksOff = false;

}  // namespace

namespace imgkernel {

void contractViolation(const char* call, const char* whatFormat, ...)
{
    if (checksOff) return;
    char what[160];
    va_list arguments;
    va_start(arguments, whatFormat);
    std::vsnprintf(what, sizeof what, whatFormat, arguments);
    va_end(arguments);
    // One write for the whole line, so that lines of two threads never mix.
    char line[256];
    std::snprintf(line, sizeof line, "imgkernel: contract violation: %s, in %s\n", what, call);
    std::fputs(line, stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace imgkernel

void kernelTestContractChecks(std::int32_t on)
{
    checksOff = on == 0;
}
