// The kernel's answer to a call outside its contract: a toolkit's own kernel may crash on such a
// call, so this one stops the process at once, naming the call, where the caller can see it.
#pragma once

namespace imgkernel {

// Prints "imgkernel: contract violation: <what>, in <call>" on standard error as one line and
// aborts. Returns only on a thread whose checks a kernel test switched off; the call then gives
// the answer it gives to a refused request.
void contractViolation(const char* call, const char* whatFormat, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 2, 3)))
#endif
    ;

}  // namespace imgkernel
