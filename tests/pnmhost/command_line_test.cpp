// pnmhost's command line and module loading, run as a process: what makes it give up before any
// file is read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/support/test_folder.h"
#include "tools/pnmhost/command/command_line.h"

namespace {

// Neither standard output nor the exit status has a field, because a usage error always gives the
// same ones: nothing and 2.
struct UsageCase {
    const char* label;
    // The whole command line as one string, unlike ReadingCase below, whose arguments are already
    // split.
    const char* arguments;
    const char* message;  // the first line, after "pnmhost: "
    const char* command;  // the command whose help the second line names; "" for the program's
};

// A mistake found before a command is known points to the program's help, a later one to that
// command's. CheckOnlyOptionsEnded shows that "--" does not count as a file. In
// ConvertTwoFilesToOneName the inputs differ only in extension, and --to P5 gives both the
// extension .pgm, so the clash is found from the names alone. For an OUT with an unknown extension
// the message repeats the name as typed, capitals included.
const UsageCase usageCases[] = {
    {"NoArguments", "", "no command", ""},
    {"NoCommand", "--module libpnmfilter.so", "no command", ""},
    {"UnknownCommand", "describe pnmhost_usage.pgm", "unknown command describe", ""},
    {"UnknownOption", "--verbose info pnmhost_usage.pgm", "unknown option --verbose", ""},
    {"SingleDashOption", "-v info pnmhost_usage.pgm", "unknown option -v", ""},
    {"ModuleWithoutPath", "--module", "--module needs a value", ""},
    {"ModuleEmpty", "--module= info pnmhost_usage.pgm", "--module needs a file", ""},
    {"VersionWithValue", "--version=2", "--version takes no value", ""},
    {"InfoWithoutFiles", "info", "info needs at least one file", "info"},
    {"InfoUnknownOption", "info --xml pnmhost_usage.pgm", "unknown option --xml", "info"},
    {"InfoUnknownOptionAfterFile", "info pnmhost_usage.pgm --xml", "unknown option --xml", "info"},
    {"InfoJsonWithValue", "info --json=yes pnmhost_usage.pgm", "--json takes no value", "info"},
    {"CheckWithoutFiles", "check", "check needs at least one file", "check"},
    {"CheckUnknownOption", "check --fast pnmhost_usage.pgm", "unknown option --fast", "check"},
    {"CheckOnlyOptionsEnded", "check --", "check needs at least one file", "check"},
    {"InfoStandardInputTwice", "info - pnmhost_usage.pgm -", "- is given twice; standard input holds one image",
     "info"},
    {"CheckStandardInputTwice", "check - -", "- is given twice; standard input holds one image", "check"},
    {"ConvertWithoutOut", "convert pnmhost_usage.pgm", "convert needs IN and OUT", "convert"},
    {"ConvertWithThreeFiles", "convert pnmhost_usage.pgm a.pgm b.pgm",
     "convert takes one IN and one OUT, or --out-dir DIR for several files", "convert"},
    {"ConvertToUnknownVariant", "convert pnmhost_usage.pgm a.pgm --to P7",
     "--to takes P1 to P6, not P7", "convert"},
    {"ConvertToJoinedUnknownVariant", "convert --to=P0 pnmhost_usage.pgm a.pgm",
     "--to takes P1 to P6, not P0", "convert"},
    {"ConvertToWithoutValue", "convert pnmhost_usage.pgm a.pgm --to", "--to needs a value", "convert"},
    {"ConvertToAndAscii", "convert pnmhost_usage.pgm a.pgm --to P5 --ascii",
     "--to and --ascii do not go together", "convert"},
    {"ConvertToIntoBmp", "convert pnmhost_usage.pgm a.bmp --to P6",
     "--to names a PNM variant; OUT a.bmp is a BMP file", "convert"},
    {"ConvertOutPng", "convert pnmhost_usage.pgm a.png",
     "OUT a.png is neither a PNM file (.pbm .pgm .ppm .pnm) nor a BMP file (.bmp); --to VARIANT "
     "writes PNM under any name", "convert"},
    {"ConvertOutJpegAscii", "convert pnmhost_usage.pgm photo.JPG --ascii",
     "OUT photo.JPG is neither a PNM file (.pbm .pgm .ppm .pnm) nor a BMP file (.bmp); --to "
     "VARIANT writes PNM under any name", "convert"},
    {"ConvertOutPam", "convert pnmhost_usage.pgm a.pam",
     "OUT a.pam is neither a PNM file (.pbm .pgm .ppm .pnm) nor a BMP file (.bmp); --to VARIANT "
     "writes PNM under any name", "convert"},
    {"ConvertOutWithoutExtension", "convert pnmhost_usage.pgm pgm",
     "OUT pgm is neither a PNM file (.pbm .pgm .ppm .pnm) nor a BMP file (.bmp); --to VARIANT "
     "writes PNM under any name", "convert"},
    {"ConvertJobsWithoutOutDir", "convert --jobs 2 pnmhost_usage.pgm a.pgm", "--jobs needs --out-dir",
     "convert"},
    {"ConvertOutDirWithoutTo", "convert --out-dir pnmhost_usage_dir pnmhost_usage.pgm",
     "convert --out-dir needs --to", "convert"},
    {"ConvertOutDirWithoutFiles", "convert --out-dir pnmhost_usage_dir --to P5",
     "convert --out-dir needs at least one file", "convert"},
    {"ConvertOutDirFromStandardInput", "convert --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm -",
     "--out-dir names each output after its input, and - (standard input) has no name; convert - OUT "
     "converts it", "convert"},
    {"ConvertNoJobs", "convert --jobs 0 --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm",
     "--jobs takes a number of threads from 1 to 256, not 0", "convert"},
    {"ConvertJobsNotANumber",
     "convert --jobs=two --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm",
     "--jobs takes a number of threads from 1 to 256, not two", "convert"},
    {"ConvertTwoFilesToOneName",
     "convert --out-dir pnmhost_usage_dir --to P5 pnmhost_usage.pgm pnmhost_usage.ppm",
     "two files would both be written to pnmhost_usage_dir/pnmhost_usage.pgm", "convert"},
};

// Failures name the case rather than dump its bytes.
void PrintTo(const UsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class UsageError : public testing::TestWithParam<UsageCase> {};

// Nothing on standard output: what is wrong and where to read more, two lines on the error
// stream. No file is read, so none of the names needs to exist.
TEST_P(UsageError, SaysWhatIsWrongAndWhereToReadMore)
{
    const UsageCase& c = GetParam();
    const PnmhostRun run = runPnmhost(c.arguments);
    // The command is looked at through its first character, so a row must give "" and not a null
    // pointer when it means the program's help.
    const std::string help = *c.command == '\0' ? "pnmhost --help"
                                                : std::string("pnmhost ") + c.command + " --help";
    EXPECT_EQ(run.output, "");
    // For "info --xml pnmhost_usage.pgm" this is "pnmhost: unknown option --xml", then "try
    // 'pnmhost info --help'", each on its own line. Comparing the whole text also rules out a
    // third line.
    EXPECT_EQ(run.errors, std::string("pnmhost: ") + c.message + "\ntry '" + help + "'\n");
    // Scripts can tell a wrong command line, 2, from a file that fails its check, 1.
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, UsageError, testing::ValuesIn(usageCases),
                         [](const testing::TestParamInfo<UsageCase>& info) {
                             return std::string(info.param.label);
                         });

// These rows call readCommandLine directly, without starting a process, so they can give arguments
// exactly as split and look at the result before any command acts on it.
struct ReadingCase {
    const char* label;
    std::vector<std::string> arguments;
    // When true, the first operand ends the reading of options, and everything from there on is
    // kept as it stands. In StopAtOperand "--to", "P5" and even "--" come back as operands after
    // "info".
    bool stopAtOperand;
    // The expected message, "" for success. When it is set, the two fields below are not compared
    // and stay empty.
    const char* problem;
    std::string options;  // "name=value;" for each option read, in order
    std::string operands;  // each operand followed by ';'
};

// The second member says whether the option takes a value, which decides if the next argument
// belongs to it. "-h" is not listed, yet ShortHelp expects it to be read as "--help"; any other
// short option has to be listed, as "-0" is.
const std::vector<OptionRule> readingRules{
    {"--help", false}, {"--json", false}, {"--to", true}, {"-0", false}};

// An option that takes a value takes the next argument whatever it looks like, so "--to --json"
// yields the value "--json" and no --json option. A joined value starts after the first '=', so
// "--to=a=b" gives "a=b". Short options are matched whole: "-0h" is one unknown option and not two
// known ones, and "-json" does not stand for "--json".
const ReadingCase readingCases[] = {
    {"OptionsAnywhere", {"a", "--json", "b", "--to", "P5", "c"}, false, "", "--json=;--to=P5;", "a;b;c;"},
    {"JoinedValue", {"--to=P2", "a"}, false, "", "--to=P2;", "a;"},
    {"JoinedValueMayHoldEquals", {"--to=a=b"}, false, "", "--to=a=b;", ""},
    {"JoinedEmptyValue", {"--to=", "a"}, false, "", "--to=;", "a;"},
    {"ValueMayLookLikeAnOption", {"--to", "--json"}, false, "", "--to=--json;", ""},
    {"ShortHelp", {"a", "-h"}, false, "", "--help=;", "a;"},
    {"DoubleDashEndsOptions", {"--json", "--", "--to", "-h", "-"}, false, "", "--json=;", "--to;-h;-;"},
    {"LaterDoubleDashIsAnOperand", {"--", "a", "--"}, false, "", "", "a;--;"},
    {"DashIsAnOperand", {"-", "--json"}, false, "", "--json=;", "-;"},
    {"StopAtOperand", {"--json", "info", "--to", "P5", "--"}, true, "", "--json=;", "info;--to;P5;--;"},
    {"UnknownLongOption", {"a", "--xml"}, false, "unknown option --xml", "", ""},
    {"UnknownJoinedOption", {"--xml=1"}, false, "unknown option --xml", "", ""},
    {"ShortOption", {"a", "-0", "b"}, false, "", "-0=;", "a;b;"},
    {"ShortOptionAfterDoubleDash", {"--", "-0"}, false, "", "", "-0;"},
    {"UnknownShortOption", {"-j", "4"}, false, "unknown option -j", "", ""},
    {"ShortOptionsAreNotJoined", {"-0h"}, false, "unknown option -0h", "", ""},
    {"ShortOptionWithValue", {"-0=1"}, false, "-0 takes no value", "", ""},
    {"ShortFormOfALongOption", {"-json"}, false, "unknown option -json", "", ""},
    {"MissingValue", {"a", "--to"}, false, "--to needs a value", "", ""},
    {"ValueForAFlag", {"--json=1"}, false, "--json takes no value", "", ""},
};

void PrintTo(const ReadingCase& c, std::ostream* os)
{
    *os << c.label;
}

class CommandLineReading : public testing::TestWithParam<ReadingCase> {};

TEST_P(CommandLineReading, SplitsOptionsFromOperands)
{
    const ReadingCase& c = GetParam();
    CommandLine line;
    const std::string problem = readCommandLine(c.arguments, readingRules, c.stopAtOperand, &line);
    EXPECT_EQ(problem, c.problem);
    // After a problem the contents of line are left unchecked, so a row for a failing command line
    // promises nothing about what was read before it.
    if (!problem.empty()) return;
    std::string options;
    // Flattened to one string so that order and number are compared too. A flag has an empty value
    // and shows as "--json=;", and "--to=" gives "--to=;" in the same way.
    for (const GivenOption& option : line.options) options += option.name + "=" + option.value + ";";
    std::string operands;
    for (const std::string& operand : line.operands) operands += operand + ";";
    EXPECT_EQ(options, c.options);
    EXPECT_EQ(operands, c.operands);
}

INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineReading, testing::ValuesIn(readingCases),
                         [](const testing::TestParamInfo<ReadingCase>& info) {
                             return std::string(info.param.label);
                         });

// A plain TEST can share this name with the parameterized fixture, because the rows above run as
// Arguments/CommandLineReading.
TEST(CommandLineReading, LastValueOfAnOptionCounts)
{
    CommandLine line;
    // Mixes the separate and the joined spelling, to show that they count as the same option. An
    // assertion, since the lookups below mean nothing if the reading failed.
    ASSERT_EQ(readCommandLine({"--to", "P2", "--to=P5"}, readingRules, false, &line), "");
    EXPECT_EQ(optionValue(line, "--to", "none"), "P5");
    // The third argument comes back when the option was not given at all. "--json" is known to the
    // rules but absent from this line.
    EXPECT_EQ(optionValue(line, "--json", "none"), "none");
    EXPECT_TRUE(hasOption(line, "--to"));
    EXPECT_FALSE(hasOption(line, "--json"));
}

// The build's libraries, at the build tree's top.
#if defined(_WIN32)
const std::string moduleLibrary = buildTopPath("pnmfilter.dll");
const std::string partialModule = buildTopPath("pnmhost_partial_module.dll");
// On Windows the message adds the entry's ordinal to its name, so the expected text differs by
// platform.
const char missingEntry[] = "fltLoad (ordinal 101)";
#else
// This and partialModule must stay above placementCases and unusableModules. Those tables copy the
// paths while they are built at program start, which happens in the order of definition.
const std::string moduleLibrary = buildTopPath("libpnmfilter.so");
const std::string partialModule = buildTopPath("libpnmhost_partial_module.so");
const char missingEntry[] = "fltLoad";
#endif

// The expected output has no field, since the point of the table is that all its rows give the
// same one, apart from the file's name.
struct PlacementCase {
    const char* label;
    std::string arguments;
};

// The same description whichever way the options are written; a file whose name starts with a
// dash comes after "--".
const PlacementCase placementCases[] = {
    {"OptionFirst", "info --json pnmhost_place.pgm"},
    {"OptionLast", "info pnmhost_place.pgm --json"},
    {"ModuleAfterCommand", std::string("info --json --module ") + moduleLibrary + " pnmhost_place.pgm"},
    {"ModuleJoinedAfterFile", std::string("info pnmhost_place.pgm --module=") + moduleLibrary + " --json"},
    {"ModuleJoinedBeforeCommand", std::string("--module=") + moduleLibrary + " info --json pnmhost_place.pgm"},
    {"DashedNameAfterDoubleDash", "info --json -- -pnmhost_place.pgm"},
};

void PrintTo(const PlacementCase& c, std::ostream* os)
{
    *os << c.label;
}

class OptionPlacement : public testing::TestWithParam<PlacementCase> {};

TEST_P(OptionPlacement, GivesTheSameDescription)
{
    const std::string pgm = "P5\n2 1\n255\n\x05\x06";
    writeFixture("pnmhost_place.pgm", pgm);
    // Written for every row, though only DashedNameAfterDoubleDash reads it. Both files hold the
    // same bytes, so nothing but the name can differ in the output.
    writeFixture("-pnmhost_place.pgm", pgm);
    const PnmhostRun run = runPnmhost(GetParam().arguments);
    // The output repeats the name as it was given. The search is for "-pnmhost" because a lone
    // dash would also match "--json".
    const std::string name =
        GetParam().arguments.find("-pnmhost") != std::string::npos ? "-pnmhost_place.pgm" : "pnmhost_place.pgm";
    // An imageSize of 4 is not the count of pixel bytes: this image has two, and the 1 x 1 image
    // in ExplicitModuleFileIsUsed is given 4 as well.
    EXPECT_EQ(run.output, "{\"file\":\"" + name +
                              "\",\"magic\":\"P5\",\"formatCode\":105,\"plain\":false,\"width\":2,"
                              "\"height\":1,\"maxValue\":255,\"bitsPerPixel\":8,\"imageSize\":4}\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

INSTANTIATE_TEST_SUITE_P(CommandLines, OptionPlacement, testing::ValuesIn(placementCases),
                         [](const testing::TestParamInfo<PlacementCase>& info) {
                             return std::string(info.param.label);
                         });

struct HelpCase {
    const char* arguments;
    // Ends with the newline, so the test compares the complete first line and not just its
    // beginning.
    const char* firstLine;
};

const HelpCase helpCases[] = {
    {"--help", "usage: pnmhost [--module PATH] COMMAND ...\n"},
    {"info --help", "usage: pnmhost info [--json] FILE...\n"},
    {"check --help", "usage: pnmhost check FILE...\n"},
    {"convert --help", "usage: pnmhost convert [-q] IN OUT [--to VARIANT | --ascii] [--scale-levels]\n"},
    {"convert a.pgm --help", "usage: pnmhost convert [-q] IN OUT [--to VARIANT | --ascii] [--scale-levels]\n"},
    {"-h", "usage: pnmhost [--module PATH] COMMAND ...\n"},
    {"info -h", "usage: pnmhost info [--json] FILE...\n"},
    {"check a.pgm -h", "usage: pnmhost check FILE...\n"},
    {"convert -h a.pgm", "usage: pnmhost convert [-q] IN OUT [--to VARIANT | --ascii] [--scale-levels]\n"},
};

class Help : public testing::TestWithParam<HelpCase> {};

TEST_P(Help, PrintsUsageOnStandardOutputAndSucceeds)
{
    const PnmhostRun run = runPnmhost(GetParam().arguments);
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix without scanning the rest of the text. The output is printed on failure because the
    // comparison itself shows only positions.
    EXPECT_EQ(run.output.rfind(GetParam().firstLine, 0), 0u) << run.output;
    // A summary: where the whole manual is comes last.
    const std::string pointer = "\nThe whole manual: man pnmhost, or docs/pnmhost.md.\n";
    // Must come before the subtraction below and must end the test when it fails: with a shorter
    // output the unsigned difference would wrap around and substr would throw.
    ASSERT_GE(run.output.size(), pointer.size());
    EXPECT_EQ(run.output.substr(run.output.size() - pointer.size()), pointer);
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
}

// With no name function the tests are numbered from 0, so a row put in the middle changes the
// names of those after it.
INSTANTIATE_TEST_SUITE_P(Commands, Help, testing::ValuesIn(helpCases));

TEST(CommandLine, HelpNamesEveryCommand)
{
    const PnmhostRun run = runPnmhost("--help");
    // The two leading blanks belong to the search: they match the indented list of commands, not a
    // usage line. Both forms of convert are looked for.
    for (const char* command : {"  info [--json] FILE...", "  check FILE...", "  convert IN OUT",
                                "  convert --out-dir DIR --to VARIANT [--jobs N] FILE..."}) {
        EXPECT_NE(run.output.find(command), std::string::npos) << command;
    }
}

TEST(CommandLine, VersionPrintsOneLine)
{
    const PnmhostRun run = runPnmhost("--version");
    // The version is spelled out here, so raising the program's version means changing this line
    // too.
    EXPECT_EQ(run.output, "pnmhost 1.0\n");
    EXPECT_EQ(run.status, 0);
}

TEST(ModuleLoading, ExplicitModuleFileIsUsed)
{
    writeFixture("pnmhost_explicit.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run =
        runPnmhost(std::string("--module ") + moduleLibrary + " info pnmhost_explicit.pgm");
    // The text does not tell which library was loaded. What the case shows is that an explicit
    // path to the build's own library works, where an unusable one would end with status 2.
    EXPECT_EQ(run.output,
              "pnmhost_explicit.pgm: P5 raw graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4\n");
    EXPECT_EQ(run.status, 0);
}

// The rows differ only in why the module cannot be used: the file is absent, is no library, or
// lacks entries.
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
    // This file exists but holds an image, so opening it as a library fails for another reason
    // than a missing path does.
    writeFixture("pnmhost_not_a_library.bin", "P5\n1 1\n255\n\x05");
    // The image itself is good, so a failure can only come from the module.
    writeFixture("pnmhost_for_module.pgm", "P5\n1 1\n255\n\x05");
    const PnmhostRun run =
        runPnmhost("--module " + GetParam().modulePath + " info pnmhost_for_module.pgm");
    // An empty standard output shows that info did not get as far as describing the file. The
    // wording of the error is left to NamesTheFirstMissingEntry.
    EXPECT_EQ(run.output, "");
    // The same status as for a wrong command line, and unlike the 1 for a file that fails.
    EXPECT_EQ(run.status, 2);
}

INSTANTIATE_TEST_SUITE_P(Modules, UnusableModule, testing::ValuesIn(unusableModules),
                         [](const testing::TestParamInfo<ModuleCase>& info) {
                             return std::string(info.param.label);
                         });

TEST(ModuleLoading, NamesTheFirstMissingEntry)
{
    writeFixture("pnmhost_for_module.pgm", "P5\n1 1\n255\n\x05");
    // Uses the variant that puts the error stream into run.output, where UnusableModule above
    // finds nothing for the same kind of module.
    const PnmhostRun run = runPnmhostWithErrors(std::string("--module ") + partialModule +
                                                " info pnmhost_for_module.pgm");
    // The complete output is this one line, so the search stops at the first entry it cannot find
    // and does not list others. The path appears as it was given to --module.
    EXPECT_EQ(run.output, std::string("pnmhost: module ") + partialModule + " has no entry " +
                              missingEntry + "\n");
    EXPECT_EQ(run.status, 2);
}

}  // namespace
