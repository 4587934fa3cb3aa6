#include "tools/pnmhost/command/convert_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>

#include "tools/pnmhost/engine/batch_convert.h"
#include "tools/pnmhost/command/command_line.h"
#include "tools/pnmhost/lines/console_lines.h"
#include "tools/pnmhost/engine/convert_file.h"
#include "tools/pnmhost/system/file_name.h"
#include "tools/pnmhost/command/file_list.h"
#include "tools/pnmhost/engine/module_session.h"
#include "tools/pnmhost/lines/progress_bar.h"
#include "tools/pnmhost/engine/save_variant.h"
#include "tools/pnmhost/files/standard_streams.h"
#include "tools/pnmhost/engine/streamed_convert.h"
#include "tools/pnmhost/system/system_files.h"
#include "tools/pnmhost/command/usage_text.h"

namespace {

constexpr int mostJobs = 256;

struct ConvertOptions {
    std::int32_t to = 0;
    bool ascii = false;
    bool quiet = false;  // nothing printed for a file saved
    bool scaleLevels = false;
    std::string outDir;
    bool outDirGiven = false;
    int jobs = 0;  // 0: not given
    std::vector<std::string> files;
};

bool parseJobs(const std::string& text, int* jobs)
{
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *jobs = std::atoi(text.c_str());
    return *jobs >= 1 && *jobs <= mostJobs;
}

// Empty when the options make sense, else what is wrong with them.
std::string readOptions(const CommandLine& line, ConvertOptions* options)
{
    options->ascii = hasOption(line, "--ascii");
    options->quiet = hasOption(line, "--quiet") || hasOption(line, "-q");
    options->scaleLevels = hasOption(line, "--scale-levels");
    options->outDirGiven = hasOption(line, "--out-dir");
    options->outDir = optionValue(line, "--out-dir", "");
    if (options->outDirGiven && options->outDir.empty()) {
        return "--out-dir needs the name of a folder, not an empty one";
    }
    if (hasOption(line, "--to")) {
        const std::string value = optionValue(line, "--to", "");
        options->to = formatCodeForMagic(value);
        if (options->to == 0) return "--to takes P1 to P6, not " + value;
    }
    if (hasOption(line, "--jobs")) {
        const std::string value = optionValue(line, "--jobs", "");
        if (!parseJobs(value, &options->jobs)) {
            return "--jobs takes a number of threads from 1 to " + std::to_string(mostJobs) +
                   ", not " + value;
        }
    }
    if (options->to != 0 && options->ascii) return "--to and --ascii do not go together";
    if (!options->outDirGiven) {
        if (options->jobs != 0) return "--jobs needs --out-dir";
        // IN and OUT are a pair; a list holds inputs only.
        if (hasOption(line, "--files-from")) return "--files-from needs --out-dir";
        const std::string problem = commandFiles(line, &options->files);
        if (!problem.empty()) return problem;
        if (options->files.size() > 2) {
            return "convert takes one IN and one OUT, or --out-dir DIR for several files";
        }
        if (options->files.size() != 2) return "convert needs IN and OUT";
        const std::string& out = options->files[1];
        if (options->to != 0 && namesBmpFile(out)) {
            return "--to names a PNM variant; OUT " + out + " is a BMP file";
        }
        // A name that promises another format would get a PNM file under it unnoticed. Standard
        // output has no name: it gets IN's own variant, or the one --to names.
        if (options->to == 0 && !namesPnmFile(out) && !namesBmpFile(out) && !namesStandardStream(out)) {
            return "OUT " + out +
                   " is neither a PNM file (.pbm .pgm .ppm .pnm) nor a BMP file (.bmp); --to "
                   "VARIANT writes PNM under any name";
        }
        return "";
    }
    // The output names follow from --to alone, so that they are known before any file is read.
    if (options->to == 0) return "convert --out-dir needs --to";
    // Last: a list on standard input is read only when the rest of the command line is right.
    const std::string problem = commandFiles(line, &options->files);
    if (!problem.empty()) return problem;
    if (options->files.empty()) return "convert --out-dir needs at least one file";
    for (const std::string& in : options->files) {
        if (namesStandardStream(in)) {
            return "--out-dir names each output after its input, and - (standard input) has no "
                   "name; convert - OUT converts it";
        }
    }
    return "";
}

// Every file would fail alike in a folder that is not there: one usage error says it once.
// Empty when `outDir` is a folder, else what it is.
std::string outDirProblem(const std::string& outDir)
{
    FileStatus status;
    if (!fileStatus(outDir, false, &status)) return "--out-dir " + outDir + ": " + std::strerror(errno);
    if (status.kind != FileKind::folder) return "--out-dir " + outDir + " is not a folder";
    return "";
}

// Empty when no two inputs would be written to the same file, else the clash.
std::string batchTasks(const ConvertOptions& options, std::vector<ConvertTask>* tasks)
{
    std::set<std::string> outputs;
    for (const std::string& in : options.files) {
        const std::string out = nameInFolder(options.outDir, in, extensionForFormatCode(options.to));
        if (!outputs.insert(out).second) return "two files would both be written to " + out;
        tasks->push_back(ConvertTask{in, out, options.to, false, options.scaleLevels});
    }
    return "";
}

ExitStatus convertOne(const FilterEntries& entries, const ConvertTask& task, bool quiet)
{
    // With the image on standard output, its line goes beside the refusals.
    const Console savedLines = isStandardOutput(task.out) ? Console::errors : Console::output;
    const bool progress = !quiet && standardErrorIsTerminal();
    SaveFolders folders;
    const ConvertOutcome outcome = convertStreamed(entries, task, &folders, ConvertWay{progress, SmallImages::saveBesideLoad});
    removeSaveFolders(&folders);
    if (outcome.oneThread) printLine(Console::errors, "pnmhost: the system refused a second thread; converting on one");
    if (!outcome.saved) {
        printLine(Console::errors, outcome.line.empty() ? lackedMemoryLine(task) : outcome.line);
        return ExitRefused;
    }
    if (!quiet && !outcome.note.empty()) printLine(Console::errors, outcome.note);
    if (!quiet) printLine(savedLines, outcome.line);
    return ExitAllDone;
}

}  // namespace

ExitStatus convertMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    CommandLine line;
    std::string problem = readCommandLine(arguments,
                                          {{"--module", true}, {"--help", false}, {"--ascii", false},
                                           {"--to", true}, {"--out-dir", true}, {"--jobs", true},
                                           {"--files-from", true}, {"-0", false}, {"--quiet", false},
                                           {"-q", false}, {"--scale-levels", false}},
                                          false, &line);
    if (!problem.empty()) return usageError(problem, "convert");
    if (hasOption(line, "--help")) {
        printText(Console::output, convertUsage);
        return ExitAllDone;
    }
    ConvertOptions options;
    problem = readOptions(line, &options);
    if (!problem.empty()) return usageError(problem, "convert");
    const std::string module = optionValue(line, "--module", modulePath);

    if (!options.outDirGiven) {
        const ConvertTask task{options.files[0], options.files[1], options.to, options.ascii, options.scaleLevels};
        return runWithModule(module, [&](const FilterEntries& entries) {
            return convertOne(entries, task, options.quiet);
        });
    }
    std::vector<ConvertTask> tasks;
    const std::string clash = batchTasks(options, &tasks);
    if (!clash.empty()) return usageError(clash, "convert");
    const std::string folderProblem = outDirProblem(options.outDir);
    if (!folderProblem.empty()) return usageError(folderProblem, "convert");
    const int jobs = options.jobs != 0 ? options.jobs : 1;
    return runWithModule(module, [&](const FilterEntries& entries) {
        return runBatchConvert(entries, tasks, jobs, options.quiet);
    });
}
