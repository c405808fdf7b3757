// Times `Orlavo --statusline < sample.json` against a bare program that only reads standard input
// and prints a line, interleaving the runs, and prints the medians and their ratio as JSON.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A status JSON as Claude Code sends it, with the rate limits.
constexpr const char* kSample = R"({"hook_event_name":"Status","session_id":"7f0c6a9e-3d1b-4c2e-9a8f-1b2c3d4e5f60",
"transcript_path":"/home/dev/.claude/projects/-home-dev-src-app/7f0c6a9e-3d1b-4c2e-9a8f-1b2c3d4e5f60.jsonl",
"cwd":"/home/dev/src/app","model":{"id":"claude-opus-4-1","display_name":"Opus 4.1"},
"workspace":{"current_dir":"/home/dev/src/app","project_dir":"/home/dev/src/app"},"version":"2.0.14",
"output_style":{"name":"default"},"cost":{"total_cost_usd":1.2345,"total_duration_ms":456789,
"total_api_duration_ms":234567,"total_lines_added":321,"total_lines_removed":45},
"exceeds_200k_tokens":false,"rate_limits":{"five_hour":{"used_percentage":23.5,"resets_at":4102444800},
"seven_day":{"used_percentage":61,"resets_at":4102444800}}})";

// Starts one run of the program named by `arguments[0]` with standard input read from `input`,
// output thrown away, and only the given environment. The time runs from just before the spawn
// until `waitpid` returns, so process start-up and reaping count too. A spawn that fails or a
// child that exits abnormally or with a non-zero status ends the whole benchmark, so no failed run
// ever enters the medians.
double runOnce(const std::vector<std::string>& arguments, const std::filesystem::path& input,
               const std::vector<std::string>& environment) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens the sample afresh for each run, so every run reads it from its first byte.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    // Output goes to /dev/null so that writing to a terminal or pipe does not add to the time.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        // `posix_spawn` takes `char* const[]`; the strings in `arguments` stay alive until the
        // call has returned.
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const auto& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // `posix_spawn`, unlike `posix_spawnp`, does not search PATH, so `argv[0]` must be a path to
    // the executable.
    if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
        std::fprintf(stderr, "cannot run %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

// Sorts a copy; an odd count gives the middle value, an even count the mean of the two middle
// ones, e.g. {3, 1, 4, 2} sorts to 1 2 3 4, middle 2, giving (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    // `--runs` is clamped to at least 1, so `median` never sees an empty vector; any other
    // argument is ignored.
    int runs = 300;
    // Both paths are macros defined outside this file.
    std::string orlavo = ORLAVO_EXECUTABLE;
    std::string bare = BARE_EXECUTABLE;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        }
    }
    // `mkdtemp` replaces the XXXXXX in place, so the template must be a writable array.
    char folderTemplate[] = "/tmp/orlavo-statusline-bench-XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    const auto sample = folder / "sample.json";
    if (FILE* file = std::fopen(sample.c_str(), "w")) {
        std::fputs(kSample, file);
        std::fclose(file);
    }
    // A private home, so the limits file the command writes stays inside this run.
    const std::vector<std::string> environment = {"HOME=" + folder.string(), "PATH=/usr/bin:/bin"};

    std::vector<double> bareTimes;
    std::vector<double> orlavoTimes;
    // Warm the page cache first, then alternate so both see the same machine.
    runOnce({bare}, sample, environment);
    runOnce({orlavo, "--statusline"}, sample, environment);
    for (int i = 0; i < runs; ++i) {
        bareTimes.push_back(runOnce({bare}, sample, environment));
        orlavoTimes.push_back(runOnce({orlavo, "--statusline"}, sample, environment));
    }
    std::filesystem::remove_all(folder);

    const double bareMedian = median(bareTimes);
    const double orlavoMedian = median(orlavoTimes);
    // The ratio is statusline over bare, e.g. medians of 1.000 ms and 2.500 ms print a ratio of
    // 2.500.
    std::printf("{\"runs\":%d,\"bareMs\":%.3f,\"statuslineMs\":%.3f,\"ratio\":%.3f}\n", runs, bareMedian,
                orlavoMedian, orlavoMedian / bareMedian);
    return 0;
}
