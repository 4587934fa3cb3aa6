/*
 * Checks files by decoding each one completely through the module and reporting whether that
 * worked. checkMain settles the command line first and only then has the module loaded;
 * runCheckCommand takes the files in turn, pinning the input, loading it, writing its line and
 * releasing it. One host context and one set of stream counts serve all the files, so what belongs
 * to a single file has to be read off around its load. A refused file does not stop the run, but
 * it decides the exit status.
 */
#include "tools/pnmhost/check_command.h"

#include <iostream>

#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/watched_load.h"
#include "tools/pnmhost/command_line.h"
#include "tools/pnmhost/file_list.h"
#include "tools/pnmhost/load_problem.h"
#include "tools/pnmhost/module_session.h"
#include "tools/pnmhost/pinned_input.h"
#include "tools/pnmhost/progress_bar.h"
#include "tools/pnmhost/save_variant.h"
#include "tools/pnmhost/trailing_data.h"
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
            // Released even when pinning failed, since this path skips the release at the end of
            // the loop.
            releaseInput(&input);
            err << inputRefusalLine(name, inputProblem) << '\n';
            status = ExitRefused;
            continue;
        }
        ProgressBar bar;
        startProgress(&bar, terminal, "checking " + name);
        // The counts outlive each file: if earlier files left 2 failed reads, only a change from 2
        // during this load marks this file's outcome.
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
            // The module reads one image per file by design: the rest is no failure, but worth
            // knowing about.
            if (moreDataFollows(input.loadName, counts.position)) {
                // Flushed first so that the note follows its "fine" line when both streams go to
                // one terminal.
                out.flush();
                err << name << ": more data follows the first image; only the first is read\n";
            }
        } else {
            err << loadProblemLine(name, input.loadName, outcome) << '\n';
            status = ExitRefused;
        }
        // Only now, because the problem line and the search for trailing data both still use the
        // pinned name.
        releaseInput(&input);
        out.flush();
    }
    return status;
}

ExitStatus checkMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    CommandLine line;
    std::string problem = readCommandLine(
        arguments, {{"--module", true}, {"--help", false}, {"--files-from", true}, {"-0", false}},
        false, &line);
    if (!problem.empty()) return usageError(problem, "check");
    if (hasOption(line, "--help")) {
        // Answered before the file list is looked at, so help needs no file.
        std::cout << checkUsage;
        return ExitAllDone;
    }
    std::vector<std::string> files;
    problem = commandFiles(line, &files);
    if (problem.empty()) problem = standardInputOnce(files);
    if (!problem.empty()) return usageError(problem, "check");
    if (files.empty()) return usageError("check needs at least one file", "check");
    return runWithModule(optionValue(line, "--module", modulePath), [&](const FilterEntries& entries) {
        return runCheckCommand(entries, files, std::cout, std::cerr);
    });
}
