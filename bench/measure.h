// Timing in turns: every contender of a workload runs once per round, so that they share the
// machine's state (page cache, frequency, the neighbours' load) as evenly as a shared machine allows.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct Contender {
    std::string name;
    // One whole run of the workload; false when it failed (the benchmark then stops).
    std::function<bool()> run;
    // Untimed, after every run: removes what the run wrote, so that no write-back follows.
    std::function<void()> cleanUp;
};

struct Measured {
    std::string name;
    double medianSeconds = 0;
    // One per timed round, in round order, so that two contenders' turns of a round pair up.
    std::vector<double> seconds;
};

// One warm-up round, then `runs` timed rounds. Each round starts one contender further on, so
// that no contender always runs straight after the same one (after its writes, its frees).
// Throws std::runtime_error naming the contender that failed. With `contenderFilter` not empty
// only the contenders whose name holds it run (for profiling one of them); the others are left
// unmeasured, with no seconds.
std::vector<Measured> measureInTurns(const std::vector<Contender>& contenders, int runs,
                                     const std::string& contenderFilter);

double medianOf(std::vector<double> values);
// (largest - smallest) / median: 0.2 means the turns differ by a fifth of their median.
double spreadOf(const std::vector<double>& values);

// The module's multiple of a peer, round by round: the peer's seconds over the module's in the
// same round, whose median moves less with the machine's load than the ratio of the medians.
struct Ratio {
    double median = 0;
    double spread = 0;
};
Ratio pairedRatio(const Measured& ours, const Measured& peer);
