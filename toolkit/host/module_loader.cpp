#include "toolkit/host/module_loader.h"

#include <type_traits>

#include "abi/entries.h"
#include "toolkit/host/executable_directory.h"
#include "toolkit/host/wide_names.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

// Only the declarations: the module's entries are reached through the loaded file, never linked.
static_assert(std::is_same_v<InfoEntryFunction, decltype(&fltInfo)>, "fltInfo's type");
static_assert(std::is_same_v<LoadEntryFunction, decltype(&fltLoad)>, "fltLoad's type");
static_assert(std::is_same_v<SaveEntryFunction, decltype(&fltSave)>, "fltSave's type");

namespace {

struct EntryName {
    const char* name;
    int ordinal;
};

constexpr EntryName infoName{"fltInfo", 100};
constexpr EntryName loadName{"fltLoad", 101};
constexpr EntryName saveName{"fltSave", 102};

// A bare file name would send the loader down its search path and find some other module.
std::string withDirectory(const std::string& path)
{
    if (path.find('/') != std::string::npos) return path;
#if defined(_WIN32)
    if (path.find('\\') != std::string::npos || path.find(':') != std::string::npos) return path;
    return ".\\" + path;
#else
    return "./" + path;
#endif
}

#if defined(_WIN32)

using EntryAddress = void (*)();

void* openLibrary(const std::string& path, std::string* error)
{
    // A missing DLL must give a message on the console, not a dialog box nobody answers.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    // The path is UTF-8, as every name in the host: the wide call finds folders in any script.
    HMODULE library = LoadLibraryW(wideFromUtf8(withDirectory(path)).c_str());
    if (library == nullptr) {
        *error = "cannot load module " + path + " (Windows error " +
                 std::to_string(GetLastError()) + ")";
    }
    return reinterpret_cast<void*>(library);
}

void closeLibrary(void* library)
{
    FreeLibrary(reinterpret_cast<HMODULE>(library));
}

// The toolkit finds a filter's entries by ordinal only; the names in the DLL are for people.
EntryAddress findEntry(void* library, const EntryName& entry)
{
    FARPROC address =
        GetProcAddress(reinterpret_cast<HMODULE>(library), MAKEINTRESOURCEA(entry.ordinal));
    return reinterpret_cast<EntryAddress>(reinterpret_cast<void*>(address));
}

std::string entryLabel(const EntryName& entry)
{
    return std::string(entry.name) + " (ordinal " + std::to_string(entry.ordinal) + ")";
}

#else

using EntryAddress = void*;

void* openLibrary(const std::string& path, std::string* error)
{
    void* library = dlopen(withDirectory(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        *error = "cannot load module " + path + ": " + (reason != nullptr ? reason : "unknown error");
    }
    return library;
}

void closeLibrary(void* library)
{
    dlclose(library);
}

EntryAddress findEntry(void* library, const EntryName& entry)
{
    return dlsym(library, entry.name);
}

std::string entryLabel(const EntryName& entry)
{
    return entry.name;
}

#endif

template <typename Function>
bool takeEntry(void* library, const EntryName& entry, const std::string& path, Function* function,
               std::string* error)
{
    const EntryAddress address = findEntry(library, entry);
    if (address == nullptr) {
        *error = "module " + path + " has no entry " + entryLabel(entry);
        return false;
    }
    *function = reinterpret_cast<Function>(address);
    return true;
}

}  // namespace

std::string defaultModulePath()
{
#if defined(_WIN32)
    return executableDirectory() + "pnmfilter.dll";
#else
    // Beside the program in a build tree; in the lib folder beside bin once installed.
    const std::string beside = executableDirectory() + "libpnmfilter.so";
    const std::string installed = executableDirectory() + "../lib/libpnmfilter.so";
    if (access(beside.c_str(), F_OK) != 0 && access(installed.c_str(), F_OK) == 0) return installed;
    return beside;
#endif
}

bool loadModule(const std::string& path, LoadedModule* module, std::string* error)
{
    *module = LoadedModule{};
    void* library = openLibrary(path, error);
    if (library == nullptr) return false;
    FilterEntries entries{};
    if (!takeEntry(library, infoName, path, &entries.infoEntry, error) ||
        !takeEntry(library, loadName, path, &entries.loadEntry, error) ||
        !takeEntry(library, saveName, path, &entries.saveEntry, error)) {
        closeLibrary(library);
        return false;
    }
    module->library = library;
    module->entries = entries;
    return true;
}


void unloadModule(LoadedModule* module)
{
    if (module->library != nullptr) closeLibrary(module->library);
    *module = LoadedModule{};
}
