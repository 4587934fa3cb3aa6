// The progress bar on standard error: drawn only when standard error is a terminal and the work
// has run for more than half a second, so that quick runs and redirected output stay clean.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "toolkit/host/row_watcher.h"

struct ProgressBar {
    bool enabled;
    std::string label;
    std::chrono::steady_clock::time_point started;
    std::chrono::steady_clock::time_point lastDrawn;
    bool drawn;
};

bool standardErrorIsTerminal();
void startProgress(ProgressBar* bar, bool enabled, const std::string& label);
// `unit` names what is counted: "rows" of one image, "files" of a batch.
void showProgress(ProgressBar* bar, std::int32_t done, std::int32_t total, const char* unit);
// Clears the bar's line when it was drawn, so that the next message starts on a clean line.
void finishProgress(ProgressBar* bar);
// A watcher that shows rows on `bar`; a null bar shows nothing.
RowWatcher progressWatcher(ProgressBar* bar, const char* unit);

// Whether a bar is due after `elapsed`.
bool progressDue(std::chrono::steady_clock::duration elapsed);
// One redraw: "\rLABEL [####------]  20% DONE/TOTAL UNIT", the bar 20 characters wide.
std::string progressText(const std::string& label, std::int32_t done, std::int32_t total,
                         const char* unit);
