/*
 * Starts the kernel, loads the module, hands its entries to the work and returns the work's
 * status.
 */
#include "tools/pnmhost/engine/module_session.h"

#include "abi/kernel.h"
#include "toolkit/host/module_loader.h"
#include "tools/pnmhost/lines/console_lines.h"

ExitStatus runWithModule(const std::string& modulePath,
                         const std::function<ExitStatus(const FilterEntries&)>& work)
{
    LoadedModule module;
    std::string error;
    kernelStartup();
    if (!loadModule(modulePath, &module, &error)) {
        printLine(Console::errors, "pnmhost: " + error);
        return ExitUsage;
    }
    const ExitStatus status = work(module.entries);
    // The entries belong to the loaded module, so the work must have finished all calls through
    // them by now.
    unloadModule(&module);
    return status;
}
