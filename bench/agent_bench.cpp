// Times AgentScanner.scan on a home folder and prints the sessions found and the median scan time
// as JSON. With --make-home it first writes a synthetic home: Claude Code session files (some of
// live processes, with long transcripts) and Codex logs (some recent, most hours old).
//
//   agent_bench --make-home DIR [--claude 200] [--live 20] [--codex 2000] [--recent 20]
//   agent_bench --home DIR [--runs 10]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/Time.h"
#include "monitors/AgentScanner.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using orlavo::TimePoint;

// Counts for the synthetic home. The first `live` Claude sessions and the first `recent` Codex
// logs get the heavy treatment; if a count is larger than its total, every file of that kind gets
// it.
struct HomeSize {
    int claude = 200;
    int live = 20;
    int codex = 2000;
    int recent = 20;
};

// Formats `kind` as eight hex digits and `index` as twelve zero-padded decimals, for 36 characters
// plus the terminator. For example, uuid(5, 7) gives "00000005-0000-4000-8000-000000000007", so
// ids of different kinds never collide.
std::string uuid(int kind, int index) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012d", kind, index);
    return text;
}

// Creates any missing parent folders and truncates the file. On any stream failure the whole
// program exits with status 1 instead of building an incomplete home.
void write(const fs::path& file, const std::string& bytes) {
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", file.c_str());
        std::exit(1);
    }
}

// Sets both access and modification time to whole seconds of `time`, dropping the sub-second part.
// Flag 0 follows symlinks.
void setModified(const fs::path& file, TimePoint time) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count();
    const timespec stamp{static_cast<time_t>(seconds), 0};
    const timespec both[2] = {stamp, stamp};
    ::utimensat(AT_FDCWD, file.c_str(), both, 0);
}

// Milliseconds since the epoch, truncated to a whole number and returned as a double for the JSON
// `updatedAt` field.
double milliseconds(TimePoint time) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// A transcript of a working session: prompts, replies, tool calls and their long results.
std::string claudeTranscript(int index, std::size_t atLeast, bool asks) {
    // Each tool result carries 2,000 characters, so the size target is reached in relatively few
    // turns.
    const std::string output(2'000, 'o');
    std::string text;
    // Appends whole turns of three JSON lines until the text reaches `atLeast` bytes, so it may
    // overshoot by up to one turn. With `atLeast` 0 no turn is written, only the final line.
    for (int turn = 0; text.size() < atLeast; ++turn) {
        const json prompt = {
            {"type", "user"},
            {"uuid", uuid(1, turn)},
            {"message", {{"role", "user"}, {"content", "Please look at step " + std::to_string(turn)}}}};
        const json reply = {
            {"type", "assistant"},
            {"uuid", uuid(2, turn)},
            {"message",
             {{"role", "assistant"},
              {"model", "claude-sonnet-4-5"},
              {"content",
               {{{"type", "text"},
                 {"text", "## Step " + std::to_string(turn) + "\nI will run the **tests** now."}},
                {{"type", "tool_use"},
                 {"id", "t" + std::to_string(turn)},
                 {"name", "Bash"},
                 {"input", {{"command", "make test"}}}}}},
              {"usage", {{"input_tokens", 1200}, {"output_tokens", 300}}}}}};
        const json result = {{"type", "user"},
                             {"uuid", uuid(3, turn)},
                             {"message",
                              {{"role", "user"},
                               {"content",
                                {{{"type", "tool_result"},
                                  {"tool_use_id", "t" + std::to_string(turn)},
                                  {"content", output}}}}}}};
        text += prompt.dump() + "\n" + reply.dump() + "\n" + result.dump() + "\n";
    }
    // The final line sets what the session appears to wait on. With `asks` it ends on an
    // AskUserQuestion tool call; otherwise it ends on a plain closing reply.
    json last;
    if (asks) {
        last = {{"type", "assistant"},
                {"message",
                 {{"role", "assistant"},
                  {"content",
                   {{{"type", "text"}, {"text", "One decision first."}},
                    {{"type", "tool_use"},
                     {"id", "ask"},
                     {"name", "AskUserQuestion"},
                     {"input",
                      {{"questions",
                        {{{"question", "Which branch for session " + std::to_string(index) + "?"},
                          {"options", json::array()}}}}}}}}}}}};
    } else {
        last = {
            {"type", "assistant"},
            {"message",
             {{"role", "assistant"},
              {"content",
               {{{"type", "text"}, {"text", "All tests pass in session " + std::to_string(index) + "."}}}}}}};
    }
    return text + last.dump() + "\n";
}

// The first line is session metadata with a 20,000-character instructions field, so even `atLeast`
// 0 yields a line over 20 KB. The working folder cycles through 40 names.
std::string codexLog(int index, std::size_t atLeast, bool complete) {
    const json meta = {{"type", "session_meta"},
                       {"payload",
                        {{"id", uuid(5, index)},
                         {"cwd", "/home/dev/src/codex-" + std::to_string(index % 40)},
                         {"instructions", std::string(20'000, 'i')}}}};
    std::string text = meta.dump() + "\n";
    // Adds message and token-count pairs until the size target is met.
    for (int turn = 0; text.size() < atLeast; ++turn) {
        const json item = {{"type", "response_item"},
                           {"payload",
                            {{"type", "message"},
                             {"role", "assistant"},
                             {"content", {{{"type", "output_text"}, {"text", std::string(1'000, 'r')}}}}}}};
        const json tokens = {{"type", "event_msg"}, {"payload", {{"type", "token_count"}, {"total", turn}}}};
        text += item.dump() + "\n" + tokens.dump() + "\n";
    }
    // `complete` picks a task_complete event with a final message; otherwise the log ends on
    // task_started.
    const json last =
        complete ? json{{"type", "event_msg"},
                        {"payload",
                         {{"type", "task_complete"},
                          {"last_agent_message", "**Done**: log " + std::to_string(index) + " is ready."}}}}
                 : json{{"type", "event_msg"}, {"payload", {{"type", "task_started"}}}};
    return text + last.dump() + "\n";
}

void makeHome(const fs::path& home, const HomeSize& size, TimePoint now) {
    // Ids above the kernel's largest possible pid (2^22) never name a process; init always lives.
    constexpr long deadPidBase = (1L << 22) + 1;
    for (int i = 0; i < size.claude; ++i) {
        const bool live = i < size.live;
        const std::string id = uuid(0, i);
        // Live sessions point at pid 1. Each dead one gets its own pid above the limit: i = 25
        // gives 4194329.
        const json session = {{"pid", live ? 1L : deadPidBase + i},
                              {"sessionId", id},
                              {"cwd", "/home/dev/src/project-" + std::to_string(i % 50)},
                              {"updatedAt", milliseconds(now - std::chrono::seconds(30 * i))},
                              {"status", live && i % 3 == 0 ? "busy" : "idle"},
                              {"name", i % 2 ? "Session " + std::to_string(i) : "New session"}};
        write(home / ".claude" / "sessions" / (id + ".json"), session.dump());
        // Live sessions get a 128 KiB transcript, and indices 1, 5, 9 and so on end on a question.
        // Dead ones get a single short line.
        const std::string transcript =
            live ? claudeTranscript(i, 128 * 1024, i % 4 == 1)
                 : json{{"type", "user"}, {"message", {{"content", "hello"}}}}.dump() + "\n";
        // The project folder is the cwd with slashes as dashes. All 50 project folders are shared
        // among the sessions.
        write(home / ".claude" / "projects" / ("-home-dev-src-project-" + std::to_string(i % 50)) /
                  (id + ".jsonl"),
              transcript);
    }
    std::string index;
    for (int i = 0; i < size.codex; ++i) {
        const bool recent = i < size.recent;
        char folder[32];
        // Spreads logs over 12 months of 28 days. For example, i = 30 gives "2025/02/03", and
        // after 336 logs the folders repeat, with file names kept distinct by the id.
        std::snprintf(folder, sizeof folder, "2025/%02d/%02d", 1 + (i / 28) % 12, 1 + i % 28);
        const fs::path file =
            home / ".codex" / "sessions" / folder / ("rollout-2025-06-01T10-00-00-" + uuid(5, i) + ".jsonl");
        // Recent logs are 128 KiB, with even indices complete. Older logs are minimal and always
        // complete.
        write(file, recent ? codexLog(i, 128 * 1024, i % 2 == 0) : codexLog(i, 0, true));
        // Recent logs are modified i minutes ago, so i = 19 is 19 min old. Older ones are 7 h plus
        // 10 min per index, so i = 20 is 7 h 200 min old.
        setModified(file, recent ? now - std::chrono::seconds(60 * i)
                                 : now - std::chrono::hours(7) - std::chrono::minutes(10 * i));
        // The index maps each Codex id to a thread name. It is written once after all logs exist.
        index += json{{"id", uuid(5, i)}, {"thread_name", "Codex thread " + std::to_string(i)}}.dump() + "\n";
    }
    write(home / ".codex" / "session_index.jsonl", index);
}

int scanHome(const fs::path& home, int runs) {
    orlavo::AgentScanner scanner(home);
    std::vector<double> times;
    std::vector<orlavo::AgentSession> sessions;
    // Only the sessions from the last run are kept and printed.
    for (int run = 0; run < runs; ++run) {
        // Timing uses the steady clock, while the scan receives wall-clock time to judge ages.
        const auto start = std::chrono::steady_clock::now();
        sessions = scanner.scan(std::chrono::system_clock::now());
        const auto end = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
    }
    std::sort(times.begin(), times.end());
    // With an odd count this takes the middle time; with an even count it averages the two middle
    // times. The count is at least 1 because main clamps `runs`.
    const double median = times.size() % 2 ? times[times.size() / 2]
                                           : (times[times.size() / 2 - 1] + times[times.size() / 2]) / 2;
    json listed = json::array();
    for (const orlavo::AgentSession& session : sessions) {
        listed.push_back({{"id", session.id},
                          {"tool", session.tool.rawValue()},
                          {"name", session.name},
                          {"project", session.project},
                          {"state", session.state.rawValue()},
                          {"updatedAt", orlavo::epochSeconds(session.updatedAt)},
                          {"summary", session.summary ? json(*session.summary) : json(nullptr)}});
    }
    const json result = {{"sessions", listed}, {"scanMs", median}};
    // The replace handler turns invalid UTF-8 in names or summaries into replacement characters
    // instead of throwing.
    std::printf("%s\n", result.dump(-1, ' ', false, json::error_handler_t::replace).c_str());
    return 0;
}

// Returns exit status 2 for every malformed command line.
int usage() {
    std::fprintf(stderr,
                 "usage: agent_bench [--make-home DIR [--claude N] [--live N] [--codex N] [--recent N]] "
                 "[--home DIR [--runs N]]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string makeDir;
    std::string homeDir;
    HomeSize size;
    int runs = 10;
    // Options come strictly in flag-value pairs. A trailing flag without a value, or any unknown
    // flag, ends in usage. Non-numeric counts become 0 through atoi.
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (i + 1 >= argc) {
            return usage();
        }
        const std::string value = argv[++i];
        if (option == "--make-home") {
            makeDir = value;
        } else if (option == "--home") {
            homeDir = value;
        } else if (option == "--claude") {
            size.claude = std::atoi(value.c_str());
        } else if (option == "--live") {
            size.live = std::atoi(value.c_str());
        } else if (option == "--codex") {
            size.codex = std::atoi(value.c_str());
        } else if (option == "--recent") {
            size.recent = std::atoi(value.c_str());
        } else if (option == "--runs") {
            // Clamped to at least 1 so the median never reads an empty vector.
            runs = std::max(1, std::atoi(value.c_str()));
        } else {
            return usage();
        }
    }
    // At least one directory must be given.
    if (makeDir.empty() && homeDir.empty()) {
        return usage();
    }
    // The home is built before any scan, so passing the same directory to both flags builds it and
    // then times it in one call.
    if (!makeDir.empty()) {
        makeHome(makeDir, size, std::chrono::system_clock::now());
    }
    // Exits 0 after only building a home.
    return homeDir.empty() ? 0 : scanHome(homeDir, runs);
}
