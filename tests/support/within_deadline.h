// A test step that could wait for ever (a lock left taken, a wake-up lost) run with a deadline:
// past it the whole test program stops with the reason, since the stuck thread cannot be ended.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

// Runs `work` on a thread of its own and waits up to `seconds` for it.
template <typename Work>
void withinDeadline(const char* what, Work work, int seconds = 20)
{
    std::promise<void> done;
    std::future<void> finished = done.get_future();
    std::thread worker([&work, &done] {
        work();
        done.set_value();
    });
    if (finished.wait_for(std::chrono::seconds(seconds)) != std::future_status::ready) {
        std::fprintf(stderr, "%s: still waiting after %d seconds (a lock left taken, a wake-up lost)\n", what, seconds);
        std::_Exit(1);
    }
    worker.join();
}
