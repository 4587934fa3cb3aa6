#include "tools/pnmhost/batch_convert.h"

#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>

#include "tools/pnmhost/console_lines.h"
#include "tools/pnmhost/progress_bar.h"

namespace {

struct Batch {
    const FilterEntries* entries;
    const std::vector<ConvertTask>* tasks;
    bool quiet;  // no lines for files saved
    std::atomic<std::size_t> next{0};
    FolderNames outputNames;  // what the output folder held at the start
    // Under `lock`: the outcomes of files done, the first file whose line is not printed yet,
    // and the bar.
    std::mutex lock;
    std::vector<ConvertOutcome> outcomes;
    std::vector<bool> done;
    std::size_t firstUnprinted = 0;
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
        const ConvertOutcome& outcome = batch->outcomes[batch->firstUnprinted];
        if (!outcome.saved) {
            printLine(Console::errors, outcome.line);
            batch->refused = true;
        } else if (!batch->quiet) {
            printLine(Console::output, outcome.line);
        }
    }
}

void convertTasks(Batch* batch)
{
    // The context is made on this thread: it carries this thread's kernel state.
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    // One bitmap for all of this thread's files: its storage is reused where it is large enough.
    HostImage image{};
    SaveFolders folders;
    folders.known = &batch->outputNames;
    const std::size_t count = batch->tasks->size();
    for (std::size_t i = batch->next++; i < count; i = batch->next++) {
        ConvertOutcome outcome =
            convertFile(*batch->entries, (*batch->tasks)[i], &hostContext, &counts, false, &image, &folders);
        const std::lock_guard<std::mutex> lock(batch->lock);
        batch->outcomes[i] = std::move(outcome);
        batch->done[i] = true;
        printReadyLines(batch);
        ++batch->doneCount;
        showProgress(&batch->bar, batch->doneCount, static_cast<std::int32_t>(count), "files");
    }
    removeSaveFolders(&folders);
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
    // Read once: a folder far larger than the batch is cheaper to ask name by name.
    if (!tasks.empty()) readOutputFolderNames(tasks[0].out, 4 * tasks.size() + 1024, &batch.outputNames);
    startProgress(&batch.bar, !quiet && standardErrorIsTerminal(), "converting");
    const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), tasks.size());
    std::vector<std::thread> threads;
    threads.reserve(threadCount);
    // The system may give fewer threads than asked (a limit on memory or processes): the batch
    // runs on those it got, and on this thread when it got none.
    for (std::size_t i = 0; i < threadCount; ++i) {
        try {
            threads.emplace_back(convertTasks, &batch);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (threads.size() < threadCount) {
        const std::lock_guard<std::mutex> lock(batch.lock);
        finishProgress(&batch.bar);
        printLine(Console::errors, "pnmhost: started " + std::to_string(threads.size()) + " of " +
                                       std::to_string(threadCount) +
                                       " threads (the system refused more); converting on those");
    }
    if (threads.empty()) convertTasks(&batch);
    for (std::thread& thread : threads) thread.join();
    finishProgress(&batch.bar);
    return batch.refused ? ExitRefused : ExitAllDone;
}
