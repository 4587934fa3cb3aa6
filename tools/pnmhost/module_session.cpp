/*
 * Starts the kernel, loads the module, runs the work and unloads again.
 */
#include "tools/pnmhost/module_session.h"

#include <iostream>

#include "abi/kernel.h"
#include "toolkit/host/module_loader.h"

ExitStatus runWithModule(const std::string& modulePath,
                         const std::function<ExitStatus(const FilterEntries&)>& work)
{
    LoadedModule module;
    std::string error;
    kernelStartup();
    if (!loadModule(modulePath, &module, &error)) {
        std::cerr << "pnmhost: " << error << '\n';
        return ExitUsage;
    }
    // The entries belong to the loaded module, so `work` must not keep them for use after it
    // returns.
    const ExitStatus status = work(module.entries);
    std::cout.flush();
    unloadModule(&module);
    return status;
}
