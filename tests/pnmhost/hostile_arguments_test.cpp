// pnmhost's own code under what a careless or hostile user hands it: command lines and file
// lists generated from hostile pieces (empty names, names of 70000 bytes, control bytes, bytes
// that are no UTF-8, "-", names ending in "/", "..", options without or with strange values),
// each run as a real process with the arguments as they are (no shell between). Every run must
// end by itself with 0, 1 or 2 and no sanitizer report, and leave no private copy behind. Run
// under linux-x86-asan, this puts AddressSanitizer on pnmhost's option and list reading and its
// output paths.
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/pnmhost/run_pnmhost.h"
#include "tests/pnmhost/saved_files.h"
#include "tests/support/test_folder.h"

namespace {

const char folder[] = "pnmhost_hostile";

struct ProcessRun {
    int status;  // -1: killed, or ended by a signal
    std::string errors;
};

// Reads all of `file` (a pipe) into `text`.
void readAll(int file, std::string* text)
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = read(file, buffer, sizeof buffer);
        if (got <= 0) return;
        text->append(buffer, static_cast<std::size_t>(got));
    }
}

// pnmhost with exactly `arguments`, in the folder, standard input from the file `input` there,
// killed when it has not ended after `deadline`.
ProcessRun runWithArguments(const std::string& program, const std::vector<std::string>& arguments,
                     const std::string& input, std::chrono::seconds deadline)
{
    // Everything the child needs is made before the fork: other threads fork too, and the child
    // of a threaded process may call only what is safe after a fork until it execs.
    std::string name = "../" + program;
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    argv.push_back(name.data());
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int output[2];
    int errors[2];
    if (pipe2(output, O_CLOEXEC) != 0 || pipe2(errors, O_CLOEXEC) != 0) return ProcessRun{-1, "no pipe"};
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(folder) != 0) _exit(120);
        const int in = open(input.c_str(), O_RDONLY);
        if (in < 0 || dup2(in, 0) < 0 || dup2(output[1], 1) < 0 || dup2(errors[1], 2) < 0) _exit(121);
        close(in);
        execv(argv[0], argv.data());
        _exit(122);
    }
    close(output[1]);
    close(errors[1]);
    std::atomic<bool> ended{false};
    std::thread watchdog([&] {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (!ended && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (!ended) kill(child, SIGKILL);
    });
    std::string ignored;
    std::string errorText;
    std::thread outputReader([&] { readAll(output[0], &ignored); });
    readAll(errors[0], &errorText);
    outputReader.join();
    int status = 0;
    waitpid(child, &status, 0);
    ended = true;
    watchdog.join();
    close(output[0]);
    close(errors[0]);
    return ProcessRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, errorText};
}

// The pieces: names a user might give by mistake or on purpose. None leads outside the folder
// for writing: OUT names stay in it, and every folder named is one pnmhost cannot write into.
std::vector<std::string> hostileNames()
{
    return {"",
            "-",
            "./-",
            "/",
            ".",
            "..",
            "../..",
            "x/",
            "in.pgm/",
            "a/../in.pgm",
            "missing.pgm",
            std::string(300, 'l') + ".pgm",
            std::string(5000, 'm'),
            std::string(70000, 'h'),
            "\x01\x02\x1b[2J\x7f.pgm",
            "line\nfeed.pgm",
            "\xff\xfe\x80.pgm",
            "-odd",
            "--",
            "=",
            "%s%n%x",
            "in.pgm"};
}

std::vector<std::string> optionsTakingNames()
{
    return {"--files-from", "--module", "--to", "--jobs", "--out-dir"};
}

std::vector<std::string> plainOptions()
{
    return {"-0", "--json", "--ascii", "--scale-levels", "-q", "--quiet", "-h", "--bogus", "-x", "--to=",
            "--jobs=0", "--jobs=257", "--jobs=-1", "--jobs=99999999999", "--to=P0", "--to=P7", "--out-dir="};
}

// Command lines from the pieces: every name in every place a name goes, every option with every
// name as its value, the options alone and in pairs.
std::vector<std::vector<std::string>> hostileCommandLines()
{
    const std::vector<std::string> names = hostileNames();
    std::vector<std::vector<std::string>> lines;
    for (const char* command : {"info", "check", "convert"}) {
        for (const std::string& name : names) {
            lines.push_back({command, name});
            lines.push_back({command, "in.pgm", name});
            lines.push_back({command, "--files-from", name});
            if (std::string(command) == "convert") {
                lines.push_back({command, name, "in.pgm", "--to", "P5"});
                lines.push_back({command, "--out-dir", "out", "--to", "P2", name, "in.pgm"});
            }
        }
        for (const std::string& option : optionsTakingNames()) {
            for (const std::string& name : names) lines.push_back({command, option, name, "in.pgm"});
            lines.push_back({command, "in.pgm", option});
        }
        for (const std::string& option : plainOptions()) {
            lines.push_back({command, option, "in.pgm"});
            lines.push_back({command, "in.pgm", "out.ppm", option});
            for (const std::string& other : plainOptions()) lines.push_back({command, option, other});
        }
        lines.push_back({command});
        lines.push_back({command, "--files-from", "-", "-0"});
        lines.push_back({command, "--files-from", "-", "--files-from", "-"});
        lines.push_back({command, "--files-from", "-", "-"});
    }
    for (const std::string& name : names) {
        lines.push_back({name});
        lines.push_back({"--module", name, "info", "in.pgm"});
    }
    lines.push_back({});
    return lines;
}

// What standard input holds for a run: a list of hostile names, by lines and by NULs, so that a
// --files-from - reads them.
std::string hostileList()
{
    std::string list = "\xEF\xBB\xBF";
    for (const std::string& name : hostileNames()) {
        list += name;
        list += (name.size() % 2 == 0 ? "\r\n" : "\n");
        list += '\0';
    }
    return list + "\n\n\n" + std::string(5000, 'n');
}

TEST(HostileArguments, EveryRunEndsWithAStatusOfItsOwnAndNoReport)
{
    freshDirectory(folder);
    freshDirectory(std::string(folder) + "/out");
    freshDirectory(std::string(folder) + "/tmp");
    writeFixture(std::string(folder) + "/in.pgm", "P5\n2 1\n255\n\x05\x06"_bytes);
    writeFixture(std::string(folder) + "/list.txt", hostileList());
    const std::string program = buildTopPath("pnmhost");
    // Private copies go to a folder of the test's own, to be found if any stays; a sanitizer's
    // report ends the run with a status of its own.
    const char* const temporary = std::getenv("TMPDIR");
    const std::string otherTemporary = temporary != nullptr ? temporary : "";
    setenv("TMPDIR", (std::filesystem::current_path() / folder / "tmp").c_str(), 1);
    const std::string asan = std::getenv("ASAN_OPTIONS") != nullptr ? std::getenv("ASAN_OPTIONS") : "";
    const std::string ubsan = std::getenv("UBSAN_OPTIONS") != nullptr ? std::getenv("UBSAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + ":exitcode=86").c_str(), 1);
    setenv("UBSAN_OPTIONS", (ubsan + ":exitcode=86:halt_on_error=1").c_str(), 1);

    const std::vector<std::vector<std::string>> lines = hostileCommandLines();
    std::vector<ProcessRun> runs(lines.size());
    // A few at once: each is short, and there are many.
    constexpr std::size_t workers = 4;
    std::vector<std::thread> threads;
    for (std::size_t w = 0; w < workers; ++w) {
        threads.emplace_back([&, w] {
            for (std::size_t i = w; i < lines.size(); i += workers) {
                runs[i] = runWithArguments(program, lines[i], "list.txt", std::chrono::seconds(60));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    // The other tests' runs keep theirs.
    setenv("ASAN_OPTIONS", asan.c_str(), 1);
    setenv("UBSAN_OPTIONS", ubsan.c_str(), 1);
    if (temporary != nullptr) {
        setenv("TMPDIR", otherTemporary.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }

    int failures = 0;
    for (std::size_t i = 0; i < lines.size() && failures < 20; ++i) {
        const ProcessRun& run = runs[i];
        const bool reported = run.errors.find("Sanitizer") != std::string::npos ||
                              run.errors.find("runtime error") != std::string::npos;
        if ((run.status >= 0 && run.status <= 2) && !reported) continue;
        ++failures;
        std::string shown;
        for (const std::string& argument : lines[i]) shown += "[" + argument.substr(0, 40) + "] ";
        ADD_FAILURE() << "status " << run.status << " for " << shown << "\n" << run.errors.substr(0, 2000);
    }
    std::printf("%zu command lines run\n", lines.size());
    EXPECT_EQ(directoryEntries(std::string(folder) + "/tmp"), std::vector<std::string>{});
}

}  // namespace

#endif
