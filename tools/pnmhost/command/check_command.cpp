/*
 * Checks whether files decode, without a full pass over those whose answer is settled beforehand.
 * For each file runCheckCommand pins the input, asks certainLoad, falls back to a watched load of
 * every row, and gives the outcome to checkReport, which composes the text but prints nothing. The
 * context and stream counts are shared by all the files of a run, so they must be read before the
 * next file's load changes them. checkMain handles the arguments and starts the run once the
 * module is available.
 */
#include "tools/pnmhost/command/check_command.h"

#include "toolkit/host/forwarding_streams.h"
#include "toolkit/host/watched_load.h"
#include "tools/pnmhost/engine/certain_load.h"
#include "tools/pnmhost/command/command_line.h"
#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/command/file_list.h"
#include "tools/pnmhost/engine/load_problem.h"
#include "tools/pnmhost/engine/module_session.h"
#include "tools/pnmhost/files/pinned_input.h"
#include "tools/pnmhost/lines/progress_bar.h"
#include "tools/pnmhost/engine/save_variant.h"
#include "tools/pnmhost/header/trailing_data.h"
#include "tools/pnmhost/command/usage_text.h"

// The outcome may come from a real load or from certainLoad; endOfRead must belong to the same
// one, as it is the position from which trailing data is looked for.
CheckReport checkReport(const std::string& name, const std::string& readPath, const LoadOutcome& outcome,
                        std::int64_t endOfRead)
{
    CheckReport report{loadSucceeded(outcome), "", {}};
    if (report.fine) {
        const char* magic = magicForFormatCode(outcome.info.formatCode);
        report.line = name + ": fine: " + (magic != nullptr ? magic : "unknown") + ", " +
                      std::to_string(outcome.info.width) + " x " + std::to_string(outcome.info.height) + ", " +
                      std::to_string(outcome.rowsReceived) + " rows decoded";
    } else {
        report.line = loadProblemLine(name, readPath, outcome);
    }
    // Asked for failed files as well as fine ones; an empty line means there is nothing to note.
    const std::string skipped = skippedBytesLine(name, readPath, outcome, endOfRead);
    if (!skipped.empty()) report.notes.push_back(skipped);
    // The module reads one image per file by design: the rest is no failure, but worth knowing
    // about.
    if (report.fine && moreDataFollows(readPath, endOfRead)) {
        report.notes.push_back(name + ": more data follows the first image; only the first is read");
    }
    return report;
}

ExitStatus runCheckCommand(const FilterEntries& entries, const std::vector<std::string>& files)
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
            printLine(Console::errors, inputRefusalLine(name, inputProblem));
            status = ExitRefused;
            continue;
        }
        ProgressBar bar;
        startProgress(&bar, terminal, "checking " + name);
        // Taken before certainLoad, which works with the same context, so that a read failing
        // there is also counted against this file.
        const std::int32_t failedReadsBefore = counts.failedReads;
        // A header and a size that settle the answer spare the pass: a raster of no pixels, or
        // one that cannot fit, costs the time and memory of its bytes, not of its header's words.
        const CertainLoad certain = certainLoad(entries, input.loadName, &hostContext);
        LoadOutcome outcome = certain.certain ? certain.outcome
                                              : hostLoadWatched(entries, input.loadName.c_str(), &hostContext,
                                                                nullptr, progressWatcher(&bar, "rows"));
        // After a full load the stream's last position tells where reading ended; a settled answer
        // brings its own, since no pass moved the stream to that point.
        const std::int64_t readEnd = certain.certain ? certain.readEnd : counts.position;
        outcome.readFailed = counts.failedReads != failedReadsBefore;
        // The bar is ended before any line is printed, so the two do not mix on a terminal.
        finishProgress(&bar);
        const CheckReport report = checkReport(name, input.loadName, outcome, readEnd);
        // A failure goes to standard error and fixes the exit status for the whole run; later fine
        // files do not reset it. Notes go to standard error too but leave the status alone.
        if (report.fine) {
            printLine(Console::output, report.line);
        } else {
            printLine(Console::errors, report.line);
            status = ExitRefused;
        }
        for (const std::string& note : report.notes) printLine(Console::errors, note);
        // The report reads the pinned file again by its load name, so the release has to come
        // after it.
        releaseInput(&input);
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
        printText(Console::output, checkUsage);
        return ExitAllDone;
    }
    std::vector<std::string> files;
    problem = commandFiles(line, &files);
    // Each step runs only if the one before found no problem, so the first problem is the one
    // reported.
    if (problem.empty()) problem = standardInputOnce(files);
    if (!problem.empty()) return usageError(problem, "check");
    if (files.empty()) return usageError("check needs at least one file", "check");
    return runWithModule(optionValue(line, "--module", modulePath), [&](const FilterEntries& entries) {
        return runCheckCommand(entries, files);
    });
}
