// pnm_bench: the module's decode, encode and describe throughput against its peers, on the files
// scripts/bench generates. One line per workload: the module's MB/s (10^6 file bytes a second),
// then each peer's with the module's multiple of it (above 1: the module is faster), each with the
// spread of its turns; a line with a spread above 20 % is flagged.
//   pnm_bench --inputs DIR --out DIR [--runs N] [--threads N] [--csv FILE] [--only TEXT ...]
//             [--contender TEXT] [--portable]
// --only TEXT (given again: any of them) runs only the workloads whose name holds TEXT.
// --contender TEXT runs only the contenders whose name holds TEXT, for a profiler. --portable
// leaves out libnetpbm's peers, so that a Linux run has the contenders of the Windows build.
// DIR holds large/P4.pbm ... large/P3.ppm and small/P4/*.pbm ... small/P3/*.ppm, and may hold
// large16/P5.pgm and large16/P6.ppm, the large binary graymap and pixmap with two-byte samples,
// and below255/plasma/ and below255/max248/ with P2 P3 P5 P6 files whose samples stay below 255.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/measure.h"
#include "bench/module_runs.h"
#include "bench/netpbm_runs.h"
#include "bench/raw_io.h"
#include "bench/stb_runs.h"
#include "abi/filter_codes.h"

namespace fs = std::filesystem;

#if !defined(PNM_BENCH_NETPBM)
#define PNM_BENCH_NETPBM 0
#endif

namespace {

// A line whose turns differ by more than this share of their median is flagged as noisy.
constexpr double noisySpread = 0.2;

struct Variant {
    const char* name;
    std::int32_t formatCode;
    std::int32_t bitsPerPixel;
    PnmKind kind;
    bool plain;
    const char* extension;
};

const Variant variants[] = {
    {"P4", BinaryBitmap, 1, PnmKind::Bitmap, false, "pbm"},
    {"P5", BinaryGraymap, 8, PnmKind::Graymap, false, "pgm"},
    {"P6", BinaryPixmap, 24, PnmKind::Pixmap, false, "ppm"},
    {"P1", AsciiBitmap, 1, PnmKind::Bitmap, true, "pbm"},
    {"P2", AsciiGraymap, 8, PnmKind::Graymap, true, "pgm"},
    {"P3", AsciiPixmap, 24, PnmKind::Pixmap, true, "ppm"},
};

struct Options {
    fs::path inputs;
    fs::path out;
    int runs = 5;
    int threads = 4;
    std::string csv;
    std::vector<std::string> only;
    std::string contender;
    bool portable = false;
};

// The files of one workload and their total size.
struct FileSet {
    std::string label;  // "8192x8192" or "64x64 x1000"
    std::vector<std::string> paths;
    std::uint64_t bytes = 0;
};

std::FILE* csvFile = nullptr;
#if PNM_BENCH_NETPBM
// libnetpbm's peers run: not left out by --portable.
bool withNetpbm = false;
#endif

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "pnm_bench: %s\n", message.c_str());
    std::exit(1);
}

double megabytesPerSecond(std::uint64_t bytes, double seconds)
{
    return seconds > 0 ? static_cast<double>(bytes) / seconds / 1e6 : 0;
}

int percent(double share)
{
    return static_cast<int>(std::lround(share * 100));
}

// One row per contender; the module's own row has no ratio.
void writeCsv(const std::string& workload, const Measured& measured, std::uint64_t bytes,
              const Ratio* ratio)
{
    if (csvFile == nullptr) return;
    const double spread = spreadOf(measured.seconds);
    std::fprintf(csvFile, "\"%s\",\"%s\",%llu,%.6f,%.1f,%.3f,", workload.c_str(), measured.name.c_str(),
                 static_cast<unsigned long long>(bytes), measured.medianSeconds,
                 megabytesPerSecond(bytes, measured.medianSeconds), spread);
    bool noisy = spread > noisySpread;
    if (ratio != nullptr) {
        std::fprintf(csvFile, "%.3f,%.3f", ratio->median, ratio->spread);
        noisy = noisy || ratio->spread > noisySpread;
    } else {
        std::fprintf(csvFile, ",");
    }
    // No peak size in process; then every turn's seconds, in round order.
    std::fprintf(csvFile, ",%d,,\"", noisy ? 1 : 0);
    for (std::size_t i = 0; i < measured.seconds.size(); ++i) {
        std::fprintf(csvFile, "%s%.6f", i == 0 ? "" : " ", measured.seconds[i]);
    }
    std::fprintf(csvFile, "\"\n");
    std::fflush(csvFile);
}

// The line of one workload: `ours` against every measured contender in `peers`. Each figure is
// the median of its turns with their spread; each multiple the median of the rounds' own.
void report(const std::string& workload, const Measured& ours, const std::vector<const Measured*>& peers,
            std::uint64_t bytes)
{
    const double ourSpread = spreadOf(ours.seconds);
    std::printf("%-30s module %8.1f ±%d%%", workload.c_str(), megabytesPerSecond(bytes, ours.medianSeconds),
                percent(ourSpread));
    writeCsv(workload, ours, bytes, nullptr);
    std::string noisy = ourSpread > noisySpread ? " module" : "";
    for (const Measured* peer : peers) {
        if (peer->seconds.empty()) continue;
        const Ratio ratio = pairedRatio(ours, *peer);
        const double spread = spreadOf(peer->seconds);
        std::printf(" | %s %.1f ±%d%% (%.2fx ±%d%%)", peer->name.c_str(),
                    megabytesPerSecond(bytes, peer->medianSeconds), percent(spread), ratio.median,
                    percent(ratio.spread));
        writeCsv(workload, *peer, bytes, &ratio);
        if (spread > noisySpread || ratio.spread > noisySpread) noisy += " " + peer->name;
    }
    if (!noisy.empty()) std::printf("  [spread > %d%%:%s]", percent(noisySpread), noisy.c_str());
    std::printf("\n");
    std::fflush(stdout);
}

FileSet largeSet(const Options& options, const Variant& variant)
{
    FileSet set;
    const fs::path path = options.inputs / "large" / (std::string(variant.name) + "." + variant.extension);
    if (!fs::exists(path)) fail("missing " + path.string());
    set.paths.push_back(path.string());
    set.bytes = fs::file_size(path);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 0;
    if (!moduleDescribe(path.string().c_str(), &width, &height, &bits)) fail("the module cannot describe " + path.string());
    set.label = std::to_string(width) + "x" + std::to_string(height);
    return set;
}

// A large file of the variant in `folder` of the inputs, when they have it, labelled `kind` and its
// size: the binary graymap and pixmap with two-byte samples in large16, the images whose samples
// stay below 255 in below255.
bool extraSet(const Options& options, const char* folder, const char* kind, const Variant& variant, FileSet* set)
{
    const fs::path path = options.inputs / folder / (std::string(variant.name) + "." + variant.extension);
    if (!fs::exists(path)) return false;
    set->paths.push_back(path.string());
    set->bytes = fs::file_size(path);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 0;
    if (!moduleDescribe(path.string().c_str(), &width, &height, &bits)) fail("the module cannot describe " + path.string());
    set->label = std::string(kind) + " " + std::to_string(width) + "x" + std::to_string(height);
    return true;
}

// Samples that never reach 255, in the graymaps and pixmaps: a plasma whose largest sample is 248
// under the maximum 255, and noise in files whose maximum is 248. Each is meant to run within 1.2x
// of the noise at 255 in large/.
struct BelowSet {
    const char* folder;
    const char* kind;
    const char* tag;
};

const BelowSet belowSets[] = {
    {"below255/plasma", "plasma", "plasma"},
    {"below255/max248", "max 248", "max248"},
};

FileSet smallSet(const Options& options, const Variant& variant)
{
    FileSet set;
    const fs::path folder = options.inputs / "small" / variant.name;
    if (!fs::is_directory(folder)) fail("missing " + folder.string());
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) set.paths.push_back(entry.path().string());
    }
    if (set.paths.empty()) fail("no files in " + folder.string());
    std::sort(set.paths.begin(), set.paths.end());
    for (const std::string& path : set.paths) set.bytes += fs::file_size(path);
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bits = 0;
    if (!moduleDescribe(set.paths[0].c_str(), &width, &height, &bits)) fail("the module cannot describe " + set.paths[0]);
    set.label = std::to_string(width) + "x" + std::to_string(height) + " x" + std::to_string(set.paths.size());
    return set;
}

bool wanted(const Options& options, const std::string& workload)
{
    return options.only.empty() ||
           std::any_of(options.only.begin(), options.only.end(),
                       [&workload](const std::string& text) { return workload.find(text) != std::string::npos; });
}

// Runs `each` on every path of the set; false at the first failure.
template <typename Each>
std::function<bool()> overFiles(const FileSet& set, Each each)
{
    return [&set, each]() {
        for (const std::string& path : set.paths) {
            if (!each(path.c_str())) return false;
        }
        return true;
    };
}

const Measured* named(const std::vector<Measured>& results, const std::string& name)
{
    for (const Measured& result : results) {
        if (result.name == name) return &result;
    }
    return nullptr;
}

void decodeWorkload(const Options& options, const Variant& variant, const FileSet& set)
{
    const std::string base = std::string("decode ") + variant.name + " " + set.label;
    if (!wanted(options, base)) return;
    // Every file of a set has the same size, so one kept bitmap serves them all.
    HostImage kept{};
    if (!moduleLoadNew(set.paths[0].c_str(), &kept)) fail("the module cannot load " + set.paths[0]);
    RawBytes buffer;

    std::vector<Contender> contenders;
    contenders.push_back({"fresh", overFiles(set, [](const char* path) {
                              HostImage image{};
                              return moduleLoadNew(path, &image);
                          }), nullptr});
    contenders.push_back({"kept", overFiles(set, [&kept](const char* path) { return moduleLoadInto(path, &kept); }),
                          nullptr});
    contenders.push_back({"read()", overFiles(set, [&buffer](const char* path) { return rawRead(path, &buffer); }),
                          nullptr});
#if PNM_BENCH_NETPBM
    if (withNetpbm) {
        const PnmKind kind = variant.kind;
        contenders.push_back({"netpbm row", overFiles(set, [kind](const char* path) { return netpbmRowRead(path, kind); }),
                              nullptr});
        contenders.push_back({"netpbm pam", overFiles(set, [](const char* path) { return netpbmPamRead(path); }),
                              nullptr});
    }
#endif
    // stb_image reads the binary graymap and pixmap only.
    if (!variant.plain && variant.kind != PnmKind::Bitmap) {
        contenders.push_back({"stb_image", overFiles(set, [](const char* path) { return stbLoad(path); }), nullptr});
    }
    const std::vector<Measured> results = measureInTurns(contenders, options.runs, options.contender);
    std::vector<const Measured*> peers;
    for (const Measured& result : results) {
        if (result.name != "fresh" && result.name != "kept") peers.push_back(&result);
    }
    report(base + " fresh", *named(results, "fresh"), peers, set.bytes);
    report(base + " kept", *named(results, "kept"), peers, set.bytes);
}

void encodeWorkload(const Options& options, const Variant& variant, const FileSet& set, const std::string& tag)
{
    const std::string workload = std::string("encode ") + variant.name + " " + set.label;
    if (!wanted(options, workload)) return;
    // The bitmaps the module saves and the peers write, decoded from the set. write() puts out
    // the very bytes the module writes (an ASCII form's lines need not be the input's), into the
    // same files, each made afresh every turn as the module's are; the rate counts those bytes.
    const Variant v = variant;
    std::vector<HostImage> images(set.paths.size());
    std::vector<RawBytes> bytes(set.paths.size());
    std::vector<std::size_t> sizes(set.paths.size());
    std::vector<std::string> outputs(set.paths.size());
    std::uint64_t written = 0;
    for (std::size_t i = 0; i < set.paths.size(); ++i) {
        if (!moduleLoadNew(set.paths[i].c_str(), &images[i])) fail("the module cannot load " + set.paths[i]);
        outputs[i] = (options.out / (tag + "-" + variant.name + "-" + std::to_string(i) + "." + variant.extension)).string();
        if (!moduleSave(outputs[i].c_str(), v.formatCode, v.bitsPerPixel, &images[i])) fail("the module cannot save " + outputs[i]);
        if (!rawRead(outputs[i].c_str(), &bytes[i], &sizes[i])) fail("cannot read " + outputs[i]);
        written += sizes[i];
    }
    const auto removeOutputs = [&outputs]() {
        for (const std::string& path : outputs) std::remove(path.c_str());
    };
    removeOutputs();
    const auto eachOutput = [&outputs](auto each) {
        return [&outputs, each]() {
            for (std::size_t i = 0; i < outputs.size(); ++i) {
                if (!each(i, outputs[i].c_str())) return false;
            }
            return true;
        };
    };
    std::vector<Contender> contenders;
    contenders.push_back({"module", eachOutput([&images, v](std::size_t i, const char* path) {
                              return moduleSave(path, v.formatCode, v.bitsPerPixel, &images[i]);
                          }), removeOutputs});
    contenders.push_back({"write()", eachOutput([&bytes, &sizes](std::size_t i, const char* path) {
                              return rawWrite(path, bytes[i], sizes[i]);
                          }), removeOutputs});
#if PNM_BENCH_NETPBM
    if (withNetpbm) {
        contenders.push_back({v.plain ? "netpbm row plain" : "netpbm row raw",
                              eachOutput([&images, v](std::size_t i, const char* path) {
                                  return netpbmRowWrite(path, images[i], v.kind, v.plain);
                              }), removeOutputs});
        contenders.push_back({v.plain ? "netpbm pam plain" : "netpbm pam raw",
                              eachOutput([&images, v](std::size_t i, const char* path) {
                                  return netpbmPamWrite(path, images[i], v.kind, v.plain);
                              }), removeOutputs});
    }
#endif
    const std::vector<Measured> results = measureInTurns(contenders, options.runs, options.contender);
    std::vector<const Measured*> peers;
    for (std::size_t i = 1; i < results.size(); ++i) peers.push_back(&results[i]);
    report(workload, results[0], peers, written);
}

void infoWorkload(const Options& options, const Variant& variant, const FileSet& set)
{
    const std::string workload = std::string("info ") + variant.name + " " + set.label;
    if (!wanted(options, workload)) return;
    RawBytes buffer;
    std::vector<Contender> contenders;
    contenders.push_back({"module", overFiles(set, [](const char* path) {
                              std::int32_t width = 0;
                              std::int32_t height = 0;
                              std::int32_t bits = 0;
                              return moduleDescribe(path, &width, &height, &bits);
                          }), nullptr});
    contenders.push_back({"read()", overFiles(set, [&buffer](const char* path) { return rawRead(path, &buffer); }),
                          nullptr});
#if PNM_BENCH_NETPBM
    if (withNetpbm) {
        contenders.push_back({"netpbm header", overFiles(set, [](const char* path) { return netpbmHeader(path); }),
                              nullptr});
    }
#endif
    if (!variant.plain && variant.kind != PnmKind::Bitmap) {
        contenders.push_back({"stb_info", overFiles(set, [](const char* path) { return stbInfo(path); }), nullptr});
    }
    const std::vector<Measured> results = measureInTurns(contenders, options.runs, options.contender);
    std::vector<const Measured*> peers;
    for (std::size_t i = 1; i < results.size(); ++i) peers.push_back(&results[i]);
    report(workload, results[0], peers, set.bytes);
}

// `threads` threads at once, each running the whole set with a bitmap of its own.
template <typename MakeEach>
std::function<bool()> onThreads(const FileSet& set, int threads, MakeEach makeEach)
{
    return [&set, threads, makeEach]() {
        std::vector<int> ok(static_cast<std::size_t>(threads), 0);
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&set, &ok, t, makeEach]() { ok[static_cast<std::size_t>(t)] = overFiles(set, makeEach())() ? 1 : 0; });
        }
        for (std::thread& worker : workers) worker.join();
        return std::all_of(ok.begin(), ok.end(), [](int value) { return value == 1; });
    };
}

// Throughput with 1 and with N threads; the speedup is N threads' rate over one thread's.
void scalingWorkload(const Options& options, const Variant& variant, const FileSet& set)
{
    const std::string workload = std::string("scale decode ") + variant.name + " " + set.label;
    if (!wanted(options, workload) || options.threads < 2) return;
    HostImage sample{};
    if (!moduleLoadNew(set.paths[0].c_str(), &sample)) fail("the module cannot load " + set.paths[0]);
    const auto moduleEach = [&sample]() {
        auto image = std::make_shared<HostImage>(sample);
        return [image](const char* path) { return moduleLoadInto(path, image.get()); };
    };
    const auto readEach = []() {
        auto buffer = std::make_shared<RawBytes>();
        return [buffer](const char* path) { return rawRead(path, buffer.get()); };
    };
    const int n = options.threads;
    std::vector<Contender> contenders{
        {"module 1", onThreads(set, 1, moduleEach), nullptr},
        {"module " + std::to_string(n), onThreads(set, n, moduleEach), nullptr},
        {"read() 1", onThreads(set, 1, readEach), nullptr},
        {"read() " + std::to_string(n), onThreads(set, n, readEach), nullptr},
    };
    const std::vector<Measured> results = measureInTurns(contenders, options.runs, options.contender);
    const auto rate = [&](std::size_t i, int threads) {
        return megabytesPerSecond(set.bytes * static_cast<std::uint64_t>(threads), results[i].medianSeconds);
    };
    // N threads do N times the work: one thread's seconds over N threads' is the share of N.
    const Ratio moduleShare = pairedRatio(results[1], results[0]);
    const Ratio readShare = pairedRatio(results[3], results[2]);
    const std::string line = workload + " " + std::to_string(n) + " threads";
    std::string noisy;
    for (const Measured& result : results) {
        if (spreadOf(result.seconds) > noisySpread) noisy += " " + result.name;
    }
    if (moduleShare.spread > noisySpread) noisy += " module speedup";
    if (readShare.spread > noisySpread) noisy += " read() speedup";
    std::printf("%-30s module %8.1f ±%d%% | 1 thread %.1f ±%d%% (speedup %.2f = %.2f N) | read() %d threads %.1f ±%d%% "
                "(speedup %.2f = %.2f N)",
                line.c_str(), rate(1, n), percent(spreadOf(results[1].seconds)), rate(0, 1),
                percent(spreadOf(results[0].seconds)), moduleShare.median * n, moduleShare.median, n, rate(3, n),
                percent(spreadOf(results[3].seconds)), readShare.median * n, readShare.median);
    if (!noisy.empty()) std::printf("  [spread > %d%%:%s]", percent(noisySpread), noisy.c_str());
    std::printf("\n");
    std::fflush(stdout);
    // The multiple column holds the share of N for the N-thread rows.
    writeCsv(line, results[0], set.bytes, nullptr);
    writeCsv(line, results[1], set.bytes * static_cast<std::uint64_t>(n), &moduleShare);
    writeCsv(line, results[2], set.bytes, nullptr);
    writeCsv(line, results[3], set.bytes * static_cast<std::uint64_t>(n), &readShare);
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) fail(option + " needs a value");
            return argv[++i];
        };
        if (option == "--inputs") {
            options.inputs = value();
        } else if (option == "--out") {
            options.out = value();
        } else if (option == "--runs") {
            options.runs = std::max(1, std::atoi(value().c_str()));
        } else if (option == "--threads") {
            options.threads = std::atoi(value().c_str());
        } else if (option == "--csv") {
            options.csv = value();
        } else if (option == "--only") {
            options.only.push_back(value());
        } else if (option == "--contender") {
            options.contender = value();
        } else if (option == "--portable") {
            options.portable = true;
        } else {
            fail("unknown option " + option +
                 "\nusage: pnm_bench --inputs DIR --out DIR [--runs N] [--threads N] [--csv FILE] [--only TEXT ...]"
                 " [--contender TEXT] [--portable]");
        }
    }
    if (options.inputs.empty() || options.out.empty()) fail("--inputs and --out are needed");
    return options;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = parse(argc, argv);
#if PNM_BENCH_NETPBM
    withNetpbm = !options.portable;
    if (withNetpbm) initNetpbm(argv[0]);
#endif
    fs::create_directories(options.out);
    if (!options.csv.empty()) {
        csvFile = std::fopen(options.csv.c_str(), "w");
        if (csvFile == nullptr) fail("cannot write " + options.csv);
        std::fprintf(csvFile, "workload,contender,bytes,median_seconds,mb_per_s,spread,module_over_contender,"
                              "ratio_spread,noisy,peak_mib,turn_seconds\n");
    }
    std::printf("MB/s of file bytes, median of %d turns after a warm-up, ±: (largest - smallest) / median of the "
                "turns;\n(Nx): the module's rate over the peer's, the median of the rounds' own\n",
                options.runs);
    try {
        for (const Variant& variant : variants) {
            const FileSet large = largeSet(options, variant);
            const FileSet small = smallSet(options, variant);
            decodeWorkload(options, variant, large);
            FileSet wide;
            if (!variant.plain && variant.kind != PnmKind::Bitmap && extraSet(options, "large16", "16-bit", variant, &wide)) {
                decodeWorkload(options, variant, wide);
            }
            decodeWorkload(options, variant, small);
            encodeWorkload(options, variant, large, "large");
            for (const BelowSet& below : belowSets) {
                FileSet set;
                if (variant.kind != PnmKind::Bitmap && extraSet(options, below.folder, below.kind, variant, &set)) {
                    decodeWorkload(options, variant, set);
                    encodeWorkload(options, variant, set, below.tag);
                }
            }
            encodeWorkload(options, variant, small, "small");
            infoWorkload(options, variant, small);
        }
        for (const Variant& variant : variants) {
            if (variant.formatCode == BinaryGraymap || variant.formatCode == AsciiGraymap) {
                scalingWorkload(options, variant, smallSet(options, variant));
            }
        }
    } catch (const std::exception& error) {
        fail(error.what());
    }
    if (csvFile != nullptr) std::fclose(csvFile);
    return 0;
}
