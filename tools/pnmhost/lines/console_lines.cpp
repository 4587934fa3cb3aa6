#include "tools/pnmhost/lines/console_lines.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "tools/pnmhost/lines/printable_text.h"
#include "tools/pnmhost/system/system_files.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int outputFile = 1;
constexpr int errorsFile = 2;
// The longest a finished line waits for others to go out with it: too short to see.
constexpr auto mostDelay = std::chrono::milliseconds(50);
// Text held for one stream before it goes out at once: a pipe's worth.
constexpr std::size_t mostHeld = 32 * 1024;

// What one stream holds that is not written yet, and since when; and its first failure (0: none).
struct HeldText {
    std::string bytes;
    Clock::time_point since;
    int failure;
};

// Under `lock`: one line in at a time, whichever thread prints it, and one write out at a time.
// The flusher wakes when text is held and writes it once it has waited mostDelay. Without a
// flusher (the system refused the thread, or the run is finished) every text goes out at once.
struct ConsoleState {
    std::mutex lock;
    std::condition_variable changed;
    HeldText held[2];
    std::thread flusher;
    bool flusherRuns;
    bool flusherRefused;
    bool finished;
};

// Never destroyed: a thread still printing while the process ends finds it whole, and a flusher
// that was never joined (pnmhost ended by a signal) ends nothing.
ConsoleState& console()
{
    static ConsoleState* const state = new ConsoleState{{}, {}, {{"", {}, 0}, {"", {}, 0}}, {}, false, false, false};
    return *state;
}

int indexOf(Console stream)
{
    return stream == Console::output ? 0 : 1;
}

int fileOf(int index)
{
    return index == 0 ? outputFile : errorsFile;
}

// Under `lock`: every held byte of the stream in one write (or as few as the system takes).
void writeHeld(ConsoleState& state, int index)
{
    HeldText& held = state.held[index];
    if (held.bytes.empty()) return;
    if (!writeAll(fileOf(index), held.bytes.data(), held.bytes.size()) && held.failure == 0) {
        held.failure = errno != 0 ? errno : EIO;
    }
    held.bytes.clear();
}

void flushWhenDue(ConsoleState* state)
{
    std::unique_lock<std::mutex> held(state->lock);
    while (!state->finished) {
        Clock::time_point due = Clock::time_point::max();
        for (const HeldText& text : state->held) {
            if (!text.bytes.empty() && text.since + mostDelay < due) due = text.since + mostDelay;
        }
        if (due == Clock::time_point::max()) {
            state->changed.wait(held);
            continue;
        }
        if (Clock::now() < due) {
            state->changed.wait_until(held, due);
            continue;
        }
        for (int index = 0; index < 2; ++index) {
            if (!state->held[index].bytes.empty() && state->held[index].since + mostDelay <= Clock::now()) {
                writeHeld(*state, index);
            }
        }
    }
}

// Under `lock`: whether text may be held, with the flusher started at the first text.
bool flusherReady(ConsoleState& state)
{
    if (state.finished || state.flusherRefused) return false;
    if (state.flusherRuns) return true;
    try {
        state.flusher = std::thread(flushWhenDue, &state);
        state.flusherRuns = true;
    } catch (const std::system_error&) {
        state.flusherRefused = true;
    } catch (const std::bad_alloc&) {
        state.flusherRefused = true;
    }
    return state.flusherRuns;
}

// Both streams often reach one terminal or one file (2>&1): the other stream's text goes out
// first, so that lines show in the order they were printed.
void print(Console stream, const std::string& text)
{
    ConsoleState& state = console();
    const std::lock_guard<std::mutex> held(state.lock);
    const int index = indexOf(stream);
    writeHeld(state, 1 - index);
    HeldText& mine = state.held[index];
    const bool wasEmpty = mine.bytes.empty();
    mine.bytes += text;
    if (!flusherReady(state) || mine.bytes.size() >= mostHeld) {
        writeHeld(state, index);
    } else if (wasEmpty) {
        mine.since = Clock::now();
        state.changed.notify_one();
    }
}

}  // namespace

void printLine(Console stream, const std::string& line)
{
    print(stream, printableText(line) + '\n');
}

void printJsonLine(Console stream, const std::string& line)
{
    print(stream, line + '\n');
}

void printText(Console stream, const std::string& text)
{
    print(stream, text);
}

ExitStatus finishConsole(ExitStatus status)
{
    ConsoleState& state = console();
    {
        const std::lock_guard<std::mutex> held(state.lock);
        state.finished = true;
        state.changed.notify_one();
    }
    if (state.flusherRuns) state.flusher.join();
    const std::lock_guard<std::mutex> held(state.lock);
    state.flusherRuns = false;
    int& outputFailure = state.held[0].failure;
    int& errorsFailure = state.held[1].failure;
    writeHeld(state, 0);
    // A copy is closed, not the stream itself: whatever still writes at exit (a sanitizer's
    // report) finds it open.
    if (!closeCopy(outputFile) && outputFailure == 0) outputFailure = errno != 0 ? errno : EIO;
    if (outputFailure != 0) {
        state.held[1].bytes += std::string("pnmhost: write error: ") + std::strerror(outputFailure) + '\n';
    }
    writeHeld(state, 1);
    if (!closeCopy(errorsFile) && errorsFailure == 0) errorsFailure = errno != 0 ? errno : EIO;
    if (outputFailure == 0 && errorsFailure == 0) return status;
    return status == ExitAllDone ? ExitRefused : status;
}
