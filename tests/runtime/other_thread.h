// A second thread that a test keeps alive while it looks at what that thread left behind.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

// Runs `work` on a thread that stays alive until `whileAlive` has run on the calling thread, and
// then runs `atEnd` on that thread before it ends.
template <typename Work, typename WhileAlive, typename AtEnd>
void onOtherThread(Work work, WhileAlive whileAlive, AtEnd atEnd)
{
    std::mutex lock;
    std::condition_variable changed;
    int stage = 0;
    std::thread other([&] {
        work();
        std::unique_lock<std::mutex> hold(lock);
        stage = 1;
        changed.notify_all();
        changed.wait(hold, [&] { return stage == 2; });
        hold.unlock();
        atEnd();
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return stage == 1; });
    }
    whileAlive();
    {
        std::lock_guard<std::mutex> hold(lock);
        stage = 2;
    }
    changed.notify_all();
    other.join();
}

template <typename Work, typename WhileAlive>
void onOtherThread(Work work, WhileAlive whileAlive)
{
    onOtherThread(work, whileAlive, [] {});
}
