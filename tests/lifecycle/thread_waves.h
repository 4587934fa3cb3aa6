// Waves of threads through the loaded module, as a toolkit's worker threads come and go.
#pragma once

#include <functional>

// Runs `waves` waves of `threadsPerWave` threads; each thread runs `thread` with its number in
// its wave. The waves overlap: a wave starts while the one before it is still ending. Returns
// once every thread has ended.
void runOverlappingWaves(int waves, int threadsPerWave, const std::function<void(int)>& thread);
