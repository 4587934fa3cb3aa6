// pnmhost: runs the PNM filter module the way the toolkit does, from the command line.
//   pnmhost [--module PATH] info|check|convert ...
#include <iostream>
#include <string>
#include <vector>

#include "toolkit/host/module_loader.h"
#include "tools/pnmhost/check_command.h"
#include "tools/pnmhost/convert_command.h"
#include "tools/pnmhost/exit_status.h"
#include "tools/pnmhost/info_command.h"
#include "tools/pnmhost/usage_text.h"

int main(int argc, char** argv)
{
    // Asking for help is no error; running with nothing to do is.
    if (argc < 2) {
        std::cerr << programUsage;
        return ExitUsage;
    }

    std::string modulePath = defaultModulePath();
    int next = 1;
    while (next < argc && argv[next][0] == '-' && argv[next][1] == '-') {
        const std::string option = argv[next];
        if (option == "--module" && next + 1 < argc) {
            modulePath = argv[next + 1];
            next += 2;
        } else if (option == "--module") {
            return usageError("--module needs a file", programUsage);
        } else if (option == "--help") {
            std::cout << programUsage;
            return ExitAllDone;
        } else if (option == "--version") {
            std::cout << versionText;
            return ExitAllDone;
        } else {
            return usageError("unknown option " + option, programUsage);
        }
    }
    if (next == argc) return usageError("no command", programUsage);
    const std::string command = argv[next++];
    const std::vector<std::string> arguments(argv + next, argv + argc);

    if (command == "info") return infoMain(arguments, modulePath);
    if (command == "check") return checkMain(arguments, modulePath);
    if (command == "convert") return convertMain(arguments, modulePath);
    return usageError("unknown command " + command, programUsage);
}
