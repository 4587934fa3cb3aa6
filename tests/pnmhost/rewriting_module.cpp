// A module file for pnmhost that is the build's module with one difference: each fltLoad first
// writes the bytes of the file REWRITTEN_IN_BYTES names over the file it was asked to load, in
// place, and only then lets the module load it. That is a user rewriting IN while pnmhost reads
// it, at the one moment that matters (after every fltInfo of it, before the load's own open), in
// every run. With SWAPPED_OUT and SWAPPED_OUT_TARGET set, each fltSave first puts a link to the
// target in the place of the name SWAPPED_OUT gives: a user swapping OUT for a link while pnmhost
// saves. Without either setting an entry is the module's own, libpnmfilter.so beside this file.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "abi/entries.h"
#include "abi/host_records.h"
#include "filter/protocol.h"

namespace {

struct RealEntries {
    decltype(&fltInfo) info;
    decltype(&fltLoad) load;
    decltype(&fltSave) save;
};

std::string besideThisFile(const char* name)
{
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&besideThisFile), &self) == 0 || self.dli_fname == nullptr) return name;
    const std::string path = self.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

// Loaded at the first entry's call, once; never unloaded, as pnmhost keeps this file loaded.
const RealEntries& realEntries()
{
    static const RealEntries entries = [] {
        void* library = dlopen(besideThisFile("libpnmfilter.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return RealEntries{};
        return RealEntries{reinterpret_cast<decltype(&fltInfo)>(dlsym(library, "fltInfo")),
                           reinterpret_cast<decltype(&fltLoad)>(dlsym(library, "fltLoad")),
                           reinterpret_cast<decltype(&fltSave)>(dlsym(library, "fltSave"))};
    }();
    return entries;
}

std::string bytesOf(const char* name)
{
    std::string bytes;
    const int file = open(name, O_RDONLY);
    if (file < 0) return bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(file, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(got));
    close(file);
    return bytes;
}

// The file's bytes become `bytes`, through a new open of it (pnmhost's own holds it for reading).
bool rewrite(const char* fileName, const std::string& bytes)
{
    const int file = open(fileName, O_WRONLY);
    if (file < 0) return false;
    const bool written = write(file, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                         ftruncate(file, static_cast<off_t>(bytes.size())) == 0;
    return close(file) == 0 && written;
}

}  // namespace

std::int32_t fltInfo(InfoRequest* request)
{
    return realEntries().info != nullptr ? realEntries().info(request) : Failure;
}

std::int32_t fltLoad(LoadRequest* request)
{
    const char* replacement = std::getenv("REWRITTEN_IN_BYTES");
    if (realEntries().load == nullptr) return Failure;
    if (replacement != nullptr && !rewrite(request->fileName, bytesOf(replacement))) return Failure;
    return realEntries().load(request);
}

std::int32_t fltSave(SaveRequest* request)
{
    const char* out = std::getenv("SWAPPED_OUT");
    const char* target = std::getenv("SWAPPED_OUT_TARGET");
    if (out != nullptr && target != nullptr && (unlink(out) != 0 || symlink(target, out) != 0)) return Failure;
    return realEntries().save != nullptr ? realEntries().save(request) : Failure;
}
