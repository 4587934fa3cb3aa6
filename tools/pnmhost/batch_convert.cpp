#include "tools/pnmhost/batch_convert.h"

#include <atomic>
#include <mutex>
#include <thread>

#include "tools/pnmhost/progress_bar.h"

namespace {

struct Batch {
    const FilterEntries* entries;
    const std::vector<ConvertTask>* tasks;
    std::vector<ConvertOutcome> outcomes;
    std::atomic<std::size_t> next{0};
    std::mutex progressLock;
    ProgressBar bar;
    std::int32_t done = 0;
};

void convertTasks(Batch* batch)
{
    // The context is made on this thread: it carries this thread's kernel state.
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    // One bitmap for all of this thread's files: its storage is reused where it is large enough.
    HostImage image{};
    const std::size_t count = batch->tasks->size();
    for (std::size_t i = batch->next++; i < count; i = batch->next++) {
        batch->outcomes[i] = convertFile(*batch->entries, (*batch->tasks)[i], &hostContext, &counts, false, &image);
        const std::lock_guard<std::mutex> lock(batch->progressLock);
        ++batch->done;
        showProgress(&batch->bar, batch->done, static_cast<std::int32_t>(count), "files");
    }
}

}  // namespace

ExitStatus runBatchConvert(const FilterEntries& entries, const std::vector<ConvertTask>& tasks,
                           int jobs, std::ostream& out, std::ostream& err)
{
    Batch batch;
    batch.entries = &entries;
    batch.tasks = &tasks;
    batch.outcomes.resize(tasks.size());
    startProgress(&batch.bar, standardErrorIsTerminal(), "converting");
    const std::size_t threadCount = std::min<std::size_t>(static_cast<std::size_t>(jobs), tasks.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < threadCount; ++i) threads.emplace_back(convertTasks, &batch);
    for (std::thread& thread : threads) thread.join();
    finishProgress(&batch.bar);

    ExitStatus status = ExitAllDone;
    for (const ConvertOutcome& outcome : batch.outcomes) {
        if (outcome.saved) {
            out << outcome.line << '\n';
        } else {
            out.flush();
            err << outcome.line << '\n';
            status = ExitRefused;
        }
    }
    out.flush();
    return status;
}
