// Runs the pnmhost program of the build tree as its own process, in the test program's folder
// (tests/support/test_folder.h): relative names are files there.
#pragma once

#include <cstddef>
#include <string>

struct PnmhostRun {
    std::string output;  // standard output, line ends as "\n"
    int status;          // the exit status; -1 when the program did not exit normally
    std::string errors;  // standard error, line ends as "\n"
};

// `arguments` go on the command line as written: keep them free of spaces and quotes.
PnmhostRun runPnmhost(const std::string& arguments);
// The same with shell text before the program: "cat in.pgm |" feeds it through a pipe,
// "ulimit -v 1000000;" limits it.
PnmhostRun runPnmhostAfter(const std::string& shellText, const std::string& arguments);
// The shell text that runs pnmhost with `arguments`, for a pipeline of several runs:
// runPnmhostAfter(pnmhostCommand("convert a.ppm -") + " |", "check -").
std::string pnmhostCommand(const std::string& arguments);
// The same with the error stream in `output` too, after standard output's text of the moment;
// `errors` stays empty.
PnmhostRun runPnmhostWithErrors(const std::string& arguments);

// Runs pnmhost with `arguments` and the shell's `redirections` for its streams as written
// (">out.txt 2>err.txt", ">&-"), nothing captured: the exit status, -1 when it did not exit.
int runPnmhostRedirected(const std::string& arguments, const std::string& redirections);

// `text` without its CRs: a Windows program's lines end in CR LF.
std::string withoutCarriageReturns(const std::string& text);

// Writes a fixture file into the working folder, replacing any earlier one. Names are UTF-8.
void writeFixture(const std::string& name, const std::string& bytes);
// A file's bytes; empty when it cannot be read.
std::string readFixture(const std::string& name);

// A fixture's bytes as written, NULs included: "P5\n1 1\n255\n\x00"_bytes.
inline std::string operator""_bytes(const char* text, std::size_t size)
{
    return std::string(text, size);
}

#if !defined(_WIN32)
// Writes `bytes` into the FIFO once a reader has opened it, waiting no more than ten seconds for
// one. False when none came: then a reader that comes later finds the FIFO empty and ends.
bool writeIntoFifo(const char* fifo, const std::string& bytes);
#endif
