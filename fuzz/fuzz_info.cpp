// fltInfo on arbitrary bytes, read through the host's stream table over memory.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHost& host = fuzzHost();
    FileInfo fileInfo{};
    describeInput(host, data, size, &fileInfo);
    checkNoBlockLeft(host);
    return 0;
}
