// pnmhost: runs the PNM filter module the way the toolkit does, from the command line.
//   pnmhost [--module PATH] info|check|convert ...
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "toolkit/host/module_loader.h"
#include "tools/pnmhost/command/check_command.h"
#include "tools/pnmhost/command/command_line.h"
#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/command/convert_command.h"
#include "tools/pnmhost/lines/exit_status.h"
#include "tools/pnmhost/command/info_command.h"
#include "tools/pnmhost/files/interrupt_cleanup.h"
#include "tools/pnmhost/files/standard_streams.h"
#include "tools/pnmhost/command/usage_text.h"

#if defined(_WIN32)
#include <windows.h>

#include "toolkit/host/wide_names.h"
#endif

namespace {

ExitStatus runProgram(const std::vector<std::string>& arguments)
{
    // The program's options stand before the command; the command reads everything after it.
    CommandLine line;
    const std::string problem = readCommandLine(
        arguments, {{"--module", true}, {"--help", false}, {"--version", false}}, true, &line);
    if (!problem.empty()) return usageError(problem, "");
    // Asking for help is no error; running with nothing to do is.
    if (hasOption(line, "--help")) {
        printText(Console::output, programUsage);
        return ExitAllDone;
    }
    if (hasOption(line, "--version")) {
        printText(Console::output, versionText);
        return ExitAllDone;
    }
    const std::string modulePath = optionValue(line, "--module", defaultModulePath());
    if (modulePath.empty()) return usageError("--module needs a file", "");
    if (line.operands.empty()) return usageError("no command", "");
    const std::string& command = line.operands[0];
    const std::vector<std::string> rest(line.operands.begin() + 1, line.operands.end());

    if (command == "info") return infoMain(rest, modulePath);
    if (command == "check") return checkMain(rest, modulePath);
    if (command == "convert") return convertMain(rest, modulePath);
    return usageError("unknown command " + command, "");
}

// No exception ends pnmhost (its status is always one of ExitStatus): one that reaches here is a
// want of memory outside any file's work, such as a list of names longer than memory holds.
ExitStatus runGuarded(const std::vector<std::string>& arguments)
{
    try {
        return runProgram(arguments);
    } catch (const std::bad_alloc&) {
        printLine(Console::errors, "pnmhost: out of memory");
    } catch (const std::exception& problem) {
        printLine(Console::errors, std::string("pnmhost: ") + problem.what());
    }
    return ExitRefused;
}

// The whole run, between the standard descriptors made safe and every printed line accounted for.
ExitStatus runChecked(const std::vector<std::string>& arguments)
{
    if (!openClosedStandardDescriptors()) {
        // Without the null device a closed descriptor stays free for the first file opened;
        // standard error may be the closed one, so the line may go nowhere.
        printLine(Console::errors, std::string("pnmhost: cannot open the null device: ") + std::strerror(errno));
        return ExitUsage;
    }
    failWritesToBrokenPipes();
    cleanUpWhenInterrupted();
    return finishConsole(runGuarded(arguments));
}

}  // namespace

#if defined(_WIN32)

// The narrow command line holds only what the system's code page can spell, so a name in
// another script arrives as "??.pgm": the wide one is taken, and every name goes on as UTF-8.
int wmain(int argc, wchar_t** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(utf8FromWide(argv[i]));
    // The names printed are UTF-8 too: a console shows them as such while pnmhost runs, and gets
    // its own code page back afterwards.
    const UINT consolePage = GetConsoleOutputCP();
    SetConsoleOutputCP(CP_UTF8);
    const ExitStatus status = runChecked(arguments);
    SetConsoleOutputCP(consolePage);
    return status;
}

#else

int main(int argc, char** argv)
{
    return runChecked(std::vector<std::string>(argv + 1, argv + argc));
}

#endif
