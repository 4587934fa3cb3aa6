// --files-from LIST and -0: the names a command works on, read from a file or standard input, as
// find, split, xargs and a scheduler's job array hand them over; run as a process, and the
// splitting of a list's bytes tested directly.
#include <gtest/gtest.h>

#include <algorithm>

#include <ostream>
#include <string>
#include <vector>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tools/pnmhost/command/file_list.h"

namespace {

// One list and what must come of it, run both through splitFileList in one piece and through a
// ListSplitter in chunks, so an expectation here holds for either way in.
struct SplitCase {
    const char* label;
    std::string bytes;
    // When true a NUL ends each name, and line feeds, CRs and a byte order mark stay part of it;
    // when false a line feed does, and a NUL is a problem.
    bool nulSeparated;
    ListProblem problem;
    std::vector<std::string> names;  // those before the problem
};

// Short for a list read to its end without a problem, to keep the table below narrow.
constexpr ListProblem whole = ListProblem::none;
// The longest name a line may hold, and one byte more.
const std::string longestName(longestListedName, 'n');
// Objects of one source file are initialized in the order they are defined, so both names have to
// stand above splitCases, whose strings are built from them.
const std::string tooLongName(longestListedName + 1, 'n');

// Lists holding a NUL use the _bytes literal, as a string made from a plain literal would stop at
// the first one. The byte order mark is a literal of its own because a hex escape takes in every
// hex digit that follows, the 'a' of "a.pgm" included. Runs of separators have a limit too: after
// "a.pgm", longestListedName + 1 line feeds end the name and leave longestListedName empty lines,
// which pass; one more gives onlySeparators.
const SplitCase splitCases[] = {
    {"OneNameALine", "a.pgm\nb c.pgm\n", false, whole, {"a.pgm", "b c.pgm"}},
    {"LastLineWithoutLineEnd", "a.pgm\nb.pgm", false, whole, {"a.pgm", "b.pgm"}},
    {"BlanksBelongToTheName", " a.pgm \n\t\n", false, whole, {" a.pgm ", "\t"}},
    {"EmptyLinesAreSkipped", "\n\na.pgm\n\n\nb.pgm\n\n", false, whole, {"a.pgm", "b.pgm"}},
    {"CrLfLineEnds", "a.pgm\r\nb.pgm\r\n\r\n", false, whole, {"a.pgm", "b.pgm"}},
    {"CrAtTheVeryEnd", "a.pgm\r", false, whole, {"a.pgm"}},
    {"OnlyTheCrOfTheLineEndGoes", "a\rb.pgm\r\r\n", false, whole, {"a\rb.pgm\r"}},
    {"ByteOrderMarkAtTheStartOnly", "\xEF\xBB\xBF" "a.pgm\n\xEF\xBB\xBF" "b.pgm\n", false, whole,
     {"a.pgm", "\xEF\xBB\xBF" "b.pgm"}},
    {"NothingAtAll", "", false, whole, {}},
    {"OnlyLineEnds", "\n\r\n\n", false, whole, {}},
    {"NulInALineList", "a.pgm\0b.pgm\0"_bytes, false, ListProblem::holdsNul, {}},
    {"NulSeparated", "a.pgm\0b c.pgm\0"_bytes, true, whole, {"a.pgm", "b c.pgm"}},
    {"NulSeparatedNamesKeepEveryOtherByte", "a\nb.pgm\0c.pgm\r\n\0\xEF\xBB\xBF" "d\0"_bytes, true,
     whole, {"a\nb.pgm", "c.pgm\r\n", "\xEF\xBB\xBF" "d"}},
    {"NulSeparatedLastNameWithoutNul", "\0\0a.pgm\0\0b.pgm"_bytes, true, whole, {"a.pgm", "b.pgm"}},
    {"OnlyNuls", "\0\0"_bytes, true, whole, {}},
    {"NulAfterNamesStopsThere", "a.pgm\nb.pgm\nc\0d\n"_bytes, false, ListProblem::holdsNul, {"a.pgm", "b.pgm"}},
    {"LongestNameWithCrLf", longestName + "\r\n" + longestName, false, whole, {longestName, longestName}},
    {"LongestNulSeparatedName", longestName + '\0', true, whole, {longestName}},
    {"LineOneByteTooLong", "a.pgm\n" + tooLongName + "\nb.pgm\n", false, ListProblem::lineTooLong, {"a.pgm"}},
    {"LastLineOneByteTooLong", "a.pgm\n" + tooLongName, false, ListProblem::lineTooLong, {"a.pgm"}},
    {"TooLongEvenWithoutItsCr", tooLongName + "\r\n", false, ListProblem::lineTooLong, {}},
    {"NulSeparatedNameTooLong", tooLongName + '\0', true, ListProblem::lineTooLong, {}},
    {"EmptyLinesAsManyAsANameHolds", "a.pgm" + std::string(longestListedName + 1, '\n') + "b.pgm", false, whole,
     {"a.pgm", "b.pgm"}},
    {"EmptyLinesMoreThanANameHolds", "a.pgm" + std::string(longestListedName + 2, '\n') + "b.pgm", false,
     ListProblem::onlySeparators, {"a.pgm"}},
    {"NulsMoreThanANameHolds", std::string(longestListedName + 1, '\0'), true, ListProblem::onlySeparators, {}},
    // A NUL within a name's room and its CR is one; past it the line is too long first.
    {"NulRightAfterTheLongestName", "a.pgm\n" + longestName + "r" + '\0' + "\n", false, ListProblem::holdsNul,
     {"a.pgm"}},
    {"NulPastTheLongestLine", "a.pgm\n" + tooLongName + "r" + '\0' + "\n", false, ListProblem::lineTooLong,
     {"a.pgm"}},
};

// GoogleTest finds this by the type of its argument, so it must stay in the namespace of
// SplitCase. Without it a failure would print the object's raw memory.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.label;
}

class FileListSplit : public testing::TestWithParam<SplitCase> {};

// Each list is split twice over: at once onto a vector that already holds a name, then piece by
// piece onto an empty one. Both must give the same problem and the same names, those read before a
// problem included.
TEST_P(FileListSplit, GivesTheNamesInOrder)
{
    const SplitCase& c = GetParam();
    // Appended after what is there already: the command line's own names.
    std::vector<std::string> names{"given.pgm"};
    // The names found before a problem stay in the vector, so the comparison below is made
    // whatever the answer is.
    EXPECT_EQ(splitFileList(c.bytes, c.nulSeparated, &names), c.problem);
    std::vector<std::string> expected{"given.pgm"};
    expected.insert(expected.end(), c.names.begin(), c.names.end());
    EXPECT_EQ(names, expected);

    // A reader hands the bytes over in chunks: wherever they are cut, the same names and the
    // same problem.
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        // The checks below are the same lines for each chunk size; this puts the size at fault
        // into the failure message.
        SCOPED_TRACE("chunks of " + std::to_string(chunk));
        // A new splitter for each size: it carries an unfinished name from one call to the next,
        // so a used one would bring along what the last round left.
        ListSplitter splitter;
        splitter.nulSeparated = c.nulSeparated;
        std::vector<std::string> chunked;
        ListProblem problem = ListProblem::none;
        // Stops at the first problem, as nothing after it may add names. The last piece is cut to
        // what is left: with chunks of 7, the 11 bytes of "a.pgm\nb.pgm" go in as 7 and 4, the cut
        // falling inside the second name. An empty list never enters the loop.
        for (std::size_t at = 0; at < c.bytes.size() && problem == ListProblem::none; at += chunk) {
            problem = splitListBytes(&splitter, c.bytes.data() + at, std::min(chunk, c.bytes.size() - at), &chunked);
        }
        // Only the end of the list shows that a last name without a separator is complete, or that
        // a CR in last place belongs to a line end, as in "a.pgm\r". Ending the list can bring up
        // a problem of its own, so its answer is kept; after an earlier problem it is not called.
        if (problem == ListProblem::none) problem = endList(&splitter, &chunked);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(chunked, c.names);
    }
}

// The labels become parts of test names, so each must be unique within its table and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Lists, FileListSplit, testing::ValuesIn(splitCases),
                         [](const testing::TestParamInfo<SplitCase>& info) {
                             return std::string(info.param.label);
                         });

// Ends in its slash, so a path is made by adding a name to it. It has to be defined above the
// tables here, whose strings are built from it.
const std::string folder = "pnmhost_lists/";
// "日本", in UTF-8.
const std::string japan = folder + "\xe6\x97\xa5\xe6\x9c\xac.pgm";

// The images the lists name, and how info describes each.
struct Image {
    std::string name;
    std::string bytes;
    // What info prints after the name and ": ". Empty for broken.pgm, which only the check test
    // lists.
    std::string description;
};

// The image size is 4 for a row of two bytes, of one byte and of three bits alike, so it is not
// the number of sample bytes in the file. broken.pgm promises 2 x 2 samples but holds three, which
// leaves its second row one short.
const Image images[] = {
    {folder + "a b.pgm", "P5\n2 1\n255\n\x05\x06",
     "P5 raw graymap, 2 x 1, maximum 255, 8 bits per pixel, image size 4"},
    {folder + "c.pgm", "P2\n1 1\n15\n7\n",
     "P2 plain graymap, 1 x 1, maximum 15, 8 bits per pixel, image size 4"},
    {folder + "-d.pbm", "P1\n3 1\n1 0 1\n", "P1 plain bitmap, 3 x 1, 1 bit per pixel, image size 4"},
    {japan, "P5\n1 1\n255\n\x09", "P5 raw graymap, 1 x 1, maximum 255, 8 bits per pixel, image size 4"},
    {folder + "broken.pgm", "P5\n2 2\n255\n\x01\x02\x03", ""},
};

// Begins with a fresh folder, so a test calls this first and writes its lists and makes its output
// folder afterwards.
void writeImages()
{
    freshDirectory(folder);
    for (const Image& image : images) writeFixture(image.name, image.bytes);
}

// info's lines for `names`, in that order.
std::string described(const std::vector<std::string>& names)
{
    // Goes through the names, not the images, so the lines follow the list's order and a name
    // listed twice gives two lines. A name that is not among the images adds nothing.
    std::string lines;
    for (const std::string& name : names) {
        for (const Image& image : images) {
            if (image.name == name) lines += name + ": " + image.description + "\n";
        }
    }
    return lines;
}

// A list that info must take without complaint: each case expects status 0 and an empty error
// stream.
struct ListCase {
    const char* label;
    std::string list;  // written as pnmhost_lists/list.txt
    const char* options;
    std::vector<std::string> names;  // described in this order
};

// A NUL is added as a character, since one inside a plain literal would cut the string short. In
// the last case two NULs in a row enclose an empty name, which is skipped as an empty line is.
// Some lists put c.pgm before "a b.pgm", so output sorted by name would fail.
const ListCase listCases[] = {
    {"NamesWithBlanks", folder + "a b.pgm\n" + folder + "c.pgm\n", "", {folder + "a b.pgm", folder + "c.pgm"}},
    {"LastLineWithoutLineEnd", folder + "c.pgm\n" + folder + "a b.pgm", "",
     {folder + "c.pgm", folder + "a b.pgm"}},
    {"EmptyLinesSkipped", "\n\n" + folder + "c.pgm\n\n\n" + folder + "a b.pgm\n\n", "",
     {folder + "c.pgm", folder + "a b.pgm"}},
    {"WrittenOnWindows", "\xEF\xBB\xBF" + folder + "a b.pgm\r\n" + folder + "c.pgm\r\n", "",
     {folder + "a b.pgm", folder + "c.pgm"}},
    {"NameInAnotherScript", japan + "\n", "", {japan}},
    {"SameNameTwice", folder + "c.pgm\n" + folder + "c.pgm\n", "", {folder + "c.pgm", folder + "c.pgm"}},
    {"NulSeparated", folder + "a b.pgm" + '\0' + folder + "c.pgm" + '\0', "-0",
     {folder + "a b.pgm", folder + "c.pgm"}},
    {"NulSeparatedLastNameWithoutNul", folder + "c.pgm" + '\0' + '\0' + japan, "-0",
     {folder + "c.pgm", japan}},
};

void PrintTo(const ListCase& c, std::ostream* os)
{
    *os << c.label;
}

class FilesFrom : public testing::TestWithParam<ListCase> {};

// The same lines from a named list and from one on standard input.
TEST_P(FilesFrom, DescribesEveryListedFile)
{
    const ListCase& c = GetParam();
    writeImages();
    writeFixture(folder + "list.txt", c.list);
    // The second source is "-" followed by a redirection, which the command interpreter takes off
    // the line: pnmhost sees only "--files-from -" and finds the list on its standard input.
    for (const std::string& source : {folder + "list.txt", "- < " + folder + "list.txt"}) {
        const PnmhostRun run = runPnmhost("info " + std::string(c.options) + " --files-from " + source);
        EXPECT_EQ(run.output, described(c.names)) << source;
        EXPECT_EQ(run.errors, "") << source;
        EXPECT_EQ(run.status, 0) << source;
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, FilesFrom, testing::ValuesIn(listCases),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return std::string(info.param.label);
                         });

// The last image stands behind both lists on the command line and is still described before either
// list's names. The two lists use the two spellings of the option, with a blank and with '='.
TEST(FilesFrom, NamesOnTheCommandLineComeFirstThenEachListInTurn)
{
    writeImages();
    writeFixture(folder + "first.txt", folder + "a b.pgm\n");
    writeFixture(folder + "second.txt", folder + "-d.pbm\n");
    const PnmhostRun run = runPnmhost("info --files-from " + folder + "first.txt " + folder +
                                      "c.pgm --files-from=" + folder + "second.txt " + japan);
    EXPECT_EQ(run.output,
              described({folder + "c.pgm", japan, folder + "a b.pgm", folder + "-d.pbm"}));
    EXPECT_EQ(run.status, 0);
}

// No name of a list is read as an option, whatever it starts with.
TEST(FilesFrom, ANameInAListIsNeverAnOption)
{
    writeImages();
    writeFixture(folder + "list.txt", folder + "-d.pbm\n--json\n-h\n");
    // Read as options, --json would change the form of the output and -h would ask for help. Both
    // are tried as files instead, fail to open and turn the status to 1, while the file before
    // them is described as usual.
    const PnmhostRun run = runPnmhost("info --files-from " + folder + "list.txt");
    EXPECT_EQ(run.output, described({folder + "-d.pbm"}));
    EXPECT_EQ(run.errors,
              "--json: cannot open: OpenFailed (No such file or directory)\n"
              "-h: cannot open: OpenFailed (No such file or directory)\n");
    EXPECT_EQ(run.status, 1);
}

// The damaged file stands in the middle to show that the files after it are still checked. Rows
// count from 0: broken.pgm has row 0 whole and one of the two samples of row 1, hence "row 1 of
// 2". Its line goes to the error stream, apart from the two good ones.
TEST(FilesFrom, CheckTakesItsFilesFromStandardInput)
{
    writeImages();
    writeFixture(folder + "list.txt", folder + "a b.pgm\n" + folder + "broken.pgm\n" + folder + "c.pgm\n");
    const PnmhostRun run = runPnmhost("check --files-from - < " + folder + "list.txt");
    EXPECT_EQ(run.output, folder + "a b.pgm: fine: P5, 2 x 1, 1 rows decoded\n" + folder +
                              "c.pgm: fine: P2, 1 x 1, 1 rows decoded\n");
    EXPECT_EQ(run.errors,
              folder + "broken.pgm: truncated at row 1 of 2: BadFormat (file ends inside a row)\n");
    EXPECT_EQ(run.status, 1);
}

// With --json a file that cannot be opened gets its object on standard output, in its place among
// the others, and the status is still 1. No image is called gone.pgm, and writeImages gives each
// test a fresh folder.
TEST(FilesFrom, JsonLinesForEveryListedFile)
{
    writeImages();
    writeFixture(folder + "list.txt", folder + "a b.pgm" + '\0' + folder + "gone.pgm" + '\0');
    const PnmhostRun run = runPnmhost("info --json -0 --files-from " + folder + "list.txt");
    EXPECT_EQ(run.output,
              "{\"file\":\"" + folder +
                  "a b.pgm\",\"magic\":\"P5\",\"formatCode\":105,\"plain\":false,\"width\":2,"
                  "\"height\":1,\"maxValue\":255,\"bitsPerPixel\":8,\"imageSize\":4}\n"
                  "{\"file\":\"" + folder +
                  "gone.pgm\",\"error\":\"cannot open\",\"result\":\"OpenFailed\",\"meaning\":"
                  "\"No such file or directory\"}\n");
    EXPECT_EQ(run.status, 1);
}

// One way of bringing a list to standard input. The producer is a command without its pipe sign,
// which the test adds.
struct FeedCase {
    const char* label;
    std::string producer;  // "" when the list comes by redirection
    // Written to list.txt before the run, where both the producer and the redirection read it.
    std::string list;
    const char* options;
};

#if defined(_WIN32)
// The command interpreter's own copy to its output; its options start with '/'.
const std::string listCopy = "type pnmhost_lists\\list.txt";
#else
// cat hands on every byte unchanged, NULs included, so this copy serves both kinds of list.
const std::string listCopy = "cat " + folder + "list.txt";
#endif

// The two lists name the same files in the same order, so one expected output does for all the
// feeds.
const std::string batchNames = folder + "a b.pgm\n" + folder + "c.pgm\n" + japan + "\n";
const std::string batchNames0 =
    folder + "a b.pgm" + '\0' + folder + "c.pgm" + '\0' + japan + '\0';

const FeedCase feedCases[] = {
    {"LinesThroughAPipe", listCopy, batchNames, ""},
    {"LinesByRedirection", "", batchNames, ""},
#if !defined(_WIN32)
    // The command interpreter's type stops at the first NUL.
    {"NulSeparatedThroughAPipe", listCopy, batchNames0, "-0"},
#endif
    {"NulSeparatedByRedirection", "", batchNames0, "-0"},
};

void PrintTo(const FeedCase& c, std::ostream* os)
{
    *os << c.label;
}

class BatchFromStandardInput : public testing::TestWithParam<FeedCase> {};

// A whole batch fed from standard input. The lines are expected in the list's order although two
// jobs share the work, and the saved files are read back, so a right line about a wrong file would
// still fail.
TEST_P(BatchFromStandardInput, ConvertsEveryListedFile)
{
    const FeedCase& c = GetParam();
    writeImages();
    // Comes after writeImages, which starts the parent folder afresh.
    freshDirectory(folder + "out");
    writeFixture(folder + "list.txt", c.list);
    const std::string arguments = "convert --files-from - " + std::string(c.options) +
                                  " --out-dir " + folder + "out --to P5 --jobs 2";
    // A redirection follows the arguments, while a producer and its pipe have to stand before the
    // program's name, hence the two ways to run it.
    const PnmhostRun run = c.producer.empty()
                               ? runPnmhost(arguments + " < " + folder + "list.txt")
                               : runPnmhostAfter(c.producer + " |", arguments);
    EXPECT_EQ(run.output,
              folder + "a b.pgm: saved as " + folder + "out/a b.pgm (P5, 2 x 1, 8 bits per pixel)\n" +
                  folder + "c.pgm: saved as " + folder + "out/c.pgm (P5, 1 x 1, 8 bits per pixel)\n" +
                  japan + ": saved as " + folder + "out/\xe6\x97\xa5\xe6\x9c\xac.pgm (P5, 1 x 1, 8 bits per pixel)\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(pnmSummary(folder + "out/a b.pgm"), "P5 2 x 1 max 255: 5 6");
    // The maximum of 15 is kept along with the sample 7; scaled to a maximum of 255 the sample
    // would be 119.
    EXPECT_EQ(pnmSummary(folder + "out/c.pgm"), "P5 1 x 1 max 15: 7");
    EXPECT_EQ(pnmSummary(folder + "out/\xe6\x97\xa5\xe6\x9c\xac.pgm"), "P5 1 x 1 max 255: 9");
}

INSTANTIATE_TEST_SUITE_P(Feeds, BatchFromStandardInput, testing::ValuesIn(feedCases),
                         [](const testing::TestParamInfo<FeedCase>& info) {
                             return std::string(info.param.label);
                         });

#if !defined(_WIN32)
// find's own output, a name with a line feed in it included, which only -0 carries whole.
TEST(FilesFrom, FindPrint0FeedsABatch)
{
    // One file lies a folder deeper than the others. The folders of the input are dropped, so it
    // has to arrive as found/z.pgm beside them.
    freshDirectory(folder + "tree/sub");
    freshDirectory(folder + "found");
    writeFixture(folder + "tree/x y.pgm", "P2\n1 1\n255\n3\n");
    writeFixture(folder + "tree/new\nline.pgm", "P5\n1 1\n255\n\x04");
    writeFixture(folder + "tree/sub/z.ppm", "P3\n1 1\n255\n255 0 0\n");
    // find lists files in no fixed order, so the names are sorted, by their bytes and
    // NUL-separated like the list itself: "new", "sub", "x y". Without that the expected lines
    // could come in another order.
    const PnmhostRun run =
        runPnmhostAfter("find " + folder + "tree -type f -print0 | LC_ALL=C sort -z |",
                      "convert --files-from - -0 --out-dir " + folder + "found --to P5");
    // The line feed is shown as an escape: it would forge a line of its own.
    EXPECT_EQ(run.output, folder + "tree/new\\nline.pgm: saved as " + folder +
                              "found/new\\nline.pgm (P5, 1 x 1, 8 bits per pixel)\n" + folder +
                              "tree/sub/z.ppm: saved as " + folder +
                              "found/z.pgm (P5, 1 x 1, 8 bits per pixel)\n" + folder +
                              "tree/x y.pgm: saved as " + folder +
                              "found/x y.pgm (P5, 1 x 1, 8 bits per pixel)\n");
    EXPECT_EQ(run.errors, "");
    EXPECT_EQ(run.status, 0);
    // The saved file's name holds the real line feed; the escape is only in the printed line.
    EXPECT_EQ(directoryEntries(folder + "found"),
              (std::vector<std::string>{"new\nline.pgm", "x y.pgm", "z.pgm"}));
    EXPECT_EQ(pnmSummary(folder + "found/new\nline.pgm"), "P5 1 x 1 max 255: 4");
    EXPECT_EQ(pnmSummary(folder + "found/x y.pgm"), "P5 1 x 1 max 255: 3");
    // The one color image of the three: pure red becomes gray 76, as 0.299 x 255 is 76.2.
    EXPECT_EQ(pnmSummary(folder + "found/z.pgm"), "P5 1 x 1 max 255: 76");
}
#endif

// A command line that must be refused as a whole, before it has described or converted anything.
struct ListUsageCase {
    const char* label;
    std::string arguments;
    std::string message;  // the first line, after "pnmhost: "
    // The command whose --help the second line of the message points to.
    const char* command;
};

const ListUsageCase listUsageCases[] = {
    {"MissingList", "info --files-from " + folder + "no_such_list.txt",
     "cannot read the file list " + folder + "no_such_list.txt: No such file or directory", "info"},
    {"DirectoryAsList", "check --files-from " + folder + "out",
     "cannot read the file list " + folder + "out: Is a directory", "check"},
    {"LineLongerThanAName", "info --files-from " + folder + "long.txt",
     "the file list " + folder + "long.txt holds a line longer than a file name can be (" +
         std::to_string(longestListedName) + " bytes), at line 2", "info"},
    {"NameLongerThanAName", "check -0 --files-from - < " + folder + "long.txt",
     "the file list on standard input holds a name longer than a file name can be (" +
         std::to_string(longestListedName) + " bytes), at name 1", "check"},
    {"EmptyList", "info --files-from " + folder + "empty.txt",
     "the file list " + folder + "empty.txt names no file", "info"},
    {"OnlyEmptyLines", "check --files-from " + folder + "blank.txt",
     "the file list " + folder + "blank.txt names no file", "check"},
    {"EmptyListBesideNames", "info " + folder + "c.pgm --files-from " + folder + "empty.txt",
     "the file list " + folder + "empty.txt names no file", "info"},
    {"EmptyStandardInput", "info --files-from - < " + folder + "empty.txt",
     "the file list on standard input names no file", "info"},
    {"EmptyShareOfABatch", "convert --out-dir " + folder + "out --to P5 -0 --files-from " + folder + "nuls.txt",
     "the file list " + folder + "nuls.txt names no file", "convert"},
    {"NulSeparatedListWithoutZero", "info --files-from " + folder + "names0.txt",
     "the file list " + folder + "names0.txt holds NUL bytes; -0 reads a NUL-separated list", "info"},
    {"NulSeparatedStandardInputWithoutZero", "check --files-from - < " + folder + "names0.txt",
     "the file list on standard input holds NUL bytes; -0 reads a NUL-separated list", "check"},
    {"ZeroWithoutList", "check " + folder + "c.pgm -0", "-0 needs --files-from", "check"},
    {"ZeroWithoutListForAPair", "convert " + folder + "c.pgm x.pgm -0", "-0 needs --files-from", "convert"},
    {"ZeroWithAValue", "info --files-from " + folder + "names0.txt -0=1", "-0 takes no value", "info"},
    {"ListForAPair", "convert " + folder + "c.pgm x.pgm --files-from " + folder + "names.txt",
     "--files-from needs --out-dir", "convert"},
    {"ListWithoutValue", "info --files-from", "--files-from needs a value", "info"},
    {"ListEmptyValue", "info --files-from= " + folder + "c.pgm", "--files-from needs a file", "info"},
    {"StandardInputTwice", "info --files-from - --files-from=- < " + folder + "names.txt",
     "--files-from - is given twice; standard input holds one list", "info"},
    {"StandardInputAsListAndImage", "check - --files-from - < " + folder + "names.txt",
     "- is an image and --files-from - a list: standard input holds one of them", "check"},
    {"ListedAndGivenFileToOneName",
     "convert --out-dir " + folder + "out --to P5 " + folder + "c.pgm --files-from " + folder + "names.txt",
     "two files would both be written to " + folder + "out/c.pgm", "convert"},
};

void PrintTo(const ListUsageCase& c, std::ostream* os)
{
    *os << c.label;
}

class FileListUsage : public testing::TestWithParam<ListUsageCase> {};

// Two lines on the error stream, status 2, and no file read: nothing on standard output.
TEST_P(FileListUsage, SaysWhatIsWrongWithTheList)
{
    const ListUsageCase& c = GetParam();
    writeImages();
    // Serves twice: as the directory given in place of a list, and as the output folder that must
    // still be empty at the end.
    freshDirectory(folder + "out");
    writeFixture(folder + "empty.txt", "");
    // Holds line ends of both kinds and no name, so it must be refused just as the file of no
    // bytes is.
    writeFixture(folder + "blank.txt", "\n\r\n\n");
    writeFixture(folder + "nuls.txt", "\0\0"_bytes);
    writeFixture(folder + "names.txt", folder + "c.pgm\n");
    writeFixture(folder + "names0.txt", folder + "c.pgm" + '\0');
    // One byte over the limit, the shortest line that has to be refused; the good name above it
    // must not be described either.
    writeFixture(folder + "long.txt", folder + "c.pgm\n" + std::string(longestListedName + 1, 'n') + "\n");
    const PnmhostRun run = runPnmhost(c.arguments);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "pnmhost: " + c.message + "\ntry 'pnmhost " + c.command + " --help'\n");
    EXPECT_EQ(run.status, 2);
    // Checked for every case, but it matters for the convert ones: a refused batch must not leave
    // a part of its output behind.
    EXPECT_EQ(directoryEntries(folder + "out"), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(CommandLines, FileListUsage, testing::ValuesIn(listUsageCases),
                         [](const testing::TestParamInfo<ListUsageCase>& info) {
                             return std::string(info.param.label);
                         });

}  // namespace
