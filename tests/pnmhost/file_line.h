// The harness that info and check share: pnmhost run as a process on one file written here, which
// answers with one line about it, on standard output for a file it could take and on standard
// error for one it could not, and an exit status to match.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

struct FileLineCase {
    const char* label;
    const char* fileName;
    std::string bytes;
    const char* line;  // after "<fileName>: "; on standard error when the status is not 0
    int status;
};

// Failures name the case rather than dump its bytes.
void PrintTo(const FileLineCase& c, std::ostream* os);
// The case's label, as the name of its instance.
std::string fileLineCaseName(const testing::TestParamInfo<FileLineCase>& info);

// Writes the case's file, runs "pnmhost COMMAND FILE" and expects exactly the case's line on the
// stream its status names, nothing on the other one, and the status.
void expectFileLine(const std::string& command, const FileLineCase& c);
