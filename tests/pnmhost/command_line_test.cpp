// pnmhost's command line and module loading, run as a process: what makes it give up before any
// file is read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/pnmhost/run_pnmhost.h"

namespace {

struct UsageCase {
    const char* label;
    const char* arguments;
};

const UsageCase usageCases[] = {
    {"NoArguments", ""},
    {"InfoWithoutFiles", "info"},
    {"UnknownCommand", "describe pnmhost_usage.pgm"},
    {"UnknownOption", "--verbose info pnmhost_usage.pgm"},
    {"ModuleWithoutPath", "--module"},
    {"ModuleWithoutCommand", "--module pnmhost_usage.so"},
    {"InfoUnknownOption", "info --xml pnmhost_usage.pgm"},
    {"CheckWithoutFiles", "check"},
    {"CheckUnknownOption", "check --fast pnmhost_usage.pgm"},
    {"ConvertWithoutOut", "convert pnmhost_usage.pgm"},
    {"ConvertWithThreeFiles", "convert pnmhost_usage.pgm a.pgm b.pgm"},
    {"ConvertToUnknownVariant", "convert pnmhost_usage.pgm a.pgm --to P7"},
    {"ConvertToWithoutValue", "convert pnmhost_usage.pgm a.pgm --to"},
    {"ConvertToAndAscii", "convert pnmhost_usage.pgm a.pgm --to P5 --ascii"},
    {"ConvertToIntoBmp", "convert pnmhost_usage.pgm a.bmp --to P6"},
    {"ConvertJobsWithoutOutDir", "convert --jobs 2 pnmhost_usage.pgm a.pgm"},
    {"ConvertOutDirWithoutTo", "convert --out-dir pnmhost_usage_dir pnmhost_usage.pgm"},
    {"ConvertOutDirWithoutFiles", "convert --out-dir pnmhost_usage_dir --to P5"},
    {"ConvertNoJobs", "convert --jobs 0 --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm"},
    {"ConvertJobsNotANumber", "convert --jobs two --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm"},
    {"ConvertTwoFilesToOneName",
     "convert --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm pnmhost_usage.ppm"},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class UsageError : public testing::TestWithParam<UsageCase> {};

// Nothing on standard output: the reason and the usage text go to the error stream. No file is
// read, so none of the names needs to exist.
TEST_P(UsageError, ExitsWithTwoAndDescribesNothing)
{
    const PnmhostRun run = runPnmhost(GetParam().arguments);
    EXPECT_EQ(run.output, "");
    EXPECT_NE(run.errors.find("usage: pnmhost"), std::string::npos) << run.errors;
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageError, testing::ValuesIn(usageCases),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.label);
                         });

struct HelpCase {
    const char* arguments;
    const char* firstLine;
};

const HelpCase helpCases[] = {
    {"--help", "usage: pnmhost [--module PATH] COMMAND ...\n"},
    {"info --help", "usage: pnmhost info [--json] FILE...\n"},
    {"check --help", "usage: pnmhost check FILE...\n"},
    {"convert --help", "usage: pnmhost convert IN OUT [--to VARIANT | --ascii]\n"},
    {"convert a.pgm --help", "usage: pnmhost convert IN OUT [--to VARIANT | --ascii]\n"},
};

class Help : public testing::TestWithParam<HelpCase> {};

TEST_P(Help, PrintsUsageOnStandardOutputAndSucceeds)
{
    const PnmhostRun run = runPnmhost(GetParam().arguments);
    EXPECT_EQ(run.output.rfind(GetParam().firstLine, 0), 0u) << run.output;
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(Commands, Help, testing::ValuesIn(helpCases));

TEST(CommandLine, HelpNamesEveryCommand)
{
    const PnmhostRun run = runPnmhost("--help");
    for (const char* command : {"  info [--json] FILE...", "  check FILE...", "  convert IN OUT",
                                "  convert --out-dir DIR --to VARIANT [--jobs N] FILE..."}) {
        EXPECT_NE(run.output.find(command), std::string::npos) << command;
    }
}

TEST(CommandLine, VersionPrintsOneLine)
{
    const PnmhostRun run = runPnmhost("--version");
    EXPECT_EQ(run.output, "pnmhost 1.0\n");
    EXPECT_EQ(run.status, 0);
}

#if defined(_WIN32)
const char moduleLibrary[] = "pnmfilter.dll";
const char partialModule[] = "pnmhost_partial_module.dll";
const char missingEntry[] = "fltLoad (ordinal 101)";
#else
const char moduleLibrary[] = "libpnmfilter.so";
const char partialModule[] = "libpnmhost_partial_module.so";
const char missingEntry[] = "fltLoad";
#endif

TEST(ModuleLoading, ExplicitModuleFileIsUsed)
{
    writeFixture("pnmhost_explicit.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run =
        runPnmhost(std::string("--module ") + moduleLibrary + " info pnmhost_explicit.pgm");
    EXPECT_EQ(run.output, "pnmhost_explicit.pgm: P5 format 105, 1 x 1, 8 bits per pixel, image size 4\n");
    EXPECT_EQ(run.status, 0);
}

struct ModuleCase {
    const char* label;
    std::string modulePath;
};

// A library without all three entries is as unusable as no library at all.
const ModuleCase unusableModules[] = {
    {"NoSuchFile", "pnmhost_no_such_module.bin"},
    {"NotALibrary", "pnmhost_not_a_library.bin"},
    {"LibraryWithoutSomeEntries", partialModule},
};

void PrintTo(const ModuleCase& c, std::ostream* os)
{
    *os << c.label;
}

class UnusableModule : public testing::TestWithParam<ModuleCase> {};

TEST_P(UnusableModule, ExitsWithTwoBeforeAnyFile)
{
    writeFixture("pnmhost_not_a_library.bin", "P5\n1 1\n255\n\x05");
    writeFixture("pnmhost_for_module.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run =
        runPnmhost("--module " + GetParam().modulePath + " info pnmhost_for_module.pgm");
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModule, testing::ValuesIn(unusableModules),
                         [](const testing::TestParamInfo<ModuleCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(ModuleLoading, NamesTheFirstMissingEntry)
{
    writeFixture("pnmhost_for_module.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run = runPnmhostWithErrors(std::string("--module ") + partialModule +
                                                " info pnmhost_for_module.pgm");
    EXPECT_EQ(run.output, std::string("pnmhost: module ") + partialModule + " has no entry " +
                              missingEntry + "\n");
    EXPECT_EQ(run.status, 2);
}

}  // namespace
