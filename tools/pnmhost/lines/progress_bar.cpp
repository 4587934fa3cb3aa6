#include "tools/pnmhost/lines/progress_bar.h"

#include <cstdio>
#include <new>

#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/lines/printable_text.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

constexpr int barWidth = 20;
constexpr auto delay = std::chrono::milliseconds(500);
// Redrawing faster than a terminal can show only costs time on big images.
constexpr auto redrawInterval = std::chrono::milliseconds(100);

struct WatchedBar {
    ProgressBar* bar;
    const char* unit;
};

// The watcher's user value must outlive the call that made it; one per thread is enough, since a
// thread runs one load or save at a time.
thread_local WatchedBar watchedBar{nullptr, ""};

void showRows(std::uintptr_t user, std::int32_t done, std::int32_t total)
{
    const auto* watched = reinterpret_cast<const WatchedBar*>(user);
    ProgressBar* bar = watched->bar;
    if (bar == nullptr || !bar->enabled) return;
    const auto now = std::chrono::steady_clock::now();
    if (!progressDue(now - bar->started)) return;
    if (bar->drawn && done < total && now - bar->lastDrawn < redrawInterval) return;
    // Called inside the module's load and save, which nothing may be thrown through: a bar that
    // finds no memory for its text is not drawn.
    try {
        printText(Console::errors, progressText(bar->label, done, total, watched->unit));
    } catch (const std::bad_alloc&) {
        return;
    }
    bar->drawn = true;
    bar->lastDrawn = now;
}

}  // namespace

bool standardErrorIsTerminal()
{
#if defined(_WIN32)
    return _isatty(_fileno(stderr)) != 0;
#else
    return isatty(STDERR_FILENO) != 0;
#endif
}

void startProgress(ProgressBar* bar, bool enabled, const std::string& label)
{
    bar->enabled = enabled;
    bar->label = printableText(label);
    bar->started = std::chrono::steady_clock::now();
    bar->lastDrawn = bar->started;
    bar->drawn = false;
}

void showProgress(ProgressBar* bar, std::int32_t done, std::int32_t total, const char* unit)
{
    WatchedBar watched{bar, unit};
    showRows(reinterpret_cast<std::uintptr_t>(&watched), done, total);
}

void finishProgress(ProgressBar* bar)
{
    if (!bar->drawn) return;
    const std::string blank(bar->label.size() + barWidth + 40, ' ');
    printText(Console::errors, "\r" + blank + "\r");
    bar->drawn = false;
}

RowWatcher progressWatcher(ProgressBar* bar, const char* unit)
{
    watchedBar = WatchedBar{bar, unit};
    return RowWatcher{showRows, reinterpret_cast<std::uintptr_t>(&watchedBar)};
}

bool progressDue(std::chrono::steady_clock::duration elapsed)
{
    return elapsed > delay;
}

std::string progressText(const std::string& label, std::int32_t done, std::int32_t total,
                         const char* unit)
{
    const int filled = total > 0 ? static_cast<int>(std::int64_t{done} * barWidth / total) : barWidth;
    const int percent = total > 0 ? static_cast<int>(std::int64_t{done} * 100 / total) : 100;
    char percentText[8];
    std::snprintf(percentText, sizeof percentText, "%3d%%", percent);
    return "\r" + label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(barWidth - filled), '-') + "] " + percentText + " " +
           std::to_string(done) + "/" + std::to_string(total) + " " + unit;
}
