// Loads the filter module by file, as the toolkit does, and finds its three entries: by name on
// Linux, by ordinal on Windows.
#pragma once

#include <string>

#include "toolkit/host/filter_entries.h"

struct LoadedModule {
    void* library;  // the dlopen handle or the HMODULE; null when nothing is loaded
    FilterEntries entries;
};

// libpnmfilter.so / pnmfilter.dll beside the running program; on Linux, when none is there, the
// one in ../lib from the program's folder, where an installed pnmhost has it.
std::string defaultModulePath();

// True with every entry found; otherwise false, nothing stays loaded, and `error` says why.
bool loadModule(const std::string& path, LoadedModule* module, std::string* error);


// Unloads the module, as a toolkit does when it is done with a filter: the module then releases
// what every thread still holds of it.
void unloadModule(LoadedModule* module);
