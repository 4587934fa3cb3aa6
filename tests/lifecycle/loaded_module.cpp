#include "tests/lifecycle/loaded_module.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <process.h>
#else
#include <unistd.h>
#endif

#include "toolkit/host/host_describe.h"

namespace {

int processId()
{
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int>(getpid());
#endif
}

}  // namespace

// One file per test process: the lifecycle programs may run at once in the same directory. The
// name lives in a plain array, which outlasts the exit handler that removes the file.
const char* lifecycleSampleFile()
{
    static char name[64] = {};
    if (name[0] == '\0') {
        std::snprintf(name, sizeof name, "lifecycle_sample_%d.pgm", processId());
        std::ofstream out(name, std::ios::binary);
        out << "P5\n3 2\n255\n" << std::string(6, '\x40');
        std::atexit([] { std::remove(name); });
    }
    return name;
}

std::int32_t describeSample(const FilterEntries& entries, RuntimeContext* hostContext,
                            FileInfo* fileInfo)
{
    return hostDescribeFile(entries, lifecycleSampleFile(), hostContext, fileInfo);
}
