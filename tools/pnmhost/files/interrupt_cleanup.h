// An interrupted run leaves nothing of pnmhost's behind. Every private name pnmhost makes (a
// private folder, a file in one, the private name of a save on its way over OUT, see
// private_folder.h) is remembered from just before it is made until it is gone or has become
// OUT. On SIGINT, SIGTERM or SIGHUP (Windows: the console's Ctrl-C, Ctrl-Break or close) every
// remembered name is removed, files before folders, and pnmhost then ends by that same signal,
// as `sort` does, so that its caller sees how it ended (a shell's status 128 + N).
//
// Whatever makes, renames or removes a remembered name does so in a name step: the cleanup waits
// for the steps under way to end, and a step that would begin after the cleanup began never does
// (its thread waits for the process to end). So a name is never made after the cleanup passed,
// and OUT is never left between a save's link to a private name and its rename over OUT: it is
// the old file or the new one, whole.
#pragma once

#include <string>

#if !defined(_WIN32)
#include <signal.h>
#endif

// Once, at start-up, before any other thread: the cleanup for each of the signals that pnmhost
// was not started with ignored (nohup's SIGHUP stays ignored); and SIGXFSZ ignored, so that a
// write past the file size limit (ulimit -f) fails as any write can (EFBIG, "File too large")
// and is reported, where the signal would end pnmhost without a word.
void cleanUpWhenInterrupted();

struct NameStep {
#if !defined(_WIN32)
    sigset_t heldSignals;  // the thread's mask before the step, given back at its end
#endif
    int unused;
};
// Steps nest on one thread; each begin has its end.
void beginNameStep(NameStep* step);
void endNameStep(NameStep* step);

// Inside a name step. False, with errno ENFILE, when no room is left to remember one more name
// (far more than a batch of the most threads holds at once): the name is then not to be made.
bool rememberName(const std::string& path, bool folder);
void forgetName(const std::string& path);
