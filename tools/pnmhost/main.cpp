// pnmhost: runs the PNM filter module the way the toolkit does, from the command line.
//   pnmhost [--module PATH] info FILE...
#include <iostream>
#include <string>
#include <vector>

#include "runtime/kernel.h"
#include "tools/pnmhost/exit_status.h"
#include "tools/pnmhost/info_command.h"
#include "toolkit/host/module_loader.h"

namespace {

const char usageText[] =
    "usage: pnmhost [--module PATH] COMMAND ...\n"
    "\n"
    "commands:\n"
    "  info FILE...     describe each PNM file as the module reads it, one line per file\n"
    "\n"
    "options:\n"
    "  --module PATH    load this module file instead of the one beside pnmhost\n"
    "  --help           show this text\n"
    "\n"
    "exit status: 0 every file described, 1 some file refused or not opened, 2 usage error or\n"
    "no usable module\n";

struct CommandLine {
    std::string modulePath;
    std::string command;
    std::vector<std::string> arguments;
};

ExitStatus usageError(const std::string& message)
{
    std::cerr << "pnmhost: " << message << "\n\n" << usageText;
    return ExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    // Asking for help is no error; running with nothing to do is.
    if (argc < 2) {
        std::cerr << usageText;
        return ExitUsage;
    }

    CommandLine line;
    line.modulePath = defaultModulePath();
    int next = 1;
    while (next < argc && argv[next][0] == '-' && argv[next][1] == '-') {
        const std::string option = argv[next];
        if (option == "--module" && next + 1 < argc) {
            line.modulePath = argv[next + 1];
            next += 2;
        } else if (option == "--module") {
            return usageError("--module needs a file");
        } else if (option == "--help") {
            std::cout << usageText;
            return ExitAllDone;
        } else {
            return usageError("unknown option " + option);
        }
    }
    if (next == argc) return usageError("no command");
    line.command = argv[next++];
    line.arguments.assign(argv + next, argv + argc);

    if (line.command != "info") return usageError("unknown command " + line.command);
    if (line.arguments.empty()) return usageError("info needs at least one file");

    LoadedModule module;
    std::string error;
    kernelStartup();
    if (!loadModule(line.modulePath, &module, &error)) {
        std::cerr << "pnmhost: " << error << '\n';
        return ExitUsage;
    }
    const ExitStatus status = runInfoCommand(module.entries, line.arguments, std::cout);
    // Unloading releases what the module holds for this thread.
    unloadModule(&module);
    return status;
}
