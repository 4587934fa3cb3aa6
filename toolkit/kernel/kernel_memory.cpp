#include <cstdlib>
#include <cstring>

#include "runtime/kernel.h"

void* kernelAlloc(std::int32_t size)
{
    if (size < 0) return nullptr;
    return std::malloc(size == 0 ? 1 : static_cast<std::size_t>(size));
}

void* kernelAllocZeroed(std::int32_t size, std::int32_t)
{
    if (size < 0) return nullptr;
    return std::calloc(size == 0 ? 1 : static_cast<std::size_t>(size), 1);
}

void kernelFree(void* block)
{
    std::free(block);
}
