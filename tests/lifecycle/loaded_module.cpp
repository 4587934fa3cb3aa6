#include "tests/lifecycle/loaded_module.h"

#include <fstream>

#include "runtime/kernel.h"

const char* lifecycleSampleFile()
{
    static const char* const name = [] {
        std::ofstream file("lifecycle_sample.pgm", std::ios::binary);
        file << "P5\n3 2\n255\n" << std::string(6, '\x40');
        return "lifecycle_sample.pgm";
    }();
    return name;
}

std::int32_t describeSample(const FilterEntries& entries, RuntimeContext* hostContext,
                            FileInfo* fileInfo)
{
    StreamTable table{kernelOpen, kernelRead, kernelWrite, kernelSeek, kernelClose, 0, 0, 0, 0, 0};
    if (hostContext != nullptr) table = hostContext->streams;
    const std::int32_t handle = table.openFunction(lifecycleSampleFile(), 0, 0x100, table.openUserValue);
    if (handle == -1) return -100;
    PageOptions pageOptions{};
    InfoRequest request{};
    request.fileHandle = handle;
    request.fileInfo = fileInfo;
    request.hostContext = hostContext;
    request.pageOptions = &pageOptions;
    const std::int32_t result = entries.infoEntry(&request);
    table.closeFunction(handle, table.closeUserValue);
    return result;
}
