/*
 * Writes one case's bytes to its file, runs a pnmhost command on it and compares both streams and
 * the exit status; the expected status alone decides which stream must hold the line and which
 * stays empty.
 */
#include "tests/pnmhost/file_line.h"

#include "tests/pnmhost/run_pnmhost.h"

void PrintTo(const FileLineCase& c, std::ostream* os)
{
    *os << c.label;
}

std::string fileLineCaseName(const testing::TestParamInfo<FileLineCase>& info)
{
    return info.param.label;
}

void expectFileLine(const std::string& command, const FileLineCase& c)
{
    writeFixture(c.fileName, c.bytes);
    const PnmhostRun run = runPnmhost(command + " " + c.fileName);
    const std::string line = std::string(c.fileName) + ": " + c.line + "\n";
    EXPECT_EQ(run.output, c.status == 0 ? line : "");
    EXPECT_EQ(run.errors, c.status == 0 ? "" : line);
    EXPECT_EQ(run.status, c.status);
}
