/*
 * Turns the arguments after "convert" into one conversion or a batch and runs it with the module.
 * parseOptions fills ConvertOptions and checks which options go together; convertMain then either
 * makes a single task for convertOne, or lets batchTasks name an output for each input and hands
 * the list to runBatchConvert. Options, the output folder and clashing names are checked before
 * runWithModule is called, so a usage error is reported before any file is converted.
 */
#include "tools/pnmhost/convert_command.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <set>

#include <sys/stat.h>

#include "toolkit/host/forwarding_streams.h"
#include "tools/pnmhost/batch_convert.h"
#include "tools/pnmhost/convert_file.h"
#include "tools/pnmhost/module_session.h"
#include "tools/pnmhost/progress_bar.h"
#include "tools/pnmhost/save_variant.h"
#include "tools/pnmhost/streamed_convert.h"
#include "tools/pnmhost/usage_text.h"

namespace {

constexpr int mostJobs = 256;

struct ConvertOptions {
    // Zero stands for not given, which works because parseOptions refuses a value for which
    // formatCodeForMagic answers zero.
    std::int32_t to = 0;
    bool ascii = false;
    std::string outDir;
    bool outDirGiven = false;
    int jobs = 0;  // 0: not given
    std::vector<std::string> files;
};

// The file's name without its directory and its last extension.
std::string stemOf(const std::string& path)
{
#if defined(_WIN32)
    const std::string::size_type slash = path.find_last_of("/\\:");
#else
    const std::string::size_type slash = path.rfind('/');
#endif
    // The directory goes first, so that a dot in a folder's name is not taken for an extension:
    // v1.2/page gives page. scans/page.1.pgm gives page.1, and a name whose only dot comes first,
    // such as .pgm, is kept whole.
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

bool parseJobs(const std::string& text, int* jobs)
{
    // The length is checked before atoi, whose behaviour is undefined for a number that does not
    // fit an int. So 007 is read as 7, while 0016 is refused for its four digits.
    if (text.empty() || text.size() > 3 || text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *jobs = std::atoi(text.c_str());
    return *jobs >= 1 && *jobs <= mostJobs;
}

// Empty when the options make sense, else what is wrong with them.
std::string parseOptions(const std::vector<std::string>& arguments, ConvertOptions* options,
                         bool* help)
{
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        if (argument == "--help") {
            *help = true;
            return "";
        } else if (argument == "--ascii") {
            options->ascii = true;
        } else if (argument == "--to" || argument == "--out-dir" || argument == "--jobs") {
            if (!hasValue) return argument + " needs a value";
            // The next argument is the value whatever it looks like: --to --help is refused as a
            // bad variant and shows no help. When an option is repeated, the last value counts.
            const std::string& value = arguments[++i];
            if (argument == "--to") {
                options->to = formatCodeForMagic(value);
                if (options->to == 0) return "--to takes P1 to P6, not " + value;
            } else if (argument == "--out-dir") {
                if (value.empty()) return "--out-dir needs the name of a folder, not an empty one";
                options->outDir = value;
                options->outDirGiven = true;
            } else if (!parseJobs(value, &options->jobs)) {
                return "--jobs takes a number of threads from 1 to " + std::to_string(mostJobs) +
                       ", not " + value;
            }
        } else if (argument.rfind("--", 0) == 0) {
            return "unknown option " + argument + " for convert";
        } else {
            options->files.push_back(argument);
        }
    }
    if (options->to != 0 && options->ascii) return "--to and --ascii do not go together";
    if (!options->outDirGiven) {
        if (options->jobs != 0) return "--jobs needs --out-dir";
        if (options->files.size() != 2) return "convert needs IN and OUT";
        if (options->to != 0 && namesBmpFile(options->files[1])) {
            return "--to names a PNM variant; OUT " + options->files[1] + " is a BMP file";
        }
        return "";
    }
    if (options->files.empty()) return "convert --out-dir needs at least one file";
    // The output names follow from --to alone, so that they are known before any file is read.
    if (options->to == 0) return "convert --out-dir needs --to";
    // Every file would fail alike in a folder that is not there: one usage error says it once.
    struct stat status;
    if (stat(options->outDir.c_str(), &status) != 0) {
        return "--out-dir " + options->outDir + ": " + std::strerror(errno);
    }
    // The type is compared whole under its mask: on Linux the bit of S_IFDIR is also set in the
    // type of a socket, so testing that bit alone would let one pass.
    if ((status.st_mode & S_IFMT) != S_IFDIR) return "--out-dir " + options->outDir + " is not a folder";
    return "";
}

// Empty when no two inputs would be written to the same file, else the clash.
std::string batchTasks(const ConvertOptions& options, std::vector<ConvertTask>* tasks)
{
    std::set<std::string> outputs;
    for (const std::string& in : options.files) {
        const std::string out =
            options.outDir + "/" + stemOf(in) + extensionForFormatCode(options.to);
        // With --to P6, a/x.pgm and b/x.ppm would both become x.ppm in the folder, and one would
        // replace the other. The same input named twice clashes too.
        if (!outputs.insert(out).second) return "two files would both be written to " + out;
        // The ascii flag is false because the format code already tells plain from binary, and
        // parseOptions refuses --to together with --ascii.
        tasks->push_back(ConvertTask{in, out, options.to, false});
    }
    return "";
}

ExitStatus convertOne(const FilterEntries& entries, const ConvertTask& task)
{
    StreamCounts counts;
    RuntimeContext hostContext;
    initForwardingContext(&counts, &hostContext);
    HostImage image{};
    SaveFolders folders;
    // A BMP is written by pnmhost from the whole image; a PNM file streams from load to save.
    const ConvertOutcome outcome =
        namesBmpFile(task.out)
            ? convertFile(entries, task, &hostContext, &counts, standardErrorIsTerminal(), &image, &folders)
            : convertStreamed(entries, task, standardErrorIsTerminal());
    // Done after the conversion has ended, saved or not, because the output may be written in one
    // of these folders before it takes its place.
    removeSaveFolders(&folders);
    if (!outcome.saved) {
        std::cerr << outcome.line << '\n';
        return ExitRefused;
    }
    std::cout << outcome.line << '\n';
    return ExitAllDone;
}

}  // namespace

ExitStatus convertMain(const std::vector<std::string>& arguments, const std::string& modulePath)
{
    ConvertOptions options;
    bool help = false;
    const std::string problem = parseOptions(arguments, &options, &help);
    // Help is tested first: parseOptions answers it with an empty problem and options only partly
    // filled, which would otherwise pass for a valid command line.
    if (help) {
        std::cout << convertUsage;
        return ExitAllDone;
    }
    if (!problem.empty()) return usageError(problem, convertUsage);

    if (!options.outDirGiven) {
        const ConvertTask task{options.files[0], options.files[1], options.to, options.ascii};
        return runWithModule(modulePath, [&](const FilterEntries& entries) {
            return convertOne(entries, task);
        });
    }
    std::vector<ConvertTask> tasks;
    const std::string clash = batchTasks(options, &tasks);
    if (!clash.empty()) return usageError(clash, convertUsage);
    const int jobs = options.jobs != 0 ? options.jobs : 1;
    return runWithModule(modulePath, [&](const FilterEntries& entries) {
        return runBatchConvert(entries, tasks, jobs, std::cout, std::cerr);
    });
}
