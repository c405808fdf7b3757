// File bookmark resolution as the shelf does it for its items: a file still at its path, one
// renamed inside a folder of N entries, which is found by walking that folder, and one gone from
// it, looked for again by the shelf's worker while the folder stays as it was.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/BookmarkResolver.h"
#include "platform/FileBookmark.h"

namespace {

namespace fs = std::filesystem;

class Folder {
  public:
    explicit Folder(int entries) {
        std::string pattern = (fs::temp_directory_path() / "orlavo-shelf-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::abort();
        }
        path = pattern;
        for (int i = 0; i < entries; ++i) {
            std::ofstream(path / ("file-" + std::to_string(i) + ".txt")) << i;
        }
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    fs::path path;
};

void resolveAtItsPath(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    const auto bookmark = orlavo::FileBookmark::make(folder.path / "file-0.txt");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bookmark->resolve());
    }
}

void resolveAfterARename(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    const fs::path last = folder.path / ("file-" + std::to_string(state.range(0) - 1) + ".txt");
    const auto bookmark = orlavo::FileBookmark::make(last);
    fs::rename(last, folder.path / "renamed.txt");
    for (auto _ : state) {
        benchmark::DoNotOptimize(bookmark->resolve());
    }
    state.counters["entries"] = static_cast<double>(state.range(0));
}

// Moves file-0.txt into a sub-folder: gone from its folder, its inode still taken by it.
fs::path vanish(const Folder& folder) {
    fs::create_directory(folder.path / "away");
    fs::rename(folder.path / "file-0.txt", folder.path / "away" / "file-0.txt");
    return folder.path / "file-0.txt";
}

void resolveVanished(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    const auto bookmark = orlavo::FileBookmark::make(folder.path / "file-0.txt");
    vanish(folder);
    for (auto _ : state) {
        benchmark::DoNotOptimize(bookmark->resolve());
    }
    state.counters["entries"] = static_cast<double>(state.range(0));
}

void resolveVanishedAgainInAnUnchangedFolder(benchmark::State& state) {
    Folder folder(static_cast<int>(state.range(0)));
    const auto bookmark = orlavo::FileBookmark::make(folder.path / "file-0.txt");
    vanish(folder);
    // The folder's last change long past, as it is for a file that went before the panel opened.
    orlavo::BookmarkResolver resolver({}, [] {
        std::timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        now.tv_sec += 3600;
        return now;
    });
    for (auto _ : state) {
        benchmark::DoNotOptimize(resolver.resolve(*bookmark));
    }
    state.counters["entries"] = static_cast<double>(state.range(0));
}

} // namespace

BENCHMARK(resolveAtItsPath)->Arg(100);
BENCHMARK(resolveAfterARename)->Arg(100)->Arg(1'000)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(resolveVanished)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(resolveVanishedAgainInAnUnchangedFolder)->Arg(100)->Arg(10'000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
