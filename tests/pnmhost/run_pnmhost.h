// Runs the pnmhost program of the build tree (the tests' working directory) as its own process.
#pragma once

#include <string>

struct PnmhostRun {
    std::string output;  // standard output, line ends as "\n"
    int status;          // the exit status; -1 when the program did not exit normally
};

// `arguments` go on the command line as written: keep them free of spaces and quotes.
PnmhostRun runPnmhost(const std::string& arguments);
// The same with the error stream in `output` too, after standard output's text of the moment.
PnmhostRun runPnmhostWithErrors(const std::string& arguments);

// Writes a fixture file into the working directory, replacing any earlier one.
void writeFixture(const std::string& name, const std::string& bytes);
