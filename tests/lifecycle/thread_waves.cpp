/*
 * Joins each wave only after starting the next, so at most two waves are alive.
 */
#include "tests/lifecycle/thread_waves.h"

#include <thread>
#include <utility>
#include <vector>

void runOverlappingWaves(int waves, int threadsPerWave, const std::function<void(int)>& thread)
{
    std::vector<std::thread> previous;
    for (int wave = 0; wave < waves; ++wave) {
        std::vector<std::thread> current;
        for (int t = 0; t < threadsPerWave; ++t) current.emplace_back([&thread, t] { thread(t); });
        for (std::thread& running : previous) running.join();
        // The old threads are joined by now; destroying a joinable std::thread would terminate the
        // program.
        previous = std::move(current);
    }
    for (std::thread& running : previous) running.join();
}
