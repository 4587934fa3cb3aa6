#include "runtime/kernel.h"

void kernelStartup(void) {}
std::uintptr_t kernelGetState(void) { return 0; }
void kernelSetState(std::uintptr_t) {}
