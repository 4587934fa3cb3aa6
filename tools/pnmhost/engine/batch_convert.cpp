#include "tools/pnmhost/engine/batch_convert.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <thread>

#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/engine/streamed_convert.h"
#include "tools/pnmhost/lines/progress_bar.h"

namespace {

struct Batch {
    const FilterEntries* entries;
    const std::vector<ConvertTask>* tasks;
    bool quiet;  // no lines for files saved
    FolderNames outputNames;  // what the output folder held at the start
    // The files of the round under way, taken in turn by its threads.
    std::vector<std::size_t> round;
    std::atomic<std::size_t> next{0};
    // The round runs on one thread, after every other: what lacks memory in it is reported.
    bool lastRound = false;
    // Under `lock`: the outcomes of files done, the first file whose line is not printed yet,
    // the files to try again, and the bar.
    std::mutex lock;
    std::vector<ConvertOutcome> outcomes;
    std::vector<bool> done;
    std::size_t firstUnprinted = 0;
    std::vector<std::size_t> again;
    bool refused = false;
    ProgressBar bar;
    std::int32_t doneCount = 0;
};

// Prints the lines of the files done that no earlier file holds back. Under the batch's lock.
void printReadyLines(Batch* batch)
{
    const std::size_t count = batch->outcomes.size();
    const bool any = batch->firstUnprinted < count && batch->done[batch->firstUnprinted];
    if (any) finishProgress(&batch->bar);
    for (; batch->firstUnprinted < count && batch->done[batch->firstUnprinted]; ++batch->firstUnprinted) {
        ConvertOutcome& outcome = batch->outcomes[batch->firstUnprinted];
        if (!outcome.saved) {
            if (outcome.line.empty()) outcome.line = lackedMemoryLine((*batch->tasks)[batch->firstUnprinted]);
            printLine(Console::errors, outcome.line);
            batch->refused = true;
        } else if (!batch->quiet) {
            if (!outcome.note.empty()) printLine(Console::errors, outcome.note);
            printLine(Console::output, outcome.line);
        }
        // Printed: a long batch holds no lines it no longer needs.
        outcome.line = std::string();
        outcome.note = std::string();
    }
}

// One file's outcome in its place. A file that lacked memory waits for the next round, unless
// this is the last. Under the batch's lock.
void recordOutcome(Batch* batch, std::size_t task, ConvertOutcome outcome)
{
    if (outcome.lackedMemory && !batch->lastRound) {
        batch->again.push_back(task);
        return;
    }
    batch->outcomes[task] = std::move(outcome);
    batch->done[task] = true;
    ++batch->doneCount;
    printReadyLines(batch);
    showProgress(&batch->bar, batch->doneCount, static_cast<std::int32_t>(batch->tasks->size()), "files");
}

// A thread's body: it takes the round's files in turn until none is left. Nothing escapes it: what
// finds no memory is an outcome of the file it happened in, which then waits for the next round.
void convertTasks(Batch* batch) noexcept
{
    // The private folders of all of this thread's files: one for its output folder.
    SaveFolders folders;
    folders.known = &batch->outputNames;
    const std::size_t count = batch->round.size();
    for (std::size_t k = batch->next++; k < count; k = batch->next++) {
        const std::size_t task = batch->round[k];
        ConvertOutcome outcome;
        try {
            outcome = convertStreamed(*batch->entries, (*batch->tasks)[task], &folders,
                                      ConvertWay{false, SmallImages::saveAfterLoad});
        } catch (...) {
            // convertStreamed answers a want of memory itself; whatever else it might let through
            // counts the same: worth another try with less going on.
            outcome = ConvertOutcome{false, std::string(), true};
        }
        const std::lock_guard<std::mutex> lock(batch->lock);
        try {
            recordOutcome(batch, task, std::move(outcome));
        } catch (const std::bad_alloc&) {
            // No room for the line, or in the list of files to try again: the file is out of
            // memory as it stands, its line made when it is printed.
            if (!batch->done[task]) {
                batch->outcomes[task] = ConvertOutcome{false, std::string(), true};
                batch->done[task] = true;
                ++batch->doneCount;
            }
        }
    }
    removeSaveFolders(&folders);
}

// Runs the round's files on up to `threads` threads, or on this one for a single thread or when
// the system gives none. The number of threads it ran on.
std::size_t runRound(Batch* batch, std::size_t threads, bool sayRefusedThreads)
{
    batch->next = 0;
    std::vector<std::thread> started;
    if (threads > 1) {
        try {
            started.reserve(threads);
        } catch (const std::bad_alloc&) {
            threads = 1;
        }
    }
    // The system may give fewer threads than asked (a limit on memory or processes): the round
    // runs on those it got, and on this thread when it got none.
    for (std::size_t i = 0; threads > 1 && i < threads; ++i) {
        try {
            started.emplace_back(convertTasks, batch);
        } catch (...) {
            break;
        }
    }
    if (threads > 1 && started.size() < threads && sayRefusedThreads) {
        const std::lock_guard<std::mutex> lock(batch->lock);
        finishProgress(&batch->bar);
        printLine(Console::errors, "pnmhost: started " + std::to_string(started.size()) + " of " +
                                       std::to_string(threads) + " threads (the system refused more); converting on " +
                                       (started.empty() ? "one" : "those"));
    }
    if (started.empty()) convertTasks(batch);
    for (std::thread& thread : started) thread.join();
    return std::max<std::size_t>(1, started.size());
}

}  // namespace

ExitStatus runBatchConvert(const FilterEntries& entries, const std::vector<ConvertTask>& tasks,
                           int jobs, bool quiet)
{
    Batch batch;
    batch.entries = &entries;
    batch.tasks = &tasks;
    batch.quiet = quiet;
    batch.outcomes.resize(tasks.size());
    batch.done.assign(tasks.size(), false);
    batch.round.resize(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) batch.round[i] = i;
    batch.again.reserve(tasks.size());
    // Read once: a folder far larger than the batch is cheaper to ask name by name.
    if (!tasks.empty()) readOutputFolderNames(tasks[0].out, 4 * tasks.size() + 1024, &batch.outputNames);
    startProgress(&batch.bar, !quiet && standardErrorIsTerminal(), "converting");
    // The files that lacked memory are tried again once the round's other files are done, on half
    // as many threads as it ran on, down to one: alone, what still lacks memory is reported.
    std::size_t threads = std::min<std::size_t>(static_cast<std::size_t>(jobs), tasks.size());
    batch.lastRound = threads <= 1;
    bool first = true;
    while (!batch.round.empty()) {
        const std::size_t ran = runRound(&batch, threads, first);
        first = false;
        std::sort(batch.again.begin(), batch.again.end());
        batch.round.swap(batch.again);
        batch.again.clear();
        if (batch.round.empty()) break;
        threads = std::min(std::max<std::size_t>(1, ran / 2), batch.round.size());
        batch.lastRound = threads == 1;
        const std::lock_guard<std::mutex> lock(batch.lock);
        finishProgress(&batch.bar);
        printLine(Console::errors, "pnmhost: " + std::to_string(batch.round.size()) +
                                       (batch.round.size() == 1 ? " file" : " files") + " lacked memory; trying again on " +
                                       std::to_string(threads) + (threads == 1 ? " thread" : " threads"));
    }
    // A line that found no memory when its file was done is printed now.
    printReadyLines(&batch);
    finishProgress(&batch.bar);
    return batch.refused ? ExitRefused : ExitAllDone;
}
