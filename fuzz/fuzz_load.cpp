// fltLoad on arbitrary bytes: the open of the host's table serves them, and the host stand-in
// receives the rows into an image of the size fltInfo described.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzHost& host = fuzzHost();
    FileInfo fileInfo{};
    HostImage image{};
    loadInput(host, data, size, &fileInfo, &image, 1 << 20, 4096);
    checkNoBlockLeft(host);
    return 0;
}
