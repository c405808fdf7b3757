/*
 * Checks AgentScanner, which builds AgentSession entries from two agents' files under a home
 * folder, and ProcessLiveness, which it uses to tell whether a session's process still runs.
 * Claude sessions come from JSON files in .claude/sessions whose pid is alive, refined by the tail
 * of a transcript found under .claude/projects. Codex sessions come from .jsonl logs under
 * .codex/sessions, judged by file age and their last task event, and named from
 * .codex/session_index.jsonl, which is reread at most every 300 s. scan merges both lists, orders
 * them and drops finished sessions. The fixture writes these files in a temporary home, measures
 * every time from the fixed kNow, and forks a child as the live process every session points at.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monitors/AgentScanner.h"
#include "platform/ProcessLiveness.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"

using namespace orlavo;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// A fixed clock passed to every scan, so ages and states do not depend on the real time.
const TimePoint kNow = TimePoint(std::chrono::seconds(1'750'000'000));
const std::string kUuid = "0197a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b";

// Session files store updatedAt as milliseconds since the epoch in a JSON number, so times are
// turned into doubles to match.
double epochMilliseconds(TimePoint time) {
    return static_cast<double>(
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count());
}

// A process that lives until the test ends.
class LiveProcess {
  public:
    // The child only waits in pause, so it never returns into the test code; the parent keeps its
    // pid.
    LiveProcess() : pid_(::fork()) {
        if (pid_ == 0) {
            for (;;) {
                ::pause();
            }
        }
    }
    // SIGKILL cannot be caught, and waitpid reaps the child so no zombie remains to answer later
    // liveness probes.
    ~LiveProcess() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    // Copies are deleted so exactly one destructor kills and reaps each pid.
    LiveProcess(const LiveProcess&) = delete;
    LiveProcess& operator=(const LiveProcess&) = delete;
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_;
};

// The id of a process that has exited and been reaped.
pid_t deadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::_exit(0);
    }
    ::waitpid(pid, nullptr, 0);
    // After reaping, the pid names no process, so signal 0 to it fails unless the system hands the
    // pid out again.
    return pid;
}

// Writes one compact JSON object per line, each ended by a line feed, as the scanner reads
// transcripts and logs.
std::string lines(const std::vector<json>& records) {
    std::string text;
    for (const json& record : records) {
        text += record.dump() + "\n";
    }
    return text;
}

json assistantText(const std::string& text) {
    return {{"type", "assistant"},
            {"message", {{"role", "assistant"}, {"content", {{{"type", "text"}, {"text", text}}}}}}};
}

// The text item comes before the AskUserQuestion call. The tests show it is the summary whenever
// no question text can be taken, and after the question is answered.
json assistantAsking(const json& input, const std::string& text = "Let me check with you") {
    return {{"type", "assistant"},
            {"message",
             {{"role", "assistant"},
              {"content",
               {{{"type", "text"}, {"text", text}},
                {{"type", "tool_use"}, {"id", "t1"}, {"name", "AskUserQuestion"}, {"input", input}}}}}}};
}

json asking(const std::string& question) {
    return {{"questions", {{{"question", question}, {"header", "Choice"}, {"options", json::array()}}}}};
}

// A user record answering tool call t1; once it follows the question, the session no longer counts
// as asking.
json toolResult() {
    return {{"type", "user"},
            {"message", {{"role", "user"}, {"content", {{{"type", "tool_result"}, {"tool_use_id", "t1"}}}}}}};
}

// last_agent_message is set only when given, so a task_complete without a message can be tested.
json codexEvent(const std::string& type, std::optional<std::string> message = std::nullopt) {
    json payload = {{"type", type}};
    if (message) {
        payload["last_agent_message"] = *message;
    }
    return {{"type", "event_msg"}, {"payload", payload}};
}

// Codex logs are aged by their modification time, so both file times are set to the given instant,
// split into whole seconds and leftover nanoseconds.
void setModified(const fs::path& file, TimePoint time) {
    const auto since = time.time_since_epoch();
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
    const timespec stamp{
        static_cast<time_t>(seconds.count()),
        static_cast<long>(std::chrono::duration_cast<std::chrono::nanoseconds>(since - seconds).count())};
    const timespec both[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), both, 0), 0);
}

std::vector<std::string> idsOf(const std::vector<AgentSession>& sessions) {
    std::vector<std::string> ids;
    for (const AgentSession& session : sessions) {
        ids.push_back(session.id);
    }
    return ids;
}

class AgentScannerTest : public ::testing::Test {
  protected:
    fs::path sessionFile(const std::string& name) const { return home / ".claude" / "sessions" / name; }

    void writeSession(const std::string& name, const json& content) const {
        test::writeFile(sessionFile(name), content.dump());
    }

    // A live session updated a minute before kNow, with its transcript in project "-work-app".
    json liveSession(const std::string& id) const {
        return {{"pid", process.pid()},
                {"sessionId", id},
                {"cwd", "/work/app"},
                {"updatedAt", epochMilliseconds(kNow - 60s)},
                {"status", "idle"}};
    }

    // The scanner finds transcripts by id under any project folder, so the project name can vary
    // per test.
    fs::path writeTranscript(const std::string& id, const std::string& content,
                             const std::string& project = "-work-app") const {
        const fs::path file = home / ".claude" / "projects" / project / (id + ".jsonl");
        test::writeFile(file, content);
        return file;
    }

    // Every log starts with a session_meta line whose payload cwd gives the project, followed by
    // the events. The file's modification time is then set age before kNow.
    fs::path writeCodexLog(const std::string& relative, const std::vector<json>& events,
                           std::chrono::seconds age, const std::string& cwd = "/work/codex-app") const {
        std::vector<json> records = {
            {{"type", "session_meta"}, {"payload", {{"id", "x"}, {"cwd", cwd}, {"instructions", "long"}}}}};
        records.insert(records.end(), events.begin(), events.end());
        const fs::path file = home / ".codex" / "sessions" / relative;
        test::writeFile(file, lines(records));
        setModified(file, kNow - age);
        return file;
    }

    // A wrong count is only a non-fatal failure and the first session is still returned, so
    // callers must check the optional before using it.
    std::optional<AgentSession> onlyClaudeSession() {
        const auto sessions = scanner.claudeSessions(kNow);
        EXPECT_EQ(sessions.size(), 1u);
        return sessions.empty() ? std::nullopt : std::optional<AgentSession>(sessions.front());
    }

    test::TemporaryFolder home;
    LiveProcess process;
    // Members are initialised in declaration order, so home exists before the scanner is built
    // from its path.
    AgentScanner scanner{home.path()};
};

} // namespace

// isAlive holds for a running child and for the test process itself, and fails for a reaped pid.
TEST(ProcessLiveness, LiveDeadAndGroupIds) {
    const LiveProcess live;
    EXPECT_TRUE(ProcessLiveness::isAlive(live.pid()));
    EXPECT_TRUE(ProcessLiveness::isAlive(::getpid()));
    EXPECT_FALSE(ProcessLiveness::isAlive(deadPid()));
    // Signal 0 to these reaches a whole group or every process and would always succeed.
    for (const std::int64_t pid : {0LL, -1LL, -static_cast<long long>(::getpid()), 1LL << 40}) {
        EXPECT_FALSE(ProcessLiveness::isAlive(pid)) << pid;
    }
}

// kill failing with EPERM means the process exists but belongs to another user, so isAlive must
// count it alive. As root, the probe runs through runUnprivileged against the test's own pid,
// which it may then no longer signal. The reaped pid must still read as dead.
TEST(ProcessLiveness, AnotherUsersProcessCountsAsAlive) {
    if (::geteuid() != 0) {
        // Already unprivileged: init belongs to root.
        if (::kill(1, 0) == 0 || errno != EPERM) {
            GTEST_SKIP() << "no process of another user to probe";
        }
        EXPECT_TRUE(ProcessLiveness::isAlive(1));
        return;
    }
    const pid_t owner = ::getpid();
    const pid_t dead = deadPid();
    EXPECT_TRUE(test::runUnprivileged([&] {
        const bool refused = ::kill(owner, 0) != 0 && errno == EPERM;
        return refused && ProcessLiveness::isAlive(owner) && !ProcessLiveness::isAlive(dead);
    }));
}

// A session is listed only when its file name ends exactly in .json, its pid is a positive integer
// naming a live process, and sessionId is text; hidden files count. Fractions, strings and 1e300
// are refused rather than rounded. (1 << 32) + pid would narrow to the live pid itself and must
// still be refused. The negated live pid would make kill target a group.
TEST_F(AgentScannerTest, OnlySessionsOfLiveProcessesWithAnIdAreListed) {
    const pid_t dead = deadPid();
    writeSession("live.json", liveSession("live"));
    struct Case {
        const char* file;
        json content;
    };
    const std::vector<Case> skipped = {
        {"dead.json", {{"pid", dead}, {"sessionId", "dead"}}},
        {"no-pid.json", {{"sessionId", "no-pid"}}},
        {"pid-zero.json", {{"pid", 0}, {"sessionId", "pid-zero"}}},
        {"pid-minus-one.json", {{"pid", -1}, {"sessionId", "pid-minus-one"}}},
        {"pid-group.json", {{"pid", -process.pid()}, {"sessionId", "pid-group"}}},
        {"pid-fraction.json", {{"pid", process.pid() + 0.5}, {"sessionId", "pid-fraction"}}},
        {"pid-text.json", {{"pid", std::to_string(process.pid())}, {"sessionId", "pid-text"}}},
        {"pid-beyond-32-bits.json", {{"pid", (1LL << 32) + process.pid()}, {"sessionId", "pid-wide"}}},
        {"pid-huge.json", {{"pid", 1e300}, {"sessionId", "pid-huge"}}},
        {"no-id.json", {{"pid", process.pid()}}},
        {"id-number.json", {{"pid", process.pid()}, {"sessionId", 42}}},
        {"array.json", json::array({liveSession("array")})},
        {"live.json.bak", liveSession("backup")},
        {"live.JSON", liveSession("upper")},
    };
    for (const Case& c : skipped) {
        writeSession(c.file, c.content);
    }
    test::writeFile(sessionFile("broken.json"),
                    R"({"pid": )" + std::to_string(process.pid()) + R"(, "sessionId": "br)");
    test::writeFile(sessionFile("not-utf8.json"),
                    R"({"pid": )" + std::to_string(process.pid()) + ", \"sessionId\": \"\xFF\"}");
    // A whole-number double is an integer.
    writeSession(".hidden.json", {{"pid", static_cast<double>(process.pid())}, {"sessionId", "hidden"}});

    std::vector<std::string> ids = idsOf(scanner.claudeSessions(kNow));
    // The order of claudeSessions is not checked here, so ids are sorted first; each carries the
    // claude: prefix.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"claude:hidden", "claude:live"}));
}

// Each member falls back on its own. name becomes the project when missing, empty, not text or
// "New session". project is the last part of cwd, ignoring a trailing slash, or Home when cwd is
// /, empty or not text. An unusable updatedAt becomes the scan time. Idle for exactly 7200 s is
// still needsYou, while 7201 s is finished.
TEST_F(AgentScannerTest, SessionFieldsFallBackMemberByMember) {
    struct Case {
        const char* label;
        json changes;
        std::string name;
        std::string project;
        TimePoint updatedAt;
        AgentState state;
    };
    const std::vector<Case> cases = {
        {"as written", {{"name", "Fix login"}}, "Fix login", "app", kNow - 60s, AgentState::needsYou},
        {"no name", {}, "app", "app", kNow - 60s, AgentState::needsYou},
        {"new session", {{"name", "New session"}}, "app", "app", kNow - 60s, AgentState::needsYou},
        {"empty name", {{"name", ""}}, "app", "app", kNow - 60s, AgentState::needsYou},
        {"name not text", {{"name", 7}}, "app", "app", kNow - 60s, AgentState::needsYou},
        {"root folder", {{"cwd", "/"}}, "Home", "Home", kNow - 60s, AgentState::needsYou},
        {"empty folder", {{"cwd", ""}}, "Home", "Home", kNow - 60s, AgentState::needsYou},
        {"folder not text", {{"cwd", json::array()}}, "Home", "Home", kNow - 60s, AgentState::needsYou},
        {"folder with slash", {{"cwd", "/work/lib/"}}, "lib", "lib", kNow - 60s, AgentState::needsYou},
        {"no update time", {{"updatedAt", nullptr}}, "app", "app", kNow, AgentState::needsYou},
        {"update time as text", {{"updatedAt", "1750000000000"}}, "app", "app", kNow, AgentState::needsYou},
        {"update time past a century", {{"updatedAt", 1e20}}, "app", "app", kNow, AgentState::needsYou},
        {"update time huge", {{"updatedAt", 1e308}}, "app", "app", kNow, AgentState::needsYou},
        {"idle two hours",
         {{"updatedAt", epochMilliseconds(kNow - 7200s)}},
         "app",
         "app",
         kNow - 7200s,
         AgentState::needsYou},
        {"idle longer",
         {{"updatedAt", epochMilliseconds(kNow - 7201s)}},
         "app",
         "app",
         kNow - 7201s,
         AgentState::finished},
        {"busy", {{"status", "busy"}}, "app", "app", kNow - 60s, AgentState::working},
        {"status not text", {{"status", true}}, "app", "app", kNow - 60s, AgentState::needsYou},
    };
    for (const Case& c : cases) {
        json content = liveSession("s1");
        // A null value in changes removes the member from the session; any other value replaces
        // it.
        for (const auto& [key, value] : c.changes.items()) {
            if (value.is_null()) {
                content.erase(key);
            } else {
                content[key] = value;
            }
        }
        // Rewriting s1.json each case leaves exactly one session file, which onlyClaudeSession
        // expects.
        writeSession("s1.json", content);
        const auto session = onlyClaudeSession();
        ASSERT_TRUE(session) << c.label;
        EXPECT_EQ(session->id, "claude:s1") << c.label;
        EXPECT_EQ(session->tool, AgentTool::claude) << c.label;
        EXPECT_EQ(session->name, c.name) << c.label;
        EXPECT_EQ(session->project, c.project) << c.label;
        EXPECT_EQ(session->updatedAt, c.updatedAt) << c.label;
        EXPECT_EQ(session->state, c.state) << c.label;
        EXPECT_EQ(session->summary, std::nullopt) << c.label;
    }
}

// An unanswered AskUserQuestion gives state question even after 9000 s idle, with the first
// question's first line, stripped of markdown, as the summary. An answer brings back the
// time-based state. Otherwise the summary is the last assistant text's first line without
// markdown, so "## Summary" gives Summary. A malformed question input falls back to the text item,
// but an empty questions list or a first question without text gives no summary. Busy sessions
// never get one.
TEST_F(AgentScannerTest, TranscriptDecidesQuestionAndSummary) {
    const json text = assistantText("## Summary\n**Refactored** the `scanner`.");
    struct Case {
        const char* label;
        std::vector<json> records;
        std::string status;
        std::chrono::seconds idle;
        AgentState state;
        std::optional<std::string> summary;
    };
    const std::vector<Case> cases = {
        {"last text", {toolResult(), text}, "idle", 60s, AgentState::needsYou, "Summary"},
        {"question while idle",
         {text, assistantAsking(asking("Which **database**?\nMore detail"))},
         "idle",
         60s,
         AgentState::question,
         "Which database?"},
        {"question older than two hours",
         {assistantAsking(asking("Ship it?"))},
         "idle",
         9000s,
         AgentState::question,
         "Ship it?"},
        {"question answered",
         {assistantAsking(asking("Ship it?")), toolResult()},
         "idle",
         60s,
         AgentState::needsYou,
         "Let me check with you"},
        {"question answered long ago",
         {assistantAsking(asking("Ship it?")), toolResult()},
         "idle",
         9000s,
         AgentState::finished,
         "Let me check with you"},
        {"busy never has a summary",
         {assistantAsking(asking("Ship it?"))},
         "busy",
         60s,
         AgentState::working,
         std::nullopt},
        {"no questions member",
         {assistantAsking(json::object())},
         "idle",
         60s,
         AgentState::question,
         "Let me check with you"},
        {"input not an object",
         {assistantAsking("Ship it?")},
         "idle",
         60s,
         AgentState::question,
         "Let me check with you"},
        {"questions not all objects",
         {assistantAsking({{"questions", {asking("a")["questions"][0], 2}}})},
         "idle",
         60s,
         AgentState::question,
         "Let me check with you"},
        {"no questions",
         {assistantAsking({{"questions", json::array()}})},
         "idle",
         60s,
         AgentState::question,
         std::nullopt},
        {"first question without text",
         {assistantAsking({{"questions", {{{"header", "x"}}, {{"question", "b"}}}}})},
         "idle",
         60s,
         AgentState::question,
         std::nullopt},
        {"no text item",
         {{{"type", "assistant"}, {"message", {{"content", json::array()}}}}},
         "idle",
         60s,
         AgentState::needsYou,
         std::nullopt},
        {"no transcript records", {}, "idle", 60s, AgentState::needsYou, std::nullopt},
    };
    for (const Case& c : cases) {
        json session = liveSession("s1");
        session["status"] = c.status;
        session["updatedAt"] = epochMilliseconds(kNow - c.idle);
        writeSession("s1.json", session);
        writeTranscript("s1", lines(c.records));
        const auto found = onlyClaudeSession();
        ASSERT_TRUE(found) << c.label;
        EXPECT_EQ(found->state, c.state) << c.label;
        EXPECT_EQ(found->summary, c.summary) << c.label;
    }
}

// Only the last tailBytes of a transcript are read, and the window's first line is dropped. So the
// final line survives when padded to tailBytes - 10 bytes, but is lost when padded to exactly
// tailBytes, because the window then begins on it. A line as early as Early never falls inside the
// window.
TEST_F(AgentScannerTest, LongTranscriptsLoseTheFirstLineOfTheirTail) {
    writeSession("s1.json", liveSession("s1"));
    const json filler = {{"type", "user"}, {"message", {{"content", std::string(120'000, 'f')}}}};
    // A final assistant line padded to a given length, its line feed included.
    auto finalLine = [](std::size_t length) {
        json record = assistantText("Final words");
        record["pad"] = "";
        // base is the line's length with an empty pad, line feed included, so adding length - base
        // pad characters makes the line exactly length bytes; length must be at least base.
        const std::size_t base = record.dump().size() + 1;
        record["pad"] = std::string(length - base, 'p');
        return record;
    };
    struct Case {
        const char* label;
        std::string content;
        std::optional<std::string> summary;
    };
    const std::vector<Case> cases = {
        {"short transcript read from its first line", lines({assistantText("Opening"), toolResult()}),
         "Opening"},
        {"tail starts inside the filler", lines({filler, finalLine(AgentScanner::tailBytes - 10)}),
         "Final words"},
        {"tail starts exactly at the last line", lines({filler, finalLine(AgentScanner::tailBytes)}),
         std::nullopt},
        {"only the tail is read", lines({assistantText("Early"), filler, toolResult()}), std::nullopt},
    };
    for (const Case& c : cases) {
        writeTranscript("s1", c.content);
        const auto found = onlyClaudeSession();
        ASSERT_TRUE(found) << c.label;
        EXPECT_EQ(found->summary, c.summary) << c.label;
    }
}

// transcript(id) looks for <id>.jsonl in the folders under .claude/projects, passing over plain
// files such as stray-file, and remembers the hit. It returns nothing once the file is gone
// everywhere, and for an id that never had one.
TEST_F(AgentScannerTest, TranscriptIsFoundInAnyProjectAndRemembered) {
    writeSession("s1.json", liveSession("s1"));
    fs::create_directories(home / ".claude" / "projects" / "-other");
    test::writeFile(home / ".claude" / "projects" / "stray-file", "x");
    const fs::path first = writeTranscript("s1", lines({assistantText("First place")}), "-work-app");
    EXPECT_EQ(scanner.transcript("s1"), first);
    EXPECT_EQ(onlyClaudeSession()->summary, "First place");

    // Moved: the remembered path is gone, so the folders are searched again.
    const fs::path second = home / ".claude" / "projects" / "-moved" / "s1.jsonl";
    fs::create_directories(second.parent_path());
    fs::rename(first, second);
    test::writeFile(second, lines({assistantText("Second place")}));
    EXPECT_EQ(scanner.transcript("s1"), second);
    EXPECT_EQ(onlyClaudeSession()->summary, "Second place");

    fs::remove(second);
    EXPECT_EQ(scanner.transcript("s1"), std::nullopt);
    EXPECT_EQ(scanner.transcript("missing"), std::nullopt);
}

// Ids become file names under a project folder. Joined there, ../../outside would reach
// .claude/outside.jsonl, and x\0y cut at its NUL would name the file -p/x written above. Such ids
// leave the whole session unlisted, not just its transcript.
TEST_F(AgentScannerTest, SessionIdsThatLeaveTheProjectsFolderAreSkipped) {
    // A transcript outside the projects folder that would show a question if it were read.
    test::writeFile(home / ".claude" / "outside.jsonl", lines({assistantAsking(asking("Leaked?"))}));
    test::writeFile(home / ".claude" / "projects" / "-p" / "x", "");
    writeSession("good.json", liveSession("good"));
    for (const std::string& id : {std::string("../../outside"), std::string("../outside"), std::string("."),
                                  std::string(".."), std::string("a/b"), std::string("x\0y", 3)}) {
        writeSession("bad.json", liveSession(id));
        EXPECT_EQ(idsOf(scanner.claudeSessions(kNow)), std::vector<std::string>{"claude:good"}) << id;
    }
}

// Opening a fifo for reading blocks until a writer appears, so none may be opened. Here the
// session is still listed but judged without its transcript. The fifo and folder session files,
// the fifo Codex log and the fifo session index add nothing.
TEST_F(AgentScannerTest, FifosAndFoldersNeverBlockTheScan) {
    writeSession("s1.json", liveSession("s1"));
    const fs::path transcript = home / ".claude" / "projects" / "-work-app" / "s1.jsonl";
    fs::create_directories(transcript.parent_path());
    ASSERT_EQ(::mkfifo(transcript.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(sessionFile("fifo.json").c_str(), 0600), 0);
    fs::create_directories(sessionFile("folder.json"));
    const fs::path codexFifo = home / ".codex" / "sessions" / "2025" / ("rollout-" + kUuid + ".jsonl");
    fs::create_directories(codexFifo.parent_path());
    ASSERT_EQ(::mkfifo(codexFifo.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((home / ".codex" / "session_index.jsonl").c_str(), 0600), 0);

    const auto sessions = scanner.scan(kNow);
    ASSERT_EQ(idsOf(sessions), std::vector<std::string>{"claude:s1"});
    // Judged on its status and times alone.
    EXPECT_EQ(sessions[0].state, AgentState::needsYou);
    EXPECT_EQ(sessions[0].summary, std::nullopt);
}

// A log is listed by its last task_started or task_complete, read only from event_msg lines.
// Started counts as working below 600 s of age. Completed counts as needsYou at 7199 s but is gone
// at three hours. The summary is the completion message with list marker and markdown removed, and
// later events other than task_started keep it. The id comes from the trailing UUID, name and
// project from cwd, and updatedAt from the file time.
TEST_F(AgentScannerTest, CodexLogsByAgeAndLastTaskEvent) {
    struct Case {
        const char* label;
        std::vector<json> events;
        std::chrono::seconds age;
        std::optional<AgentState> state; // nothing: not listed
        std::optional<std::string> summary;
    };
    const std::vector<Case> cases = {
        {"started just now", {codexEvent("task_started")}, 0s, AgentState::working, std::nullopt},
        {"started 599 s ago", {codexEvent("task_started")}, 599s, AgentState::working, std::nullopt},
        {"started 600 s ago", {codexEvent("task_started")}, 600s, std::nullopt, std::nullopt},
        {"complete 7199 s ago",
         {codexEvent("task_started"), codexEvent("task_complete", "- **Done**: tests pass")},
         7199s,
         AgentState::needsYou,
         "Done: tests pass"},
        {"complete three hours ago", {codexEvent("task_complete", "Done")}, 3h, std::nullopt, std::nullopt},
        {"complete seven hours ago", {codexEvent("task_complete", "Done")}, 7h, std::nullopt, std::nullopt},
        {"complete without a message",
         {codexEvent("task_complete")},
         60s,
         AgentState::needsYou,
         std::nullopt},
        {"started again after completing",
         {codexEvent("task_complete", "Done"), codexEvent("token_count"), codexEvent("task_started")},
         60s,
         AgentState::working,
         std::nullopt},
        {"other events after completing",
         {codexEvent("task_complete", "Done"), codexEvent("agent_message")},
         60s,
         AgentState::needsYou,
         "Done"},
        {"task events outside event lines",
         {{{"type", "response_item"}, {"payload", {{"type", "task_started"}}}},
          codexEvent("task_complete", "Done")},
         60s,
         AgentState::needsYou,
         "Done"},
        {"no task events", {codexEvent("agent_message")}, 60s, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const fs::path file =
            writeCodexLog("2025/06/15/rollout-2025-06-15T10-00-00-" + kUuid + ".jsonl", c.events, c.age);
        const auto sessions = scanner.codexSessions(kNow);
        ASSERT_EQ(sessions.size(), c.state ? 1u : 0u) << c.label;
        if (c.state) {
            const AgentSession& session = sessions[0];
            EXPECT_EQ(session.id, "codex:" + kUuid) << c.label;
            EXPECT_EQ(session.tool, AgentTool::codex) << c.label;
            EXPECT_EQ(session.state, *c.state) << c.label;
            EXPECT_EQ(session.summary, c.summary) << c.label;
            EXPECT_EQ(session.project, "codex-app") << c.label;
            EXPECT_EQ(session.name, "codex-app") << c.label;
            EXPECT_EQ(session.updatedAt, kNow - c.age) << c.label;
        }
        // Removing the log keeps every case to one file, so sessions[0] is always the case's own.
        fs::remove(file);
    }
}

// The walk descends into nested folders but skips hidden files and folders and anything not ending
// in .jsonl. Ids come from file names: a-b-c-d-e-f-g keeps its last five dash parts, c-d-e-f-g, as
// a UUID would have, and --a--b-- becomes a-b. A cwd of /, an empty cwd or an unreadable head
// gives Home, and a trailing slash is ignored.
TEST_F(AgentScannerTest, CodexIdsProjectsAndWalk) {
    const std::vector<json> working = {codexEvent("task_started")};
    writeCodexLog("2025/06/15/rollout-2025-06-15T10-00-00-" + kUuid + ".jsonl", working, 10s);
    writeCodexLog("short-name.jsonl", working, 10s, "/");
    writeCodexLog("nested/deeper/--a--b--.jsonl", working, 10s, "");
    writeCodexLog("plain.jsonl", working, 10s, "/srv/plain/");
    writeCodexLog("a-b-c-d-e-f-g.jsonl", working, 10s);
    // Left out: hidden files and folders, other extensions.
    writeCodexLog(".hidden.jsonl", working, 10s);
    writeCodexLog(".archive/old.jsonl", working, 10s);
    writeCodexLog("notes.json", working, 10s);
    writeCodexLog("log.jsonl.tmp", working, 10s);
    // A first line without its line feed within the head limit gives no project.
    const fs::path noHead = home / ".codex" / "sessions" / "no-head.jsonl";
    test::writeFile(noHead, R"({"type":"session_meta","payload":{"cwd":"/work/x","pad":")" +
                                std::string(AgentScanner::headReadLimit, 'p') + "\"}}\n" + lines(working));
    setModified(noHead, kNow - 10s);

    std::vector<std::pair<std::string, std::string>> found;
    for (const AgentSession& session : scanner.codexSessions(kNow)) {
        found.emplace_back(session.id, session.project);
    }
    std::sort(found.begin(), found.end());
    using Found = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(found, (Found{{"codex:" + kUuid, "codex-app"},
                            {"codex:a-b", "Home"},
                            {"codex:c-d-e-f-g", "codex-app"},
                            {"codex:no-head", "Home"},
                            {"codex:plain", "plain"},
                            {"codex:short-name", "Home"}}));
}

// Titles are matched by session id, whether a UUID or a plain stem like rollout-other. A session
// without a title keeps its project name.
TEST_F(AgentScannerTest, CodexTitlesFromTheSessionIndex) {
    const fs::path index = home / ".codex" / "session_index.jsonl";
    // Waiting for a reply, so both stay listed through the later scans.
    writeCodexLog("rollout-" + kUuid + ".jsonl", {codexEvent("task_complete")}, 10s);
    writeCodexLog("rollout-other.jsonl", {codexEvent("task_complete")}, 10s);
    auto names = [&](TimePoint now) {
        std::vector<std::string> result;
        for (const AgentSession& session : scanner.codexSessions(now)) {
            result.push_back(session.name);
        }
        std::sort(result.begin(), result.end());
        return result;
    };
    test::writeFile(index, lines({{{"id", kUuid}, {"thread_name", "Old title"}},
                                  {{"id", "rollout-other"}, {"thread_name", "Other"}},
                                  {{"id", kUuid}, {"thread_name", "Later title"}}}) +
                               "garbage\n");
    // Later title wins because later lines for the same id overwrite earlier ones, and the garbage
    // line is skipped without failing the read.
    EXPECT_EQ(names(kNow), (std::vector<std::string>{"Later title", "Other"}));

    // Read again only after 300 s; titles that vanish from the file stay.
    test::writeFile(index, lines({{{"id", kUuid}, {"thread_name", "Renamed"}}}));
    EXPECT_EQ(names(kNow + 299s), (std::vector<std::string>{"Later title", "Other"}));
    // kNow + 300 s is the first scan a full 300 s after the read at kNow; only Renamed is in the
    // file now, yet Other stays.
    EXPECT_EQ(names(kNow + 300s), (std::vector<std::string>{"Other", "Renamed"}));

    // An index that is not UTF-8 changes nothing, and is not retried for another 300 s.
    test::writeFile(index, "{\"id\":\"rollout-other\",\"thread_name\":\"\xFF\"}\n");
    EXPECT_EQ(names(kNow + 600s), (std::vector<std::string>{"Other", "Renamed"}));
    test::writeFile(index, lines({{{"id", "rollout-other"}, {"thread_name", "Fixed"}}}));
    EXPECT_EQ(names(kNow + 899s), (std::vector<std::string>{"Other", "Renamed"}));
    // kNow + 900 s is 300 s after the failed read at kNow + 600 s, so the rewritten index is read
    // and rollout-other takes its new title.
    EXPECT_EQ(names(kNow + 900s), (std::vector<std::string>{"Fixed", "Renamed"}));
}

// The expected order puts the question first, then sessions waiting for a reply, then working
// ones. Within each group the most recent update comes first; on the 120 s tie the Claude session
// comes first here. The finished Claude session and the stale Codex log do not appear.
TEST_F(AgentScannerTest, ScanOrdersBothToolsAndDropsFinished) {
    // Claude: a question, a reply awaited two minutes ago, one busy, one finished.
    json question = liveSession("question");
    question["updatedAt"] = epochMilliseconds(kNow - 9000s);
    writeSession("question.json", question);
    writeTranscript("question", lines({assistantAsking(asking("Pick one"))}));
    json waiting = liveSession("waiting");
    waiting["updatedAt"] = epochMilliseconds(kNow - 120s);
    writeSession("waiting.json", waiting);
    json busy = liveSession("busy");
    busy["status"] = "busy";
    busy["updatedAt"] = epochMilliseconds(kNow - 30s);
    writeSession("busy.json", busy);
    json finished = liveSession("finished");
    finished["updatedAt"] = epochMilliseconds(kNow - 7201s);
    writeSession("finished.json", finished);
    // Codex: one waiting as long as the Claude one, one waiting longer, one working, one finished.
    writeCodexLog("a/rollout-tie.jsonl", {codexEvent("task_complete", "Ready")}, 120s);
    writeCodexLog("b/rollout-older.jsonl", {codexEvent("task_complete", "Ready")}, 600s);
    writeCodexLog("c/rollout-working.jsonl", {codexEvent("task_started")}, 5s);
    writeCodexLog("d/rollout-stale.jsonl", {codexEvent("task_started")}, 900s);

    EXPECT_EQ(idsOf(scanner.scan(kNow)),
              (std::vector<std::string>{"claude:question", "claude:waiting", "codex:rollout-tie",
                                        "codex:rollout-older", "codex:rollout-working", "claude:busy"}));
}

// Missing or empty session folders give empty lists rather than errors.
TEST_F(AgentScannerTest, MissingFoldersGiveNoSessions) {
    EXPECT_TRUE(scanner.scan(kNow).empty());
    fs::create_directories(home / ".claude" / "sessions");
    fs::create_directories(home / ".codex" / "sessions");
    EXPECT_TRUE(scanner.scan(kNow).empty());
    // A scanner built with a clock function takes its time from it when scan is called without
    // one.
    AgentScanner clocked(home.path(), [] { return kNow; });
    writeCodexLog("rollout-x.jsonl", {codexEvent("task_started")}, 1s);
    EXPECT_EQ(idsOf(clocked.scan()), std::vector<std::string>{"codex:rollout-x"});
}
