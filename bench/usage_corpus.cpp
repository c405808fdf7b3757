// Writes a synthetic home folder of usage logs for scan_bench (see UsageCorpus.h).
//
//   usage_corpus --home DIR [--megabytes 1000] [--seed 1]
//
// A heavy user has about 1,000 MB in 3,000 files. DIR must be new or empty.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "UsageCorpus.h"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    fs::path home;
    double megabytes = 1000;
    unsigned long long seed = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (option == "--home" && value) {
            home = value;
        } else if (option == "--megabytes" && value) {
            megabytes = std::atof(value);
        } else if (option == "--seed" && value) {
            seed = std::strtoull(value, nullptr, 10);
        } else {
            std::fprintf(stderr, "usage: usage_corpus --home DIR [--megabytes 1000] [--seed 1]\n");
            return 2;
        }
        ++i;
    }
    std::error_code error;
    if (home.empty() || !(megabytes > 0) || (fs::exists(home, error) && !fs::is_empty(home, error))) {
        std::fprintf(stderr, "usage_corpus: give --home a new or empty folder and --megabytes above 0\n");
        return 2;
    }
    orlavo::bench::UsageCorpus corpus(seed);
    const auto bytes = corpus.write(home, megabytes, std::chrono::system_clock::now());
    std::printf("{\"bytes\": %llu}\n", static_cast<unsigned long long>(bytes));
    return 0;
}
