// pnmhost stopped by a signal at several points of a large conversion and of a batch, as a user's
// Ctrl-C, a closed terminal, `timeout` or `kill -9` stop it: afterwards its temporary folder (one
// of each run's own) and the output folders hold nothing of pnmhost's, every OUT is the old file
// or the new one byte for byte, and pnmhost ended by the signal it was sent. A write past the
// file size limit is reported, and leaves nothing either.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#if !defined(_WIN32)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/test_folder.h"

namespace {

#if !defined(_WIN32)

// A graymap whose samples follow from `seed`, so that two of them differ everywhere.
std::string graymap(int width, int height, int seed)
{
    std::string bytes = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    bytes.reserve(bytes.size() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (long i = 0; i < static_cast<long>(width) * height; ++i) bytes += static_cast<char>((i * 7 + seed) % 251);
    return bytes;
}

// What pnmhost left of its own in a folder: the names of its private folders and files.
std::vector<std::string> pnmhostNames(const std::string& folder)
{
    std::vector<std::string> own;
    for (const std::string& name : directoryEntries(folder)) {
        if (name.rfind(".pnmhost-", 0) == 0) own.push_back(name);
    }
    return own;
}

using Clock = std::chrono::steady_clock;
constexpr auto deadline = std::chrono::seconds(60);

// pnmhost as a process of the test's own, so that the test can signal it: standard input and
// output are pipes the test holds (-1 where it does not), standard error a file.
struct Child {
    pid_t pid = -1;
    int input = -1;   // the write end of pnmhost's standard input
    int output = -1;  // the read end of pnmhost's standard output
};

// `prefix` goes before pnmhost on its command line (a program that starts it in its place).
Child startPnmhost(const std::vector<std::string>& prefix, const std::vector<std::string>& arguments,
                   const std::string& temporaryFolder, const std::string& errorsFile)
{
    std::vector<std::string> words = prefix;
    words.push_back(buildTopPath("pnmhost"));
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(&word[0]);
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::string(*entry).rfind("TMPDIR=", 0) != 0) environment.push_back(*entry);
    }
    environment.push_back("TMPDIR=" + temporaryFolder);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(&entry[0]);
    envp.push_back(nullptr);

    int in[2];
    int out[2];
    Child child;
    if (pipe2(in, O_CLOEXEC) != 0) return child;
    if (pipe2(out, O_CLOEXEC) != 0) return child;
    const int errors = open(errorsFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    child.pid = fork();
    if (child.pid == 0) {
        // Only calls that are safe between fork and exec in a process with threads.
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(errors, 2);
        signal(SIGPIPE, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    close(errors);
    child.input = in[1];
    child.output = out[0];
    return child;
}

void closeEnd(int* file)
{
    if (*file >= 0) close(*file);
    *file = -1;
}

// The child's wait status; on the deadline it is killed and the test fails.
int waitForChild(Child* child)
{
    int status = 0;
    const auto end = Clock::now() + deadline;
    for (;;) {
        const pid_t done = waitpid(child->pid, &status, WNOHANG);
        if (done == child->pid) break;
        if (Clock::now() > end) {
            ADD_FAILURE() << "pnmhost did not end in time";
            kill(child->pid, SIGKILL);
            waitpid(child->pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    closeEnd(&child->input);
    closeEnd(&child->output);
    return status;
}

// Writes all of `bytes`, or until the reader is gone; false then.
bool writeAll(int file, const std::string& bytes, std::size_t from, std::size_t to)
{
    while (from < to) {
        const ssize_t done = write(file, bytes.data() + from, to - from);
        if (done <= 0) return false;
        from += static_cast<std::size_t>(done);
    }
    return true;
}

// Reads what `file` has within the deadline, at least one byte; empty at its end or the deadline.
std::string readSome(int file)
{
    pollfd wanted{file, POLLIN, 0};
    if (poll(&wanted, 1, static_cast<int>(std::chrono::milliseconds(deadline).count())) != 1) return "";
    char buffer[65536];
    const ssize_t got = read(file, buffer, sizeof buffer);
    return got > 0 ? std::string(buffer, static_cast<std::size_t>(got)) : "";
}

// Everything until the end, within the deadline.
std::string readToEnd(int file)
{
    std::string all;
    for (std::string some = readSome(file); !some.empty(); some = readSome(file)) all += some;
    return all;
}

// Opens a FIFO for reading without waiting for a writer, then reads it as a blocking file.
int openFifoForReading(const std::string& path)
{
    const int file = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (file >= 0) fcntl(file, F_SETFL, fcntl(file, F_GETFL) & ~O_NONBLOCK);
    return file;
}

// Where pnmhost is when the signal comes.
enum class Moment {
    copyingInput,    // it has read part of standard input, and waits for more
    firstBytesOut,   // its first bytes came out, and the reader has stopped reading
    afterDelay,      // a random short time after it started, over several rounds
};

enum class Scenario {
    inputToFile,    // convert - OUT, with IN on standard input and an old OUT
    fileToOutput,   // convert IN -, into a pipe
    fileToFifo,     // convert IN FIFO, a FIFO of the test's own
    fileToFile,     // convert IN OUT, over an old OUT
    batch,          // convert --jobs 8 --out-dir D, some of its OUTs old
};

struct InterruptCase {
    int signal;
    Scenario scenario;
    Moment moment;
    bool withoutProc;  // /proc hidden from pnmhost: no names for unnamed files, so no unnamed files
};

const char* signalName(int signal)
{
    switch (signal) {
    case SIGINT: return "INT";
    case SIGTERM: return "TERM";
    case SIGHUP: return "HUP";
    case SIGKILL: return "KILL";
    default: return "other";
    }
}

const char* scenarioName(Scenario scenario)
{
    switch (scenario) {
    case Scenario::inputToFile: return "InputToFile";
    case Scenario::fileToOutput: return "FileToOutput";
    case Scenario::fileToFifo: return "FileToFifo";
    case Scenario::fileToFile: return "FileToFile";
    case Scenario::batch: return "Batch";
    }
    return "";
}

const char* momentName(Moment moment)
{
    switch (moment) {
    case Moment::copyingInput: return "CopyingInput";
    case Moment::firstBytesOut: return "FirstBytesOut";
    case Moment::afterDelay: return "AfterDelay";
    }
    return "";
}

std::string caseName(const testing::TestParamInfo<InterruptCase>& info)
{
    return std::string(signalName(info.param.signal)) + scenarioName(info.param.scenario) +
           momentName(info.param.moment) + (info.param.withoutProc ? "WithoutProc" : "");
}

// Each catchable signal at each point of each scenario; SIGKILL, which no cleanup sees, where
// everything pnmhost holds is unnamed (before a save's link and rename, which need a name).
std::vector<InterruptCase> interruptCases()
{
    std::vector<InterruptCase> cases;
    for (const bool withoutProc : {false, true}) {
        for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
            cases.push_back({signal, Scenario::inputToFile, Moment::copyingInput, withoutProc});
            cases.push_back({signal, Scenario::inputToFile, Moment::afterDelay, withoutProc});
            cases.push_back({signal, Scenario::fileToOutput, Moment::firstBytesOut, withoutProc});
            cases.push_back({signal, Scenario::fileToOutput, Moment::afterDelay, withoutProc});
            cases.push_back({signal, Scenario::fileToFifo, Moment::firstBytesOut, withoutProc});
            cases.push_back({signal, Scenario::fileToFile, Moment::afterDelay, withoutProc});
            cases.push_back({signal, Scenario::batch, Moment::afterDelay, withoutProc});
        }
    }
    cases.push_back({SIGKILL, Scenario::inputToFile, Moment::copyingInput, false});
    cases.push_back({SIGKILL, Scenario::fileToOutput, Moment::firstBytesOut, false});
    cases.push_back({SIGKILL, Scenario::fileToFifo, Moment::firstBytesOut, false});
    return cases;
}

constexpr int batchFiles = 24;
constexpr int delayRounds = 6;

// One case's files, in a folder of its own: IN, the old and the new OUT as bytes.
struct Files {
    std::string folder;
    std::string temporary;  // the run's TMPDIR
    std::string in;
    std::string oldOut;
    std::string newOut;     // what an uninterrupted run makes of IN
};

class InterruptedRun : public testing::TestWithParam<InterruptCase> {
protected:
    // pnmhost with /proc hidden: a mount namespace of its own, with an empty tmpfs on /proc.
    std::vector<std::string> prefix() const
    {
        if (!GetParam().withoutProc) return {};
        return {"/usr/bin/unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
                "mount -t tmpfs none /proc && exec \"$@\"", "sh"};
    }

    // Without /proc, pnmhost finds its module only where it is told.
    std::vector<std::string> command(std::vector<std::string> arguments) const
    {
        if (GetParam().withoutProc) {
            char here[4096];
            const std::string top = std::string(getcwd(here, sizeof here)) + "/" + buildTopPath("");
            arguments.insert(arguments.begin(), {"--module", top + "libpnmfilter.so"});
        }
        return arguments;
    }

    void SetUp() override
    {
        // A pnmhost that ended early is seen in its status, not by a signal to the test.
        std::signal(SIGPIPE, SIG_IGN);
        if (GetParam().withoutProc && std::system("/usr/bin/unshare --mount true") != 0) {
            GTEST_SKIP() << "no mount namespace to hide /proc in: unshare --mount needs root";
        }
        files_.folder = std::string("interrupt_") + caseName({GetParam(), 0});
        files_.temporary = files_.folder + "/tmp";
        freshDirectory(files_.folder);
        freshDirectory(files_.temporary);
        char here[4096];
        // TMPDIR as a full path: pnmhost runs in the same folder, but the name is also its message.
        files_.temporary = std::string(getcwd(here, sizeof here)) + "/" + files_.temporary;
    }

    void TearDown() override { freshDirectory(files_.folder); }

    std::string at(const std::string& name) const { return files_.folder + "/" + name; }

    // Sends the case's signal; the run must end by it unless `mayFinish` and it ended first.
    void signalAndCheckEnd(Child* child, bool mayFinish, int* interrupted)
    {
        kill(child->pid, GetParam().signal);
        const int status = waitForChild(child);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), GetParam().signal) << readFixture(at("errors"));
            ++*interrupted;
        } else {
            ++finishedFirst_;
            EXPECT_TRUE(mayFinish) << "ended with status " << WEXITSTATUS(status) << ": " << readFixture(at("errors"));
            EXPECT_EQ(WEXITSTATUS(status), 0) << readFixture(at("errors"));
        }
    }

    // Nothing of pnmhost's in its temporary folder nor beside its OUTs.
    void expectNothingLeft(const std::string& outFolder)
    {
        EXPECT_EQ(directoryEntries(files_.temporary), std::vector<std::string>{});
        EXPECT_EQ(pnmhostNames(outFolder), std::vector<std::string>{});
    }

    void expectOldOrNew(const std::string& path, const std::string& oldBytes, const std::string& newBytes)
    {
        const std::string bytes = readFixture(path);
        EXPECT_TRUE(bytes == oldBytes || bytes == newBytes)
            << path << " holds " << bytes.size() << " bytes, neither the old " << oldBytes.size()
            << " nor the new " << newBytes.size();
    }

    // The conversion as it comes out uninterrupted, with `input` on its standard input, and how
    // long it takes.
    std::string referenceRun(const std::vector<std::string>& arguments, const std::string& input,
                             Clock::duration* took)
    {
        const auto start = Clock::now();
        Child child = startPnmhost(prefix(), command(arguments), files_.temporary, at("errors"));
        std::string bytes;
        std::thread reader([&] { bytes = readToEnd(child.output); });
        writeAll(child.input, input, 0, input.size());
        closeEnd(&child.input);
        reader.join();
        const int status = waitForChild(&child);
        *took = Clock::now() - start;
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << readFixture(at("errors"));
        return bytes;
    }

    // A time within the run's, at random: at most nine tenths of the uninterrupted run's, less
    // each time a run ended before its signal (a machine under load is slower at one time than
    // another).
    std::chrono::microseconds randomDelay(Clock::duration took)
    {
        const auto most = std::chrono::duration_cast<std::chrono::microseconds>(took).count() * 9 / 10;
        return std::chrono::microseconds(
            std::uniform_int_distribution<long long>(0, most >> finishedFirst_)(random_));
    }

    void inputToFile();
    void fileToOutput();
    void fileToFifo();
    void fileToFile();
    void batch();

    Files files_;
    int finishedFirst_ = 0;  // runs that ended before their signal came
    std::mt19937 random_{std::random_device{}()};
};

const std::string largeImage = graymap(3000, 2500, 3);

void InterruptedRun::inputToFile()
{
    const std::string oldOut = "an old OUT";
    Clock::duration took{};
    const std::string newOut = referenceRun({"convert", "-", "-"}, largeImage, &took);
    int interrupted = 0;
    const int rounds = GetParam().moment == Moment::afterDelay ? delayRounds : 1;
    for (int round = 0; round < rounds; ++round) {
        writeFixture(at("out.pgm"), oldOut);
        const auto start = Clock::now();
        Child child = startPnmhost(prefix(), command({"convert", "-", at("out.pgm")}), files_.temporary,
                                   at("errors"));
        if (GetParam().moment == Moment::copyingInput) {
            // Far more than a pipe holds: pnmhost is copying it.
            ASSERT_TRUE(writeAll(child.input, largeImage, 0, largeImage.size() / 2));
            signalAndCheckEnd(&child, false, &interrupted);
        } else {
            // The signal comes while the input is copied, or the image converted or saved.
            // The writer's own end: it closes it when done, or when pnmhost is gone.
            int input = child.input;
            child.input = -1;
            std::thread writer([&input] {
                writeAll(input, largeImage, 0, largeImage.size());
                closeEnd(&input);
            });
            std::this_thread::sleep_until(start + randomDelay(took));
            signalAndCheckEnd(&child, true, &interrupted);
            writer.join();
        }
        expectNothingLeft(files_.folder);
        expectOldOrNew(at("out.pgm"), oldOut, newOut);
    }
    EXPECT_GT(interrupted, 0);
}

void InterruptedRun::fileToOutput()
{
    writeFixture(at("in.pgm"), largeImage);
    Clock::duration took{};
    const std::string newOut = referenceRun({"convert", at("in.pgm"), "-"}, "", &took);
    int interrupted = 0;
    const int rounds = GetParam().moment == Moment::afterDelay ? delayRounds : 1;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        Child child = startPnmhost(prefix(), command({"convert", at("in.pgm"), "-"}), files_.temporary,
                                   at("errors"));
        std::string got;
        if (GetParam().moment == Moment::firstBytesOut) {
            got = readSome(child.output);
            ASSERT_FALSE(got.empty());
            signalAndCheckEnd(&child, false, &interrupted);
        } else {
            // Read as fast as it comes, on another thread, while the signal waits its time.
            std::thread reader([&] { got = readToEnd(child.output); });
            std::this_thread::sleep_until(start + randomDelay(took));
            kill(child.pid, GetParam().signal);
            reader.join();
            int status = waitForChild(&child);
            if (WIFSIGNALED(status)) {
                EXPECT_EQ(WTERMSIG(status), GetParam().signal);
                ++interrupted;
            } else {
                ++finishedFirst_;
                EXPECT_EQ(WEXITSTATUS(status), 0);
                EXPECT_EQ(got, newOut);
            }
        }
        EXPECT_EQ(got, newOut.substr(0, got.size()));
        expectNothingLeft(files_.folder);
    }
    EXPECT_GT(interrupted, 0);
}

void InterruptedRun::fileToFifo()
{
    writeFixture(at("in.pgm"), largeImage);
    ASSERT_EQ(mkfifo(at("fifo.pgm").c_str(), 0600), 0);
    const int reader = openFifoForReading(at("fifo.pgm"));
    ASSERT_GE(reader, 0);
    Child child = startPnmhost(prefix(), command({"convert", at("in.pgm"), at("fifo.pgm")}), files_.temporary,
                               at("errors"));
    // The first bytes, then no more reading until pnmhost is gone.
    const std::string got = readSome(reader);
    ASSERT_FALSE(got.empty());
    int interrupted = 0;
    signalAndCheckEnd(&child, false, &interrupted);
    close(reader);
    EXPECT_EQ(got.substr(0, 2), "P5");
    expectNothingLeft(files_.folder);
}

void InterruptedRun::fileToFile()
{
    writeFixture(at("in.pgm"), largeImage);
    Clock::duration took{};
    const std::string newOut = referenceRun({"convert", at("in.pgm"), "-"}, "", &took);
    const std::string oldOut = graymap(30, 20, 1);
    int interrupted = 0;
    for (int round = 0; round < delayRounds; ++round) {
        writeFixture(at("out.pgm"), oldOut);
        const auto start = Clock::now();
        Child child = startPnmhost(prefix(), command({"convert", at("in.pgm"), at("out.pgm")}),
                                   files_.temporary, at("errors"));
        std::this_thread::sleep_until(start + randomDelay(took));
        signalAndCheckEnd(&child, true, &interrupted);
        expectNothingLeft(files_.folder);
        expectOldOrNew(at("out.pgm"), oldOut, newOut);
    }
    EXPECT_GT(interrupted, 0);
}

void InterruptedRun::batch()
{
    freshDirectory(at("in"));
    std::vector<std::string> arguments = {"convert", "--jobs", "8", "--out-dir", at("out"), "--to", "P5"};
    std::vector<std::string> newOuts;
    for (int i = 0; i < batchFiles; ++i) {
        const std::string name = at("in/" + std::to_string(i) + ".pgm");
        writeFixture(name, graymap(700, 500 + i, i));
        arguments.push_back(name);
    }
    // What each OUT is once saved, from a batch into a folder of its own.
    freshDirectory(at("out"));
    const auto start = Clock::now();
    Child child = startPnmhost(prefix(), command(arguments), files_.temporary, at("errors"));
    closeEnd(&child.input);
    readToEnd(child.output);
    ASSERT_EQ(waitForChild(&child), 0) << readFixture(at("errors"));
    const Clock::duration took = Clock::now() - start;
    for (int i = 0; i < batchFiles; ++i) newOuts.push_back(readFixture(at("out/" + std::to_string(i) + ".pgm")));

    const std::string oldOut = "old";
    int interrupted = 0;
    for (int round = 0; round < delayRounds; ++round) {
        // Every other OUT is there already: its new file takes its place by a link and a rename.
        freshDirectory(at("out"));
        for (int i = 0; i < batchFiles; i += 2) writeFixture(at("out/" + std::to_string(i) + ".pgm"), oldOut);
        const auto begun = Clock::now();
        Child run = startPnmhost(prefix(), command(arguments), files_.temporary, at("errors"));
        closeEnd(&run.input);
        std::thread reader([&] { readToEnd(run.output); });
        std::this_thread::sleep_until(begun + randomDelay(took));
        kill(run.pid, GetParam().signal);
        reader.join();
        const int status = waitForChild(&run);
        if (WIFSIGNALED(status)) {
            EXPECT_EQ(WTERMSIG(status), GetParam().signal);
            ++interrupted;
        } else {
            ++finishedFirst_;
            EXPECT_EQ(WEXITSTATUS(status), 0) << readFixture(at("errors"));
        }
        expectNothingLeft(at("out"));
        for (int i = 0; i < batchFiles; ++i) {
            const std::string out = at("out/" + std::to_string(i) + ".pgm");
            if (i % 2 == 0) {
                expectOldOrNew(out, oldOut, newOuts[static_cast<std::size_t>(i)]);
            } else if (!readFixture(out).empty()) {
                EXPECT_EQ(readFixture(out), newOuts[static_cast<std::size_t>(i)]) << out;
            }
        }
    }
    EXPECT_GT(interrupted, 0);
}

TEST_P(InterruptedRun, LeavesNothingAndEndsByTheSignal)
{
    switch (GetParam().scenario) {
    case Scenario::inputToFile: return inputToFile();
    case Scenario::fileToOutput: return fileToOutput();
    case Scenario::fileToFifo: return fileToFifo();
    case Scenario::fileToFile: return fileToFile();
    case Scenario::batch: return batch();
    }
}

INSTANTIATE_TEST_SUITE_P(EachSignalAndPoint, InterruptedRun, testing::ValuesIn(interruptCases()), caseName);

// A write past the file size limit (ulimit -f, in KiB) fails as any write can, where SIGXFSZ
// would end pnmhost without a word: whichever file meets the limit, its line says so, the run
// fails, and neither the temporary folder nor OUT's holds anything of it.
TEST(FileSizeLimit, WritePastItIsReportedAndLeavesNothing)
{
    struct Case {
        const char* before;  // shell text before pnmhost
        const char* arguments;
        const char* errors;
    };
    const Case cases[] = {
        // The copy of standard input meets the limit.
        {"cat size_limit/in.pgm |", "convert - size_limit/out.pgm",
         "-: cannot open: OpenFailed (cannot write: File too large)\n"},
        // The save in OUT's folder, of a new OUT and of an old one.
        {"", "convert size_limit/in.pgm size_limit/new.pgm",
         "size_limit/new.pgm: not saved: WriteFailed (File too large)\n"},
        {"", "convert size_limit/in.pgm size_limit/old.pgm",
         "size_limit/old.pgm: not saved: WriteFailed (File too large)\n"},
        // The save for standard output, among the temporary files.
        {"", "convert size_limit/in.pgm - >size_limit/stdout.pgm",
         "-: not saved: WriteFailed (File too large)\n"},
        {"", "convert --out-dir size_limit --to P5 --jobs 2 size_limit/in.pgm",
         "size_limit/in.pgm: not saved: WriteFailed (File too large)\n"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.arguments);
        freshDirectory("size_limit");
        freshDirectory("pnmhost_tmp");
        writeFixture("size_limit/in.pgm", graymap(1500, 1000, 5));
        writeFixture("size_limit/old.pgm", "old");
        const PnmhostRun run =
            runPnmhostAfter(std::string("ulimit -f 1000; ") + test.before, test.arguments);
        EXPECT_EQ(run.errors, test.errors);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(directoryEntries("pnmhost_tmp"), std::vector<std::string>{});
        EXPECT_EQ(readFixture("size_limit/old.pgm"), "old");
        std::vector<std::string> left = directoryEntries("size_limit");
        left.erase(std::remove(left.begin(), left.end(), "stdout.pgm"), left.end());
        EXPECT_EQ(left, (std::vector<std::string>{"in.pgm", "old.pgm"}));
    }
}

#endif

}  // namespace
