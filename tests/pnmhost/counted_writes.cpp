// Preloaded into pnmhost by a test (LD_PRELOAD), so that the system calls behind its lines can be
// counted as they happen: every write() on descriptor 1 or 2 is counted, and so is each that ends
// inside a line (its last byte no line feed). At exit the four counts go into the file
// COUNTED_WRITES_FILE names, as "OUTPUT-CALLS OUTPUT-PARTIAL ERRORS-CALLS ERRORS-PARTIAL\n".
// Every write still goes to the C library's own.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using WriteFunction = ssize_t (*)(int, const void*, size_t);

std::atomic<long> calls[2];
std::atomic<long> partial[2];

WriteFunction systemWrite()
{
    static const WriteFunction found = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
    return found;
}

__attribute__((destructor)) void reportCounts()
{
    const char* name = std::getenv("COUNTED_WRITES_FILE");
    if (name == nullptr) return;
    char text[96];
    const int size = std::snprintf(text, sizeof text, "%ld %ld %ld %ld\n", calls[0].load(), partial[0].load(),
                                   calls[1].load(), partial[1].load());
    const int file = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0) return;
    systemWrite()(file, text, static_cast<size_t>(size));
    close(file);
}

}  // namespace

// Exported, though the build hides every symbol it is not told to show.
extern "C" __attribute__((visibility("default"))) ssize_t write(int file, const void* bytes, size_t count)
{
    if (file == 1 || file == 2) {
        ++calls[file - 1];
        if (count == 0 || static_cast<const char*>(bytes)[count - 1] != '\n') ++partial[file - 1];
    }
    return systemWrite()(file, bytes, count);
}
