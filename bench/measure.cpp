/*
 * Times contenders in turns and reduces their seconds to medians and spreads. measureInTurns fills
 * one Measured per contender, at the contender's own index, and pairedRatio divides two such
 * records round by round. Every median comes from medianOf, which answers 0 for an empty list, so
 * a contender the filter skipped ends with zeros instead of an error.
 */
#include "bench/measure.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

// Sorts its own copy, so the caller's seconds stay in round order, which pairedRatio needs. An
// even count averages the middle two: 1, 2, 3, 10 gives 2.5.
double medianOf(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    if (values.size() % 2 == 1) return values[middle];
    return (values[middle - 1] + values[middle]) / 2;
}

double spreadOf(const std::vector<double>& values)
{
    const double median = medianOf(values);
    if (values.empty() || median <= 0) return 0;
    const auto [smallest, largest] = std::minmax_element(values.begin(), values.end());
    return (*largest - *smallest) / median;
}

Ratio pairedRatio(const Measured& ours, const Measured& peer)
{
    std::vector<double> ratios;
    const std::size_t rounds = std::min(ours.seconds.size(), peer.seconds.size());
    for (std::size_t round = 0; round < rounds; ++round) {
        // Above 1 means ours was faster: 3 s against 2 s gives 1.5. A turn of 0 s is dropped to
        // avoid dividing by zero.
        if (ours.seconds[round] > 0) ratios.push_back(peer.seconds[round] / ours.seconds[round]);
    }
    return Ratio{medianOf(ratios), spreadOf(ratios)};
}

std::vector<Measured> measureInTurns(const std::vector<Contender>& contenders, int runs,
                                     const std::string& contenderFilter)
{
    std::vector<Measured> results(contenders.size());
    for (std::size_t i = 0; i < contenders.size(); ++i) results[i].name = contenders[i].name;
    const std::size_t count = contenders.size();
    for (int round = 0; round <= runs; ++round) {
        for (std::size_t turn = 0; turn < count; ++turn) {
            // With three contenders, round 1 runs 1, 2, 0 and round 2 runs 2, 0, 1.
            const std::size_t i = (static_cast<std::size_t>(round) + turn) % count;
            if (!contenderFilter.empty() && contenders[i].name.find(contenderFilter) == std::string::npos) continue;
            const auto start = std::chrono::steady_clock::now();
            const bool ok = contenders[i].run();
            const auto stop = std::chrono::steady_clock::now();
            // Before the check of ok, so that a failed run is cleaned up too.
            if (contenders[i].cleanUp) contenders[i].cleanUp();
            if (!ok) throw std::runtime_error(contenders[i].name + " failed");
            // Round 0 is the warm-up.
            if (round > 0) results[i].seconds.push_back(std::chrono::duration<double>(stop - start).count());
        }
    }
    for (Measured& result : results) result.medianSeconds = medianOf(result.seconds);
    return results;
}
