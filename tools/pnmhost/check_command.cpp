#include "tools/pnmhost/check_command.h"

#include <iostream>

#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/watched_load.h"
#include "tools/pnmhost/format_magic.h"
#include "tools/pnmhost/load_problem.h"
#include "tools/pnmhost/module_session.h"
#include "tools/pnmhost/pinned_input.h"
#include "tools/pnmhost/progress_bar.h"
#include "tools/pnmhost/usage_text.h"

ExitStatus runCheckCommand(const FilterEntries& entries, const std::vector<std::string>& files,
                           std::ostream& out, std::ostream& err)
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    const bool terminal = standardErrorIsTerminal();
    ExitStatus status = ExitAllDone;
    for (const std::string& name : files) {
        PinnedInput input;
        const std::string inputProblem = pinInput(name, &input);
        if (!inputProblem.empty()) {
            releaseInput(&input);
            err << inputRefusalLine(name, inputProblem) << '\n';
            status = ExitRefused;
            continue;
        }
        ProgressBar bar;
        startProgress(&bar, terminal, "checking " + name);
        const std::int32_t failedReadsBefore = counts.failedReads;
        LoadOutcome outcome = hostLoadWatched(entries, input.loadName.c_str(), &hostContext, nullptr,
                                              progressWatcher(&bar, "rows"));
        outcome.readFailed = counts.failedReads != failedReadsBefore;
        finishProgress(&bar);
        if (loadSucceeded(outcome)) {
            const char* magic = magicForFormatCode(outcome.info.formatCode);
            out << name << ": fine: " << (magic != nullptr ? magic : "unknown") << ", "
                << outcome.info.width << " x " << outcome.info.height << ", "
                << outcome.rowsReceived << " rows decoded\n";
        } else {
            err << loadProblemLine(name, input.loadName, outcome) << '\n';
            status = ExitRefused;
        }
        releaseInput(&input);
        out.flush();
    }
    return status;
}

ExitStatus checkMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    std::vector<std::string> files;
    for (const std::string& argument : arguments) {
        if (argument == "--help") {
            std::cout << checkUsage;
            return ExitAllDone;
        }
        if (argument.rfind("--", 0) == 0) {
            return usageError("unknown option " + argument + " for check", checkUsage);
        }
        files.push_back(argument);
    }
    if (files.empty()) return usageError("check needs at least one file", checkUsage);
    return runWithModule(modulePath, [&](const FilterEntries& entries) {
        return runCheckCommand(entries, files, std::cout, std::cerr);
    });
}
