// Writes a synthetic home folder of usage logs for scan_bench (see UsageCorpus.h).
//
//   usage_corpus --home DIR [--megabytes 1000] [--seed 1] [--large-chat MB] [--long-line MB]
//                [--long-lines N] [--dense-log MB] [--dense-files N]
//
// A heavy user has about 1,000 MB in 3,000 files. --large-chat adds a Gemini chat of MB megabytes,
// --long-line N Claude Code logs (1 unless --long-lines says) each ending in a line of MB megabytes
// without its line feed, --dense-log one Claude Code log of MB megabytes of short replies, about
// 1.4 million in a GiB, or with --dense-files a session continued in N logs of MB megabytes in all,
// each first repeating the one before. DIR must be new or empty. What a scan should count is written to
// DIR/usage-expected.json, outside the tools' folders, for scan_bench to check.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "UsageCorpus.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path home;
    double megabytes = 1000;
    unsigned long long seed = 1;
    double largeChat = 0;
    double longLine = 0;
    int longLines = 1;
    double denseLog = 0;
    int denseFiles = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--home" && hasValue) {
            home = argv[++i];
        } else if (option == "--megabytes" && hasValue) {
            megabytes = std::atof(argv[++i]);
        } else if (option == "--seed" && hasValue) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (option == "--large-chat" && hasValue) {
            largeChat = std::atof(argv[++i]);
        } else if (option == "--long-line" && hasValue) {
            longLine = std::atof(argv[++i]);
        } else if (option == "--long-lines" && hasValue) {
            longLines = std::atoi(argv[++i]);
        } else if (option == "--dense-log" && hasValue) {
            denseLog = std::atof(argv[++i]);
        } else if (option == "--dense-files" && hasValue) {
            denseFiles = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(
                stderr,
                "usage: usage_corpus --home DIR [--megabytes 1000] [--seed 1] "
                "[--large-chat MB] [--long-line MB] [--long-lines N] [--dense-log MB] [--dense-files N]\n");
            return 2;
        }
    }
    std::error_code error;
    if (home.empty() || !(megabytes >= 0) || (fs::exists(home, error) && !fs::is_empty(home, error))) {
        std::fprintf(stderr,
                     "usage_corpus: give --home a new or empty folder and --megabytes of 0 or more\n");
        return 2;
    }
    orlavo::bench::UsageCorpus corpus(seed);
    const auto now = std::chrono::system_clock::now();
    std::uint64_t bytes = megabytes > 0 ? corpus.write(home, megabytes, now) : 0;
    if (largeChat > 0) {
        bytes += corpus.writeLargeChat(home, largeChat, now);
    }
    for (int i = 0; longLine > 0 && i < longLines; ++i) {
        bytes += corpus.writeLongLine(home, longLine, now);
    }
    if (denseLog > 0) {
        bytes += corpus.writeDenseLog(home, denseLog, now, denseFiles);
    }
    std::ofstream(home / "usage-expected.json") << corpus.expected().dump();
    std::printf("{\"bytes\": %llu}\n", static_cast<unsigned long long>(bytes));
    return 0;
}
