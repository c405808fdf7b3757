// Times UsageScanner.scan on a home folder (days 8, the user's calendar, the current time) and
// prints the figures with the timings and the peak resident memory (peakRssKb) as one JSON object.
//
//   scan_bench --home DIR [--append] [--runs N]
//
// coldMs is a new scanner's first scan with the page cache warm (an earlier scanner has read every
// file); warmMs is a second scan with nothing changed; with --runs, each the median of N scanners'.
// coldCpuMs and warmCpuMs are the processor time of the same scans. With
// --append, appendMs is a scan after a few files of a private copy of DIR grew; DIR itself is never written.
// When DIR holds the usage-expected.json of usage_corpus, "expected" tells whether the cold scan found those
// figures, and the exit status is 1 when it did not.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <sys/resource.h>

#include "UsageCorpus.h"
#include "claude/ClaudeLink.h"
#include "monitors/UsageScanner.h"
#include "platform/UserCalendar.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orlavo::Calendar;
using orlavo::TimePoint;
using orlavo::UsageScanner;
using orlavo::UsageSnapshot;

constexpr int kDays = 8;

TimePoint now() {
    return std::chrono::system_clock::now();
}

// The time of one scan in milliseconds.
// The processor time of the whole process so far, in milliseconds: user and system.
double processorMs() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    const auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + t.tv_usec / 1e3; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The time of one scan in milliseconds; `processor` gets the processor time it took on all threads,
// which a busy machine sways less than the time on the clock.
double timed(UsageScanner& scanner, const Calendar& calendar, UsageSnapshot* snapshot = nullptr,
             double* processor = nullptr) {
    const double processorStart = processorMs();
    const auto start = std::chrono::steady_clock::now();
    UsageSnapshot result =
        scanner.scan(kDays, calendar, snapshot && snapshot->scannedAt ? *snapshot->scannedAt : now());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    if (processor) {
        *processor = processorMs() - processorStart;
    }
    if (snapshot) {
        *snapshot = std::move(result);
    }
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

json figures(const orlavo::DailyUsage& usage) {
    return {{"input", usage.tokens.input},
            {"output", usage.tokens.output},
            {"cacheRead", usage.tokens.cacheRead},
            {"cacheWrite", usage.tokens.cacheWrite},
            {"calls", usage.calls},
            {"cost", usage.cost}};
}

json tool(const orlavo::ProviderUsage& usage) {
    return {{"today", figures(usage.today)}, {"week", figures(usage.week)}, {"month", figures(usage.month)}};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t half = values.size() / 2;
    return values.size() % 2 ? values[half] : (values[half - 1] + values[half]) / 2;
}

// Whether the snapshot holds what usage_corpus says a scan should count: tokens and calls exactly,
// cost to a billionth. Gives the figures that differ, or null when they match.
json unexpected(const fs::path& file, const UsageSnapshot& snapshot, const Calendar& calendar) {
    std::ifstream in(file);
    const json expected = json::parse(in, nullptr, false);
    if (!expected.is_object()) {
        return "unreadable " + file.string();
    }
    const TimePoint at = *snapshot.scannedAt;
    const TimePoint tomorrow = calendar.startOfDay(at, 1);
    const std::pair<const char*, TimePoint> ranges[] = {{"today", calendar.startOfDay(at)},
                                                        {"week", calendar.startOfDay(at, -6)},
                                                        {"month", calendar.startOfMonth(at)}};
    const std::pair<const char*, const orlavo::ProviderUsage*> tools[] = {
        {"claude", &snapshot.claude}, {"codex", &snapshot.codex}, {"gemini", &snapshot.gemini}};
    json differences = json::object();
    for (const auto& [name, usage] : tools) {
        for (const auto& [range, from] : ranges) {
            orlavo::DailyUsage sum;
            for (const json& row : expected.value(name, json::array())) {
                const TimePoint time{std::chrono::seconds(row[0].get<std::int64_t>())};
                // A quarter of an hour lies in one day of any zone.
                if (from <= time && time < tomorrow) {
                    sum += {{row[1].get<std::int64_t>(), row[2].get<std::int64_t>(),
                             row[3].get<std::int64_t>(), row[4].get<std::int64_t>()},
                            row[6].get<double>(),
                            row[5].get<std::int64_t>()};
                }
            }
            const orlavo::DailyUsage& found = range == std::string_view("today")  ? usage->today
                                              : range == std::string_view("week") ? usage->week
                                                                                  : usage->month;
            if (sum.tokens != found.tokens || sum.calls != found.calls ||
                std::abs(sum.cost - found.cost) > 1e-9 * std::max(1.0, std::abs(sum.cost))) {
                differences[std::string(name) + "." + range] = {{"expected", figures(sum)},
                                                                {"found", figures(found)}};
            }
        }
    }
    return differences.empty() ? json() : differences;
}

// Bytes of the files a scan lists, found the way the scan finds them.
std::uint64_t listedBytes(const UsageScanner& scanner, const Calendar& calendar) {
    const TimePoint at = now();
    const TimePoint since = std::min(calendar.startOfMonth(at), at - std::chrono::days(kDays));
    std::uint64_t bytes = 0;
    for (const fs::path& root : {scanner.claudeRoot(), scanner.codexRoot()}) {
        for (const auto& file : UsageScanner::recentJSONL(root, since, {"jsonl"})) {
            bytes += file.size;
        }
    }
    for (const auto& file : UsageScanner::recentJSONL(scanner.geminiRoot(), since, {"json"})) {
        if (fs::path(file.path).parent_path().filename() == "chats") {
            bytes += file.size;
        }
    }
    return bytes;
}

// A scan after lines were appended to a few logs of a private copy of home.
double appendScan(const fs::path& home, const Calendar& calendar) {
    std::string pattern = (fs::temp_directory_path() / "scan-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        std::fprintf(stderr, "scan_bench: no temporary folder\n");
        std::exit(1);
    }
    const fs::path copy = pattern;
    UsageScanner scanner(copy, orlavo::ClaudeLink::limitsFile(copy));
    const UsageScanner original(home, {});
    const std::pair<fs::path, fs::path> roots[] = {{original.claudeRoot(), scanner.claudeRoot()},
                                                   {original.codexRoot(), scanner.codexRoot()},
                                                   {original.geminiRoot(), scanner.geminiRoot()}};
    for (const auto& [from, to] : roots) {
        // The roots resolved and nothing below them followed, as the scanner reads them: the
        // copy holds no link back into DIR.
        std::error_code error;
        const fs::path source = fs::canonical(from, error);
        if (error) {
            continue;
        }
        try {
            fs::create_directories(to.parent_path());
            fs::copy(source, to, fs::copy_options::recursive | fs::copy_options::skip_symlinks);
        } catch (const fs::filesystem_error& failure) {
            std::fprintf(stderr, "scan_bench: cannot copy %s: %s\n", source.c_str(), failure.what());
            fs::remove_all(copy, error);
            std::exit(1);
        }
    }
    scanner.scan(kDays, calendar, now());

    orlavo::bench::UsageCorpus corpus(7);
    int claude = 0, codex = 0;
    for (const auto& [path, state] : scanner.files()) {
        const bool isClaude = path.starts_with(scanner.claudeRoot().native());
        const bool isCodex = path.starts_with(scanner.codexRoot().native());
        std::string lines;
        if (isClaude && claude < 5) {
            ++claude;
            lines = corpus.claudeReply(now());
        } else if (isCodex && codex < 3) {
            ++codex;
            lines = corpus.codexTurn(now(), state.codexTotal.input + state.codexTotal.cacheRead);
        } else {
            continue;
        }
        std::ofstream(path, std::ios::binary | std::ios::app) << lines;
    }
    const double milliseconds = timed(scanner, calendar);
    fs::remove_all(copy);
    return milliseconds;
}

} // namespace

int main(int argc, char** argv) {
    fs::path home;
    bool append = false;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else if (option == "--append") {
            append = true;
        } else if (option == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: scan_bench --home DIR [--append] [--runs N]\n");
            return 2;
        }
    }
    if (home.empty() || !fs::is_directory(home)) {
        std::fprintf(stderr, "scan_bench: --home must name a folder\n");
        return 2;
    }
    const Calendar calendar = orlavo::userCalendar();
    const fs::path limits = orlavo::ClaudeLink::limitsFile(home);

    // Brings every file into the page cache.
    UsageScanner(home, limits).scan(kDays, calendar, now());

    json result;
    bool matched = true;
    std::vector<double> colds, warms, coldProcessor, warmProcessor;
    for (int run = 0; run < runs; ++run) {
        UsageScanner scanner(home, limits);
        UsageSnapshot snapshot;
        snapshot.scannedAt = now();
        double processor = 0;
        colds.push_back(timed(scanner, calendar, &snapshot, &processor));
        coldProcessor.push_back(processor);
        warms.push_back(timed(scanner, calendar, nullptr, &processor));
        warmProcessor.push_back(processor);
        if (run > 0) {
            continue;
        }
        result = {{"claude", tool(snapshot.claude)},
                  {"codex", tool(snapshot.codex)},
                  {"gemini", tool(snapshot.gemini)},
                  {"filesScanned", snapshot.filesScanned},
                  {"corpusBytes", listedBytes(scanner, calendar)},
                  {"cores", UsageScanner::threads()},
                  {"stateBytes", scanner.retainedBytes()}};
        const fs::path expected = home / "usage-expected.json";
        if (fs::exists(expected)) {
            const json differences = unexpected(expected, snapshot, calendar);
            result["expected"] = differences.is_null() ? json("matched") : differences;
            matched = differences.is_null();
        }
    }
    result["coldMs"] = median(colds);
    result["warmMs"] = median(warms);
    result["coldCpuMs"] = median(coldProcessor);
    result["warmCpuMs"] = median(warmProcessor);
    // One scanner lives at a time, so that the peak is the memory of one scanner's scans.
    if (append) {
        result["appendMs"] = appendScan(home, calendar);
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    result["peakRssKb"] = usage.ru_maxrss;
    std::printf("%s\n", result.dump(2).c_str());
    // The figures are the point; the exit status tells a smoke run that the totals were wrong.
    return matched ? 0 : 1;
}
