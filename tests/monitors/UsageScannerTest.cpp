#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Pricing.h"
#include "core/UsageParser.h"
#include "monitors/UsageScanner.h"
#include "support/CivilTime.h"
#include "support/TemporaryFolder.h"
#include "support/Unprivileged.h"
#include "support/Waiting.h"

using namespace orlavo;
using namespace std::chrono_literals;
using nlohmann::json;
using orlavo::test::isoTime;
using orlavo::test::utcTime;

namespace {

namespace fs = std::filesystem;

const TimePoint kNow = utcTime(2025, 3, 20, 12);
const Calendar kUtc = Calendar::utc();

// One assistant line of a Claude Code transcript, with its line feed; without a request id when
// `requestId` is empty.
std::string claudeLine(const std::string& messageId, TimePoint at, const TokenUsage& usage,
                       const std::string& model = "claude-sonnet-4-5",
                       const std::string& requestId = "req_1") {
    json line = {{"type", "assistant"},
                 {"timestamp", isoTime(at)},
                 {"requestId", requestId},
                 {"message",
                  {{"id", messageId},
                   {"model", model},
                   {"role", "assistant"},
                   {"content", json::array({{{"type", "text"}, {"text", "Done."}}})},
                   {"usage",
                    {{"input_tokens", usage.input},
                     {"output_tokens", usage.output},
                     {"cache_read_input_tokens", usage.cacheRead},
                     {"cache_creation_input_tokens", usage.cacheWrite}}}}}};
    if (requestId.empty()) {
        line.erase("requestId");
    }
    return line.dump() + "\n";
}

// One token_count event of a Codex session log: a running total of output tokens.
std::string codexLine(TimePoint at, std::int64_t output, std::optional<double> usedPercent = std::nullopt) {
    json payload = {{"type", "token_count"},
                    {"info", {{"total_token_usage", {{"input_tokens", 0}, {"output_tokens", output}}}}}};
    if (usedPercent) {
        payload["rate_limits"] = {
            {"primary",
             {{"used_percent", *usedPercent}, {"window_minutes", 300}, {"resets_in_seconds", 3600}}}};
    }
    return json{{"timestamp", isoTime(at)}, {"type", "event_msg"}, {"payload", payload}}.dump() + "\n";
}

// The first line of a Codex rollout, naming its session.
std::string codexMeta(const std::string& session, TimePoint at) {
    return json{{"timestamp", isoTime(at)},
                {"type", "session_meta"},
                {"payload", {{"id", session}, {"cwd", "/home/dev/app"}}}}
               .dump() +
           "\n";
}

// A token_count event whose running total and own turn carry output tokens only.
std::string codexTurn(TimePoint at, std::int64_t total, std::int64_t turn) {
    const json payload = {{"type", "token_count"},
                          {"info",
                           {{"total_token_usage", {{"input_tokens", 0}, {"output_tokens", total}}},
                            {"last_token_usage", {{"input_tokens", 0}, {"output_tokens", turn}}}}}};
    return json{{"timestamp", isoTime(at)}, {"type", "event_msg"}, {"payload", payload}}.dump() + "\n";
}

// Codex token counts as a rollout writes them: input includes the cached part.
struct CodexCounts {
    std::int64_t input = 0;
    std::int64_t cached = 0;
    std::int64_t output = 0;
};

json codexUsage(const CodexCounts& counts) {
    return {{"input_tokens", counts.input},
            {"cached_input_tokens", counts.cached},
            {"output_tokens", counts.output},
            {"reasoning_output_tokens", 0},
            {"total_tokens", counts.input + counts.output}};
}

std::string codexEvent(TimePoint at, const std::string& type, const json& payload) {
    return json{{"timestamp", isoTime(at)}, {"type", type}, {"payload", payload}}.dump() + "\n";
}

// A rollout's first line. A fork names the thread it copied; a spawned agent names its parent in
// its source.
std::string codexThread(TimePoint at, const std::string& id, const std::string& forkedFrom = "",
                        const std::string& spawnedBy = "") {
    json payload = {{"id", id}, {"timestamp", isoTime(at)}, {"cwd", "/home/dev/app"}, {"source", "cli"}};
    if (!forkedFrom.empty()) {
        payload["forked_from_id"] = forkedFrom;
    }
    if (!spawnedBy.empty()) {
        payload["source"] = {
            {"subagent", {{"thread_spawn", {{"parent_thread_id", spawnedBy}, {"depth", 1}}}}}};
    }
    return codexEvent(at, "session_meta", payload);
}

std::string codexContext(TimePoint at) {
    return codexEvent(at, "turn_context", {{"cwd", "/home/dev/app"}, {"model", "gpt-5-codex"}});
}

std::string codexTaskStarted(TimePoint at, TimePoint startedAt) {
    return codexEvent(
        at, "event_msg",
        {{"type", "task_started"},
         {"turn_id", "turn-1"},
         {"started_at",
          std::chrono::duration_cast<std::chrono::seconds>(startedAt.time_since_epoch()).count()}});
}

std::string codexRecord(TimePoint at, const std::string& thread) {
    return json{{"timestamp", isoTime(at)},
                {"type", "token_usage_record"},
                {"payload",
                 {{"thread_id", thread},
                  {"response_id", "resp_1"},
                  {"usage", {{"input_tokens", 1}, {"output_tokens", 1}}}}}}
               .dump() +
           "\n";
}

std::string codexCount(TimePoint at, const CodexCounts& total,
                       std::optional<CodexCounts> last = std::nullopt) {
    json info = {{"total_token_usage", codexUsage(total)}};
    if (last) {
        info["last_token_usage"] = codexUsage(*last);
    }
    return codexEvent(at, "event_msg", {{"type", "token_count"}, {"info", info}});
}

// A rate-limit update: a token count without totals.
std::string codexLimitsOnly(TimePoint at) {
    return codexEvent(at, "event_msg",
                      {{"type", "token_count"},
                       {"info", nullptr},
                       {"rate_limits", {{"primary", {{"used_percent", 5.0}, {"window_minutes", 300}}}}}});
}

// A Gemini CLI chat file with one message per entry of `outputs`.
std::string geminiChat(const std::vector<std::pair<TimePoint, std::int64_t>>& outputs) {
    json messages = json::array();
    int id = 0;
    for (const auto& [at, output] : outputs) {
        messages.push_back({{"id", "m" + std::to_string(++id)},
                            {"timestamp", isoTime(at)},
                            {"type", "gemini"},
                            {"content", "ok"},
                            {"tokens", {{"input", 10}, {"output", output}}}});
    }
    return json{{"sessionId", "s"}, {"messages", messages}}.dump();
}

void append(const fs::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void setModified(const fs::path& path, TimePoint time) {
    const auto nanoseconds =
        std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    const timespec stamp{static_cast<time_t>(nanoseconds / 1'000'000'000), nanoseconds % 1'000'000'000};
    const timespec both[2] = {stamp, stamp};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), both, AT_SYMLINK_NOFOLLOW), 0);
}

void expectLedgersNear(const UsageLedger& actual, const UsageLedger& expected) {
    ASSERT_EQ(actual.days.size(), expected.days.size());
    for (const auto& [day, usage] : expected.days) {
        const auto found = actual.days.find(day);
        ASSERT_NE(found, actual.days.end());
        EXPECT_EQ(found->second.tokens, usage.tokens);
        EXPECT_EQ(found->second.calls, usage.calls);
        EXPECT_NEAR(found->second.cost, usage.cost, 1e-12);
    }
}

class UsageScannerTest : public ::testing::Test {
  protected:
    UsageScanner scanner(std::size_t chunk = UsageScanner::defaultChunk) {
        return UsageScanner(home.path(), limitsFile, chunk, [this] { return clock; });
    }

    fs::path claudeLog(const std::string& name) const {
        return home / ".claude/projects/-home-dev-app" / name;
    }
    fs::path codexLog(const std::string& name) const { return home / ".codex/sessions/2025/03/20" / name; }
    fs::path geminiLog(const std::string& name) const { return home / ".gemini/tmp/0a1b2c/chats" / name; }

    const UsageScanner::FileState& state(const UsageScanner& scanner, const fs::path& path) const {
        return scanner.files().at(path.native());
    }

    test::TemporaryFolder home;
    fs::path limitsFile = home / ".local/share/Orlavo/claude-limits.json";
    TimePoint clock = kNow;
};

} // namespace

TEST_F(UsageScannerTest, WithNoLogFoldersTheSnapshotIsEmpty) {
    auto usage = scanner();
    UsageSnapshot expected;
    expected.scannedAt = kNow;
    EXPECT_EQ(usage.scan(8, kUtc, kNow), expected);

    // Folders without logs are available, with nothing in them.
    fs::create_directories(home / ".claude/projects");
    fs::create_directories(home / ".codex/sessions");
    fs::create_directories(home / ".gemini/tmp");
    expected.claude.available = expected.codex.available = expected.gemini.available = true;
    EXPECT_EQ(usage.scan(8, kUtc, kNow), expected);
}

TEST_F(UsageScannerTest, ACallCountsOnceAcrossFilesUnlessItHasNoRequestId) {
    // A continued session repeats the earlier file's lines, with their message and request ids.
    // A key without a request id may be a gateway's one id for every reply: it counts per file.
    struct Case {
        const char* name;
        std::string requestId;
        std::int64_t calls;
    };
    for (const Case& c : {Case{"both ids", "req_1", 1}, Case{"no request id", "", 2}}) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / ".claude");
        const std::string line =
            claudeLine("msg_a", kNow - 30min, {100, 20, 0, 0}, "claude-sonnet-4-5", c.requestId);
        test::writeFile(claudeLog("a.jsonl"), line + line);
        auto usage = scanner();
        EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);
        // The same scan again reads nothing new.
        EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);

        test::writeFile(claudeLog("b.jsonl"), line + claudeLine("msg_b", kNow - 30min, {1, 2, 0, 0}));
        const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today.calls, c.calls + 1);
        EXPECT_EQ(snapshot.claude.today.tokens, (TokenUsage{100 * c.calls + 1, 20 * c.calls + 2, 0, 0}));
        EXPECT_NEAR(snapshot.claude.hourCost,
                    c.calls * Pricing::cost({100, 20, 0, 0}, "claude-sonnet-4-5") +
                        Pricing::cost({1, 2, 0, 0}, "claude-sonnet-4-5"),
                    1e-12);
        EXPECT_EQ(snapshot.filesScanned, 2);
        // A new scanner reading both at once finds the same.
        EXPECT_EQ(scanner().scan(8, kUtc, kNow).claude.today, snapshot.claude.today);
    }
}

// Which copy counts depends on the copies alone, not on the order files are listed or read in:
// the most output, then the earliest time, then the first file by path. Its day is its own.
TEST_F(UsageScannerTest, TheBestCopyCountsWhateverTheOrderFilesComeIn) {
    const TimePoint yesterday = kNow - 24h;
    struct Copy {
        TimePoint at;
        std::int64_t output;
    };
    struct Case {
        const char* name;
        Copy a, b;
        // The figures of the copy that counts.
        TimePoint at;
        std::int64_t output;
    };
    const Case cases[] = {
        {"more output in a", {yesterday, 50}, {kNow - 30min, 40}, yesterday, 50},
        {"more output in b", {yesterday, 40}, {kNow - 30min, 50}, kNow - 30min, 50},
        {"equal output, earlier in b", {kNow - 30min, 50}, {yesterday, 50}, yesterday, 50},
        {"equal output, earlier in a", {yesterday, 50}, {kNow - 30min, 50}, yesterday, 50},
    };
    enum class Order { together, aFirst, bFirst };
    for (const Case& c : cases) {
        for (const Order order : {Order::together, Order::aFirst, Order::bFirst}) {
            SCOPED_TRACE(testing::Message() << c.name << ", order " << static_cast<int>(order));
            fs::remove_all(home / ".claude");
            auto usage = scanner();
            const auto write = [&](const char* name, const Copy& copy) {
                test::writeFile(claudeLog(name), claudeLine("msg_a", copy.at, {1, copy.output, 0, 0}));
            };
            if (order != Order::bFirst) {
                write("a.jsonl", c.a);
            } else {
                write("b.jsonl", c.b);
            }
            if (order != Order::together) {
                usage.scan(8, kUtc, kNow);
            }
            if (order != Order::bFirst) {
                write("b.jsonl", c.b);
            } else {
                write("a.jsonl", c.a);
            }
            const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
            EXPECT_EQ(snapshot.claude.week.calls, 1);
            EXPECT_EQ(snapshot.claude.week.tokens, (TokenUsage{1, c.output, 0, 0}));
            EXPECT_EQ(snapshot.claude.today.calls, c.at == yesterday ? 0 : 1);
            EXPECT_EQ(snapshot.claude.hourTokens, c.at == yesterday ? 0 : 1 + c.output);
        }
    }
    // On equal output and time, the copy in the first file by path.
    test::writeFile(claudeLog("b.jsonl"), claudeLine("msg_a", kNow - 30min, {1, 50, 0, 0}));
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", kNow - 30min, {1, 50, 0, 0}));
    auto usage = scanner();
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).ledger.days.size(), 1u);
    EXPECT_TRUE(state(usage, claudeLog("b.jsonl")).ledger.days.empty());
}

TEST_F(UsageScannerTest, WhenTheCountedCopyGoesAnotherCountsInItsPlace) {
    const std::string counted = claudeLine("msg_a", kNow - 30min, {1, 50, 0, 0});
    const std::string other = claudeLine("msg_a", kNow - 30min, {1, 40, 0, 0});
    enum class Gone { removed, truncated };
    for (const Gone gone : {Gone::removed, Gone::truncated}) {
        SCOPED_TRACE(static_cast<int>(gone));
        fs::remove_all(home / ".claude");
        test::writeFile(claudeLog("a.jsonl"), counted);
        test::writeFile(claudeLog("b.jsonl"), other);
        auto usage = scanner();
        EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.tokens.output, 50);
        if (gone == Gone::removed) {
            fs::remove(claudeLog("a.jsonl"));
        } else {
            test::writeFile(claudeLog("a.jsonl"), "");
        }
        UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today.calls, 1);
        EXPECT_EQ(snapshot.claude.today.tokens.output, 40);
        EXPECT_EQ(snapshot.claude.hourTokens, 41);
        ASSERT_TRUE(snapshot.claude.windows.size() == 1);

        fs::remove(claudeLog("b.jsonl"));
        snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today, DailyUsage{});
        EXPECT_EQ(snapshot.claude.hourTokens, 0);
        EXPECT_TRUE(snapshot.claude.windows.empty());
    }
}

// Claude Code logs a streamed reply once per content block, with placeholder output counts until
// the last block: the copy with the most output (the later one on a tie) is the call.
TEST_F(UsageScannerTest, AStreamedReplyCountsItsFullestCopyWithinAndAcrossScans) {
    const TimePoint base = utcTime(2025, 3, 20, 11, 40);
    const std::vector<std::string> lines = {
        claudeLine("msg_a", base + 10s, {10, 1, 0, 2000}),
        claudeLine("msg_a", base + 20s, {10, 1, 0, 2000}),
        claudeLine("msg_b", base + 30s, {5, 40, 0, 0}, "claude-haiku-4-5", "req_2"),
        claudeLine("msg_a", base + 2min, {10, 300, 0, 2000}),
        claudeLine("msg_a", base + 3min, {10, 300, 0, 2000}, "claude-opus-4-1"),
        // A placeholder logged after the real count changes nothing.
        claudeLine("msg_a", base + 4min, {10, 1, 0, 2000}),
    };
    std::vector<ClaudeRecord> records;
    std::string all;
    for (const std::string& line : lines) {
        records.push_back(*UsageParser::claude(line));
        all += line;
    }
    const UsageLedger expected = UsageLedger::fromClaude(records, kUtc);
    const double opusCost = Pricing::cost({10, 300, 0, 2000}, "claude-opus-4-1");
    const double haikuCost = Pricing::cost({5, 40, 0, 0}, "claude-haiku-4-5");

    for (const std::size_t chunk : {std::size_t{5}, UsageScanner::defaultChunk}) {
        for (std::size_t split = 0; split <= lines.size(); ++split) {
            SCOPED_TRACE(testing::Message()
                         << "chunk " << chunk << ", first scan reads " << split << " lines");
            std::string first;
            for (std::size_t i = 0; i < split; ++i) {
                first += lines[i];
            }
            test::writeFile(claudeLog("a.jsonl"), first);
            auto usage = scanner(chunk);
            usage.scan(8, kUtc, kNow);
            append(claudeLog("a.jsonl"), all.substr(first.size()));
            const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);

            const auto& file = state(usage, claudeLog("a.jsonl"));
            expectLedgersNear(file.ledger, expected);
            EXPECT_EQ(snapshot.claude.today.calls, 2);
            EXPECT_EQ(snapshot.claude.today.tokens, (TokenUsage{15, 340, 0, 2000}));
            EXPECT_NEAR(snapshot.claude.today.cost, opusCost + haikuCost, 1e-12);
            EXPECT_NEAR(snapshot.claude.hourCost, opusCost + haikuCost, 1e-12);
            EXPECT_EQ(snapshot.claude.hourTokens, 2310 + 45);
            // The reply moved to its last copy's minute; the other call keeps the first minute.
            const std::map<std::int64_t, std::int64_t> minutes = {
                {std::chrono::duration_cast<std::chrono::minutes>(base.time_since_epoch()).count(), 1},
                {std::chrono::duration_cast<std::chrono::minutes>((base + 3min).time_since_epoch()).count(),
                 1}};
            EXPECT_EQ(file.minutes, minutes);
            EXPECT_EQ(file.recent.size(), 2u);
        }
    }
}

TEST_F(UsageScannerTest, ALineSplitAcrossReadsAndScansIsParsedOnceAfterItsLineFeed) {
    const std::string first = claudeLine("msg_a", kNow - 1h, {1, 2, 3, 4});
    const std::string second = claudeLine("msg_b", kNow - 1h, {1, 2, 3, 4});
    const std::string all = first + second;
    for (const std::size_t split : {std::size_t{0}, std::size_t{1}, first.size() - 1, first.size(),
                                    first.size() + 1, first.size() + second.size() / 2, all.size() - 1}) {
        SCOPED_TRACE(split);
        test::writeFile(claudeLog("a.jsonl"), all.substr(0, split));
        auto usage = scanner(7);
        const std::int64_t before = usage.scan(8, kUtc, kNow).claude.today.calls;
        EXPECT_EQ(before, split < first.size() ? 0 : 1);
        // What waits for its line feed stays in the file: reading stops at the last line feed.
        const std::size_t lineStart = split < first.size() ? 0 : first.size();
        EXPECT_EQ(state(usage, claudeLog("a.jsonl")).offset, lineStart);
        EXPECT_EQ(state(usage, claudeLog("a.jsonl")).tail, split - lineStart);

        append(claudeLog("a.jsonl"), all.substr(split));
        EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 2);
        EXPECT_EQ(state(usage, claudeLog("a.jsonl")).offset, all.size());
        EXPECT_EQ(state(usage, claudeLog("a.jsonl")).tail, 0u);
    }
}

TEST_F(UsageScannerTest, ALongLineWrittenOverSeveralScansIsReadOnceWhole) {
    const std::string line = claudeLine("msg_a", kNow - 1h, {1, 2, 3, 4});
    // A long line: the text of the reply grows far past the read size.
    const std::string before = line.substr(0, line.find("Done."));
    const std::string after = line.substr(before.size());
    const std::string text(300'000, 'w');
    for (const std::size_t chunk : {std::size_t{4'096}, UsageScanner::defaultChunk}) {
        SCOPED_TRACE(chunk);
        const std::string previous = claudeLine("msg_0", kNow - 2h, {1, 0, 0, 0});
        test::writeFile(claudeLog("a.jsonl"), previous + before);
        auto usage = scanner(chunk);
        EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);
        std::string written = before;
        for (std::size_t piece = 0; piece < 3; ++piece) {
            const std::string more = text.substr(piece * 100'000, 100'000);
            append(claudeLog("a.jsonl"), more);
            written += more;
            EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);
            // None of it is held: the scan knows only how far the file holds no line feed.
            EXPECT_EQ(state(usage, claudeLog("a.jsonl")).offset, previous.size());
            EXPECT_EQ(state(usage, claudeLog("a.jsonl")).tail, written.size());
        }
        append(claudeLog("a.jsonl"), after + claudeLine("msg_b", kNow - 1h, {1, 0, 0, 0}));
        const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today.calls, 3);
        EXPECT_EQ(snapshot.claude.today.tokens, (TokenUsage{3, 2, 3, 4}));
        EXPECT_EQ(state(usage, claudeLog("a.jsonl")).tail, 0u);
    }
}

TEST_F(UsageScannerTest, AShorterFileIsReadAgainAndALongerOneReadOn) {
    const std::string first = claudeLine("msg_a", kNow - 1h, {100, 0, 0, 0});
    const std::string second = claudeLine("msg_b", kNow - 1h, {20, 0, 0, 0});
    const std::string third = claudeLine("msg_c", kNow - 1h, {3, 0, 0, 0});
    auto usage = scanner();

    test::writeFile(claudeLog("a.jsonl"), first + second);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.tokens.input, 120);
    // Truncated below what was read: the old counts go, and the first line counts again.
    test::writeFile(claudeLog("a.jsonl"), first);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.tokens.input, 100);

    // Replaced by a longer file: reading goes on from the old offset, inside a line whose rest
    // gives nothing, then the next line counts.
    const std::string prompt =
        json{{"type", "user"}, {"message", std::string(2 * first.size(), 'z')}}.dump() + "\n";
    test::writeFile(claudeLog("a.jsonl"), prompt + third);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.tokens.input, 103);
}

TEST_F(UsageScannerTest, CodexRunningTotalsCountTheirIncreases) {
    // Output totals 100, 250, 250, 90 and 140 add 100, 150, nothing, nothing and 50.
    const TimePoint base = kNow - 50min;
    const std::vector<std::string> lines = {
        codexLine(base, 100, 10.0), codexLine(base + 1min, 250), codexLine(base + 2min, 250, 30.0),
        codexLine(base + 3min, 90), codexLine(base + 4min, 140),
    };
    for (std::size_t split = 0; split <= lines.size(); ++split) {
        SCOPED_TRACE(split);
        std::string first, rest;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            (i < split ? first : rest) += lines[i];
        }
        test::writeFile(codexLog("rollout.jsonl"), first);
        auto usage = scanner();
        usage.scan(8, kUtc, kNow);
        append(codexLog("rollout.jsonl"), rest);
        const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{0, 300, 0, 0}));
        EXPECT_EQ(snapshot.codex.today.calls, 3);
        EXPECT_EQ(snapshot.codex.today.cost, 0);
        EXPECT_EQ(snapshot.codex.hourTokens, 300);
        EXPECT_EQ(snapshot.codex.hourCost, 0);
        // The last record with a used percent, not the last record.
        EXPECT_EQ(snapshot.codex.usedPercent, 30.0);
        EXPECT_EQ(snapshot.codex.windowMinutes, 300);
        EXPECT_EQ(snapshot.codex.resetsAt, base + 2min + 1h);
        EXPECT_EQ(snapshot.codex.windows, (std::vector<QuotaWindow>{{300, 30.0, base + 2min + 1h, false}}));
    }
}

TEST_F(UsageScannerTest, CountsTooLargeToPackStayExact) {
    // A call's counts are packed in 24 bits each unless one is larger.
    const TokenUsage large{3, 20'000'000, 5'000'000'000, 16'777'216};
    const TokenUsage larger{3, 20'000'001, 5'000'000'000, 16'777'216};
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", kNow - 30min, {1, 1, 0, 0}) +
                                              claudeLine("msg_a", kNow - 30min, larger));
    test::writeFile(claudeLog("b.jsonl"), claudeLine("msg_a", kNow - 30min, large) +
                                              claudeLine("msg_b", kNow - 30min, {16'777'215, 0, 0, 0}));
    auto usage = scanner();
    UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.claude.today.tokens, (larger + TokenUsage{16'777'215, 0, 0, 0}));
    EXPECT_EQ(snapshot.claude.hourTokens, larger.total() + 16'777'215);

    fs::remove(claudeLog("a.jsonl"));
    snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.claude.today.tokens, (large + TokenUsage{16'777'215, 0, 0, 0}));
    EXPECT_NEAR(snapshot.claude.today.cost,
                Pricing::cost(large, "claude-sonnet-4-5") +
                    Pricing::cost({16'777'215, 0, 0, 0}, "claude-sonnet-4-5"),
                1e-6);
}

// A resumed Codex session writes a new rollout of the same session whose totals go on from the
// earlier one's, some first repeating its lines: only the new turns count.
TEST_F(UsageScannerTest, AResumedCodexSessionCountsOnlyItsNewTurns) {
    const TimePoint start = kNow - 50min;
    const std::string earlier = codexTurn(start, 100, 100) + codexTurn(start + 1min, 250, 150);
    const std::string resumed = codexTurn(start + 10min, 400, 150) + codexTurn(start + 11min, 450, 50);
    struct Case {
        const char* name;
        std::string first, second;
        // Output tokens with both files, without the first, and calls with both.
        std::int64_t both, withoutFirst, calls;
    };
    const Case cases[] = {
        {"resumed", codexMeta("s1", start) + earlier, codexMeta("s1", start + 10min) + resumed, 450, 200, 4},
        {"resumed after the earlier lines", codexMeta("s1", start) + earlier,
         codexMeta("s1", start + 10min) + earlier + resumed, 450, 450, 4},
        // Without its turn beside it, a first total counts whole, as it always did.
        {"resumed without the turn's usage", codexMeta("s1", start) + earlier,
         codexMeta("s1", start + 10min) + codexLine(start + 10min, 400) + codexLine(start + 11min, 450), 700,
         450, 4},
        {"another session", codexMeta("s1", start) + earlier, codexMeta("s2", start + 10min) + earlier, 500,
         250, 4},
        {"no session named", earlier, earlier, 500, 250, 4},
        {"fresh rollout", codexMeta("s1", start) + earlier, "", 250, 0, 2},
    };
    for (const Case& c : cases) {
        for (const bool together : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.name << (together ? ", together" : ", resumed file later"));
            fs::remove_all(home / ".codex");
            test::writeFile(codexLog("rollout-a.jsonl"), c.first);
            auto usage = scanner();
            if (!together) {
                usage.scan(8, kUtc, kNow);
            }
            test::writeFile(codexLog("rollout-b.jsonl"), c.second);
            UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
            EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{0, c.both, 0, 0}));
            EXPECT_EQ(snapshot.codex.today.calls, c.calls);
            EXPECT_EQ(snapshot.codex.hourTokens, c.both);

            // The earlier rollout's totals stay while the later one holds them too.
            fs::remove(codexLog("rollout-a.jsonl"));
            snapshot = usage.scan(8, kUtc, kNow);
            EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{0, c.withoutFirst, 0, 0}));
            EXPECT_EQ(snapshot.codex.hourTokens, c.withoutFirst);
        }
    }
}

// A rollout that starts from another thread's history (a fork, a spawned agent, a resumed session)
// counts only the responses it made itself; the copied totals set the base they grow from. Every
// order of reading gives the same figures.
TEST_F(UsageScannerTest, CodexHistoryARolloutCopiedCountsNothing) {
    using namespace std::chrono;
    const TimePoint t0 = kNow - 3h;
    const auto ms = [](int count) { return milliseconds(count); };

    // A spawned agent of a newer build: everything stamped at one instant, its inherited opening
    // first, then its own responses, each after a usage record.
    const auto spawnedAgent = [&](const std::string& id) {
        return codexThread(t0, id, "P", "P") + codexContext(t0) +
               codexCount(t0, {990'000, 0, 10'000}, CodexCounts{990'000, 0, 10'000}) + codexRecord(t0, id) +
               codexCount(t0, {1'000'000, 2'000, 10'100}, CodexCounts{10'000, 2'000, 100}) +
               codexRecord(t0, id) +
               codexCount(t0, {1'010'000, 4'000, 10'200}, CodexCounts{10'000, 2'000, 100});
    };
    // A fork that copies its parent's totals again, stamped in a burst at the copy.
    const TimePoint eleven = utcTime(2025, 3, 20, 11);
    const std::string parent = codexThread(eleven, "P") + codexContext(eleven) +
                               codexCount(eleven + 5s, {1'000, 600, 50}) +
                               codexCount(eleven + 1min + 5s, {2'000, 1'400, 90}) +
                               codexCount(eleven + 2min + 5s, {3'000, 2'400, 120});
    const TimePoint forkedAt = eleven + 39min + 4s;
    const std::string fork =
        codexThread(forkedAt, "C", "P") + codexCount(forkedAt + ms(100), {1'000, 600, 50}) +
        codexCount(forkedAt + ms(101), {2'000, 1'400, 90}) +
        codexCount(forkedAt + ms(102), {3'000, 2'400, 120}) + codexContext(forkedAt + 1s) +
        codexCount(eleven + 40min + 10s, {4'000, 3'300, 140}, CodexCounts{1'000, 900, 20});
    // A fork of old turns that keep their own times, each after the start of its copied turn.
    const TimePoint longAgo = t0 - days(60);
    const std::string oldTurns =
        codexThread(t0, "C", "P") + codexThread(t0 + ms(1), "P") + codexTaskStarted(t0 + ms(2), longAgo) +
        codexCount(t0 + ms(900), {100'000'000, 80'000'000, 1'000'000}) +
        codexTaskStarted(t0 + ms(1'000), longAgo + 1h) +
        codexCount(t0 + ms(2'100), {236'700'000, 200'000'000, 2'000'000}) +
        codexTaskStarted(t0 + 20min, t0 + 20min) +
        codexCount(t0 + 21min, {236'705'000, 200'003'000, 2'000'500}, CodexCounts{5'000, 3'000, 500});
    // A resumed session whose first rollout lies outside the days scanned: its totals come again
    // in a burst at the resume.
    const std::string resumed = codexThread(t0, "S") + codexCount(t0 + ms(100), {1'000, 600, 50}) +
                                codexCount(t0 + ms(101), {2'000, 1'400, 90}) + codexContext(t0 + 1s) +
                                codexCount(t0 + 5s, {3'000, 2'400, 120}, CodexCounts{1'000, 1'000, 30});
    // A spawned agent of an older build, counting from zero; its last total comes twice.
    const std::string ownCounter =
        codexThread(t0, "C", "", "P") + codexContext(t0 + 1s) +
        codexCount(t0 + 2s, {1'000, 400, 10}, CodexCounts{1'000, 400, 10}) +
        codexCount(t0 + 2s + ms(150), {1'000, 400, 10}, CodexCounts{1'000, 400, 10});
    // A counter that started over below the history it came with counts its own turn in full.
    const std::string restarted = codexThread(t0, "C", "P") +
                                  codexCount(t0 + ms(100), {50'000, 40'000, 900}) +
                                  codexCount(t0 + 1min, {1'200, 200, 30}, CodexCounts{1'200, 200, 30}) +
                                  codexCount(t0 + 2min, {2'400, 400, 70}, CodexCounts{1'200, 200, 40});
    // A rate-limit update between two totals is no total.
    const std::string limits = codexThread(t0, "M") + codexCount(t0 + 1min, {1'000, 0, 10}) +
                               codexLimitsOnly(t0 + 2min) + codexCount(t0 + 3min, {1'500, 0, 20});

    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        // Fresh input, cached input and output, and calls.
        CodexCounts expected;
        std::int64_t calls;
    };
    const Case cases[] = {
        {"spawned agent of a newer build", {{"c1.jsonl", spawnedAgent("C1")}}, {16'000, 4'000, 200}, 2},
        {"two spawned agents",
         {{"c1.jsonl", spawnedAgent("C1")}, {"c2.jsonl", spawnedAgent("C2")}},
         {32'000, 8'000, 400},
         4},
        {"spawned agent of an older build", {{"c.jsonl", ownCounter}}, {600, 400, 10}, 1},
        {"fork with its parent", {{"p.jsonl", parent}, {"c.jsonl", fork}}, {700, 3'300, 140}, 4},
        {"fork without its parent", {{"c.jsonl", fork}}, {100, 900, 20}, 1},
        {"fork of old turns", {{"c.jsonl", oldTurns}}, {2'000, 3'000, 500}, 1},
        {"resumed, the first rollout unread", {{"s.jsonl", resumed}}, {0, 1'000, 30}, 1},
        {"counter started over", {{"c.jsonl", restarted}}, {1'000 + 1'000, 200 + 200, 30 + 40}, 2},
        {"limits between totals", {{"m.jsonl", limits}}, {1'500, 0, 20}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::size_t> order(c.files.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        do {
            for (const bool oneScan : {true, false}) {
                SCOPED_TRACE(testing::Message() << c.name << ", first file " << c.files[order[0]].first
                                                << (oneScan ? ", one scan" : ", a scan after each file"));
                fs::remove_all(home / ".codex");
                auto usage = scanner();
                UsageSnapshot snapshot;
                for (const std::size_t file : order) {
                    test::writeFile(codexLog(c.files[file].first), c.files[file].second);
                    if (!oneScan) {
                        snapshot = usage.scan(8, kUtc, kNow);
                    }
                }
                snapshot = usage.scan(8, kUtc, kNow);
                const CodexCounts& e = c.expected;
                EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{e.input, e.output, e.cached, 0}));
                EXPECT_EQ(snapshot.codex.today.calls, c.calls);
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
}

// A total at a main rollout's start may be its first response or the first of a copied burst;
// while the next line can't have been written yet, the line waits for it.
TEST_F(UsageScannerTest, ATotalAtARolloutsStartWaitsForTheNextLine) {
    using namespace std::chrono;
    const TimePoint t0 = kNow - 1h;
    for (const bool burst : {true, false}) {
        SCOPED_TRACE(burst ? "a copied burst follows" : "its own response follows");
        fs::remove_all(home / ".codex");
        clock = t0 + milliseconds(500);
        auto usage = scanner();
        test::writeFile(codexLog("s.jsonl"),
                        codexThread(t0, "S") + codexCount(t0 + milliseconds(100), {1'000, 600, 50},
                                                          CodexCounts{1'000, 600, 50}));
        EXPECT_EQ(usage.scan(8, kUtc, clock).codex.today.calls, 0);

        clock = t0 + 1min;
        append(codexLog("s.jsonl"), burst ? codexCount(t0 + milliseconds(300), {2'000, 1'400, 90})
                                          : codexCount(t0 + 40s, {2'000, 1'400, 90}));
        append(codexLog("s.jsonl"), codexCount(t0 + 50s, {2'500, 1'800, 100}, CodexCounts{500, 400, 10}));
        const UsageSnapshot snapshot = usage.scan(8, kUtc, clock);
        EXPECT_EQ(snapshot.codex.today.calls, burst ? 1 : 3);
        EXPECT_EQ(snapshot.codex.today.tokens,
                  burst ? (TokenUsage{100, 10, 400, 0}) : (TokenUsage{700, 100, 1'800, 0}));
        // Alone at the end of a file written long ago, it is the rollout's own.
        EXPECT_EQ(scanner().scan(8, kUtc, clock).codex.today, snapshot.codex.today);
    }
}

// Stamps centuries apart, further than a difference of times holds, are compared all the same: a
// rollout is read once, and only what falls on the days shown counts.
TEST_F(UsageScannerTest, RolloutStampsCenturiesApartAreReadOnce) {
    const TimePoint past = utcTime(1700, 1, 1);
    const TimePoint future = utcTime(2261, 12, 31);
    const TimePoint recent = kNow - 10min;
    const CodexCounts total{1'000, 600, 50};
    struct Case {
        const char* name;
        std::string rollout;
        // Fresh input, cached input and output, and calls, today.
        CodexCounts expected;
        std::int64_t calls;
    };
    const Case cases[] = {
        {"stamped 1700", codexThread(past, "S") + codexCount(past + 1s, total, total), {}, 0},
        {"stamped 2261", codexThread(future, "S") + codexCount(future + 1s, total, total), {}, 0},
        {"a first line stamped 1700",
         codexThread(past, "S") + codexCount(recent, total, total),
         {400, 600, 50},
         1},
        {"a total of 1700, the next of today",
         codexThread(past, "S") + codexCount(past + 1s, total, total) +
             codexCount(recent, {1'500, 900, 60}, CodexCounts{500, 300, 10}),
         {200, 300, 10},
         1},
        {"a fork of 2261 copying a total of 1700",
         codexThread(future, "C", "P") + codexTaskStarted(future, kNow - 2h) + codexCount(past, total),
         {},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / ".codex");
        test::writeFile(codexLog("s.jsonl"), c.rollout);
        auto usage = scanner();
        const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        const CodexCounts& e = c.expected;
        EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{e.input, e.output, e.cached, 0}));
        EXPECT_EQ(snapshot.codex.today.calls, c.calls);
        EXPECT_EQ(snapshot.codex.week, snapshot.codex.today);
        EXPECT_EQ(snapshot.codex.month, snapshot.codex.today);
        EXPECT_EQ(snapshot.codex.hourTokens, snapshot.codex.today.tokens.total());
        // Nothing is left waiting to be read again.
        EXPECT_EQ(state(usage, codexLog("s.jsonl")).offset, c.rollout.size());
        EXPECT_EQ(usage.scan(8, kUtc, kNow), snapshot);
    }
}

// A log another file was renamed over is read from its start as the new file, the old one's
// calls withdrawn; one rewritten in place is read on from where reading stopped.
TEST_F(UsageScannerTest, ALogRenamedOverIsReadAsANewFile) {
    const std::string first = claudeLine("msg_a", kNow - 1h, {100, 0, 0, 0});
    const std::string second = claudeLine("msg_b", kNow - 1h, {20, 0, 0, 0});
    const std::string third = claudeLine("msg_c", kNow - 1h, {3, 0, 0, 0});
    auto usage = scanner();
    test::writeFile(claudeLog("a.jsonl"), first);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.tokens.input, 100);

    test::writeFile(claudeLog("a.jsonl.new"), second + third);
    fs::rename(claudeLog("a.jsonl.new"), claudeLog("a.jsonl"));
    const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.claude.today.tokens.input, 23);
    EXPECT_EQ(snapshot.claude.today.calls, 2);
}

// An aside repeats a reply of the main conversation under a request of its own: it counts only
// while the main conversation's copy is not read. Its own replies count.
TEST_F(UsageScannerTest, AnAsideRepeatingAMainReplyCountsItOnce) {
    const auto sidechain = [](std::string line) {
        json parsed = json::parse(line);
        parsed["isSidechain"] = true;
        return parsed.dump() + "\n";
    };
    const std::string a =
        claudeLine("msg_A", kNow - 40min, {5, 100, 1'000, 200}, "claude-sonnet-4-5", "req_A");
    const std::string b = claudeLine("msg_B", kNow - 35min, {6, 50, 1'200, 0}, "claude-sonnet-4-5", "req_B");
    const std::string aside =
        sidechain(claudeLine("msg_A", kNow - 30min, {5, 100, 1'000, 200}, "claude-sonnet-4-5", "req_X")) +
        sidechain(claudeLine("msg_C", kNow - 30min, {7, 30, 1'500, 100}, "claude-sonnet-4-5", "req_C"));
    const fs::path main = claudeLog("s1.jsonl");
    const fs::path side = claudeLog("s1/subagents/agent-a1.jsonl");
    const TokenUsage all{18, 180, 3'700, 300};
    for (const bool mainFirst : {true, false}) {
        SCOPED_TRACE(mainFirst ? "main conversation read first" : "aside read first");
        fs::remove_all(home / ".claude");
        auto usage = scanner();
        test::writeFile(mainFirst ? main : side, mainFirst ? a + b : aside);
        usage.scan(8, kUtc, kNow);
        test::writeFile(mainFirst ? side : main, mainFirst ? aside : a + b);
        UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today.calls, 3);
        EXPECT_EQ(snapshot.claude.today.tokens, all);
        EXPECT_EQ(scanner().scan(8, kUtc, kNow).claude.today, snapshot.claude.today);

        // Without the main conversation's file, the aside's copy counts in its place.
        fs::remove(main);
        snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ(snapshot.claude.today.calls, 2);
        EXPECT_EQ(snapshot.claude.today.tokens, (TokenUsage{12, 130, 2'500, 300}));
    }
}

// Cache writes kept for an hour cost twice the input rate; the rest the cache-write rate.
TEST_F(UsageScannerTest, OneHourCacheWritesCostTwiceTheInputRate) {
    const auto split = [](std::string line, std::int64_t fiveMinutes, std::int64_t hour) {
        json parsed = json::parse(line);
        parsed["message"]["usage"]["cache_creation"] = {{"ephemeral_5m_input_tokens", fiveMinutes},
                                                        {"ephemeral_1h_input_tokens", hour}};
        return parsed.dump() + "\n";
    };
    // Cache-write counts past what a packed entry holds are kept aside with their split.
    const std::int64_t large = 40'000'000;
    test::writeFile(
        claudeLog("a.jsonl"),
        split(claudeLine("msg_1", kNow - 20min, {0, 0, 0, 10'000}, "claude-sonnet-4-5", "r1"), 0, 10'000) +
            split(claudeLine("msg_2", kNow - 20min, {0, 0, 0, 10'000}, "claude-sonnet-4-5", "r2"), 6'000,
                  4'000) +
            claudeLine("msg_3", kNow - 20min, {0, 0, 0, 10'000}, "claude-sonnet-4-5", "r3") +
            split(claudeLine("msg_4", kNow - 20min, {0, 0, 0, large}, "claude-sonnet-4-5", "r4"), 0, large));
    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.claude.today.tokens, (TokenUsage{0, 0, 0, 30'000 + large}));
    EXPECT_EQ(snapshot.claude.today.calls, 4);
    // $3.75 a million for five-minute writes, $6 for one-hour ones.
    EXPECT_NEAR(snapshot.claude.today.cost, 0.06 + (0.0225 + 0.024) + 0.0375 + 240.0, 1e-9);
    EXPECT_NEAR(snapshot.claude.hourCost, snapshot.claude.today.cost, 1e-9);
}

// A log that starts with a byte order mark is read as without it.
TEST_F(UsageScannerTest, AByteOrderMarkAtALogsStartIsSkipped) {
    const std::string bom = "\xEF\xBB\xBF";
    test::writeFile(claudeLog("a.jsonl"), bom + claudeLine("msg_a", kNow - 1h, {100, 0, 0, 0}));
    const TimePoint t0 = kNow - 2h;
    test::writeFile(codexLog("fork.jsonl"),
                    bom + codexThread(t0, "C", "P") +
                        codexCount(t0 + std::chrono::milliseconds(100), {1'000, 0, 10}) +
                        codexCount(t0 + 1min, {1'500, 0, 20}, CodexCounts{500, 0, 10}));
    test::writeFile(geminiLog("session-a.jsonl"), bom +
                                                      R"({"sessionId":"g1","kind":"main"})"
                                                      "\n" +
                                                      json{{"id", "m1"},
                                                           {"timestamp", isoTime(kNow - 1h)},
                                                           {"type", "gemini"},
                                                           {"tokens", {{"input", 10}, {"output", 4}}}}
                                                          .dump() +
                                                      "\n");
    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.claude.today.tokens.input, 100);
    // The first line still names the fork, so the copied total counts nothing.
    EXPECT_EQ(snapshot.codex.today.tokens, (TokenUsage{500, 10, 0, 0}));
    EXPECT_EQ(snapshot.gemini.today.tokens, (TokenUsage{10, 4, 0, 0}));
}

// A count past what the last hour's rate can hold as an integer saturates.
TEST_F(UsageScannerTest, AnEnormousCountGivesTheLargestHourlyRate) {
    test::writeFile(codexLog("a.jsonl"), codexCount(kNow - 10min, {0, 0, INT64_MAX}));
    EXPECT_EQ(scanner().scan(8, kUtc, kNow).codex.hourTokens, INT64_MAX);
}

TEST_F(UsageScannerTest, CodexLimitsComeFromTheNewestRecordOfAnyFile) {
    test::writeFile(codexLog("a.jsonl"), codexLine(kNow - 30min, 10, 50.0));
    test::writeFile(codexLog("b.jsonl"), codexLine(kNow - 40min, 10, 20.0) + codexLine(kNow - 5min, 20));
    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.codex.usedPercent, 50.0);
    EXPECT_EQ(snapshot.codex.resetsAt, kNow - 30min + 1h);
}

TEST_F(UsageScannerTest, TheMonthCountsFromItsFirstDayWhateverTheFilesVisited) {
    // On the 3rd with days 8, files modified from eight days back are visited.
    const TimePoint now = utcTime(2025, 3, 3, 12);
    test::writeFile(claudeLog("february.jsonl"), claudeLine("msg_a", utcTime(2025, 2, 26, 9), {1, 0, 0, 0}));
    setModified(claudeLog("february.jsonl"), now - 8 * 24h + 1h);
    test::writeFile(claudeLog("march.jsonl"), claudeLine("msg_b", utcTime(2025, 3, 2, 9), {10, 0, 0, 0}));
    test::writeFile(claudeLog("older.jsonl"), claudeLine("msg_c", utcTime(2025, 2, 25, 9), {100, 0, 0, 0}));
    setModified(claudeLog("older.jsonl"), now - 8 * 24h - 1h);
    auto usage = scanner();
    UsageSnapshot snapshot = usage.scan(8, kUtc, now);
    EXPECT_EQ(snapshot.filesScanned, 2);
    EXPECT_EQ(snapshot.claude.month.tokens.input, 10);
    EXPECT_EQ(snapshot.claude.week.tokens.input, 11);
    EXPECT_EQ(snapshot.claude.today.tokens.input, 0);

    // From the 9th on, the month start is the earlier bound.
    const TimePoint later = utcTime(2025, 3, 20, 12);
    setModified(claudeLog("february.jsonl"), utcTime(2025, 2, 28, 23));
    setModified(claudeLog("march.jsonl"), utcTime(2025, 3, 1, 0));
    snapshot = usage.scan(8, kUtc, later);
    EXPECT_EQ(snapshot.filesScanned, 1);
    EXPECT_EQ(snapshot.claude.month.tokens.input, 10);
    EXPECT_EQ(snapshot.claude.week.calls, 0);
    EXPECT_EQ(usage.files().size(), 1u);
}

TEST_F(UsageScannerTest, DaysFollowTheCalendarsZone) {
    // 23:30 UTC on the 19th is already the 20th in Berlin.
    const auto berlin = Calendar::named("Europe/Berlin");
    ASSERT_TRUE(berlin);
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", utcTime(2025, 3, 19, 23, 30), {1, 0, 0, 0}));
    EXPECT_EQ(scanner().scan(8, kUtc, kNow).claude.today.calls, 0);
    EXPECT_EQ(scanner().scan(8, *berlin, kNow).claude.today.calls, 1);
}

TEST_F(UsageScannerTest, ClaudeWindowsComeFromTheLimitsFileElseTheEstimate) {
    const auto limitsJson = [](double fiveHourReset, double weekReset) {
        return json{{"rate_limits",
                     {{"five_hour", {{"used_percentage", 42}, {"resets_at", fiveHourReset}}},
                      {"seven_day", {{"used_percentage", 7}, {"resets_at", weekReset}}}}}}
            .dump();
    };
    const double now = epochSeconds(kNow);
    const QuotaWindow estimate{300, std::nullopt, utcTime(2025, 3, 20, 15), true};
    struct Case {
        const char* name;
        std::optional<std::string> limits;
        std::optional<TimePoint> lastCall;
        std::vector<QuotaWindow> expected;
    };
    const std::vector<Case> cases = {
        {"current file",
         limitsJson(now + 600, now + 86400),
         kNow - 2h,
         {{300, 42.0, kNow + 10min, false}, {10080, 7.0, kNow + 24h, false}}},
        {"one window left", limitsJson(now - 1, now + 86400), kNow - 2h, {{10080, 7.0, kNow + 24h, false}}},
        {"all reset", limitsJson(now - 600, now), kNow - 2h, {estimate}},
        {"unparsable", "{\"rate_limits\":", kNow - 2h, {estimate}},
        {"no file", std::nullopt, kNow - 2h, {estimate}},
        {"no recent call", std::nullopt, std::nullopt, {}},
        {"block over", std::nullopt, kNow - 6h, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(home / ".claude");
        fs::remove_all(limitsFile);
        if (c.limits) {
            test::writeFile(limitsFile, *c.limits);
        }
        fs::create_directories(claudeLog("").parent_path());
        if (c.lastCall) {
            test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", *c.lastCall, {1, 1, 0, 0}));
        }
        EXPECT_EQ(scanner().scan(8, kUtc, kNow).claude.windows, c.expected);
    }
}

TEST_F(UsageScannerTest, TheLastHourAndTheKeptSamplesFollowTheClock) {
    const double cost = Pricing::cost({1000, 100, 0, 0}, "claude-sonnet-4-5");
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", kNow - 30min, {1000, 100, 0, 0}) +
                                              claudeLine("msg_b", kNow - 90min, {1000, 100, 0, 0}) +
                                              claudeLine("msg_c", kNow - 25h - 30min, {1000, 100, 0, 0}) +
                                              claudeLine("msg_d", kNow - 27h, {1000, 100, 0, 0}));
    auto usage = scanner();
    UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_NEAR(snapshot.claude.hourCost, cost, 1e-12);
    EXPECT_EQ(snapshot.claude.hourTokens, 1100);
    EXPECT_EQ(snapshot.claude.week.calls, 4);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).recent.size(), 2u);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).minutes.size(), 3u);

    // An hour later nothing new was read: samples older than two hours and minutes older than 26
    // hours are dropped.
    clock = kNow + 1h;
    snapshot = usage.scan(8, kUtc, clock);
    EXPECT_EQ(snapshot.claude.hourCost, 0);
    EXPECT_EQ(snapshot.claude.hourTokens, 0);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).recent.size(), 1u);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).minutes.size(), 2u);
}

TEST_F(UsageScannerTest, OnlyVisibleRegularLogFilesAreRead) {
    const std::string line = claudeLine("msg_a", kNow - 1h, {1, 0, 0, 0});
    test::writeFile(claudeLog("real.jsonl"), line);
    test::writeFile(home / "elsewhere/outside.jsonl", line);
    test::writeFile(claudeLog(".hidden.jsonl"), line);
    test::writeFile(claudeLog(".cache/inside.jsonl"), line);
    test::writeFile(claudeLog("upper.JSONL"), line);
    test::writeFile(claudeLog("notes.txt"), line);
    fs::create_symlink(home / "elsewhere/outside.jsonl", claudeLog("link.jsonl"));
    fs::create_directory_symlink(home / "elsewhere", claudeLog("linked-folder"));
    // Opening a FIFO would wait for a writer forever.
    ASSERT_EQ(::mkfifo(claudeLog("pipe.jsonl").c_str(), 0600), 0);
    fs::create_directories(claudeLog("sub/deeper"));
    test::writeFile(claudeLog("sub/deeper/nested.jsonl"), claudeLine("msg_b", kNow - 1h, {1, 0, 0, 0}));

    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 2);
    EXPECT_EQ(snapshot.claude.today.calls, 2);
}

TEST_F(UsageScannerTest, LinkedRootsAreFollowed) {
    // Dotfile managers link the tools' folders into the home folder.
    test::writeFile(home / "dotfiles/claude/projects/app/a.jsonl",
                    claudeLine("msg_a", kNow - 1h, {1, 0, 0, 0}));
    test::writeFile(home / "dotfiles/sessions/b.jsonl", codexLine(kNow - 1h, 5));
    test::writeFile(home / "dotfiles/gemini-tmp/0a1b/chats/c.json", geminiChat({{kNow - 1h, 7}}));
    fs::create_directory_symlink(home / "dotfiles/claude", home / ".claude");
    fs::create_directories(home / ".codex");
    fs::create_directory_symlink(home / "dotfiles/sessions", home / ".codex/sessions");
    fs::create_directories(home / ".gemini");
    fs::create_directory_symlink(home / "dotfiles/gemini-tmp", home / ".gemini/tmp");

    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 3);
    EXPECT_EQ(snapshot.claude.today.calls, 1);
    EXPECT_EQ(snapshot.codex.today.tokens.output, 5);
    EXPECT_EQ(snapshot.gemini.today.tokens.output, 7);
}

TEST_F(UsageScannerTest, AnUnreadableFolderIsPassedOver) {
    const std::string line = claudeLine("msg_a", kNow - 1h, {1, 0, 0, 0});
    test::writeFile(home / ".claude/projects/closed/a.jsonl", line);
    test::writeFile(home / ".claude/projects/open/b.jsonl", line);
    constexpr auto readable = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
    for (const fs::path& folder :
         {home.path(), home / ".claude", home / ".claude/projects", home / ".claude/projects/open"}) {
        fs::permissions(folder, readable);
    }
    fs::permissions(home / ".claude/projects/open/b.jsonl", fs::perms::owner_read | fs::perms::others_read);
    fs::permissions(home / ".claude/projects/closed", fs::perms::none);

    EXPECT_TRUE(test::runUnprivileged([&] {
        const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
        return snapshot.filesScanned == 1 && snapshot.claude.today.calls == 1;
    }));
    fs::permissions(home / ".claude/projects/closed", fs::perms::owner_all);
}

TEST_F(UsageScannerTest, AnOverlongLineIsDroppedUpToItsLineFeed) {
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", kNow - 1h, {1, 0, 0, 0}));
    append(claudeLog("a.jsonl"), std::string(UsageScanner::pendingLineLimit + 1, 'x'));
    auto usage = scanner();
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);

    // Once its line feed comes, the long line is passed over; the lines after it count.
    append(claudeLog("a.jsonl"),
           std::string(1000, 'y') + "\n" + claudeLine("msg_b", kNow - 1h, {1, 0, 0, 0}));
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 2);
    EXPECT_EQ(state(usage, claudeLog("a.jsonl")).tail, 0u);
}

// A line longer than `longLine` takes its size in memory again when read as JSON, so threads read
// such lines one at a time: a Claude Code reply, and a Codex rollout's first line, which names its
// thread. The clock is called while the line's reading holds the turn, so two threads never meet
// in it; the first caller gives the other a moment to come.
TEST_F(UsageScannerTest, OverlongLinesAreReadOneAtATime) {
    if (UsageScanner::threads() < 2) {
        GTEST_SKIP() << "one reading thread";
    }
    const std::string filler(UsageScanner::longLine + 1'000, 'x');
    const TimePoint t0 = kNow - 1h;
    const CodexCounts total{1'000, 600, 50};
    const auto claudeLong = [&](const std::string& id) {
        json line = json::parse(claudeLine(id, t0, {1, 2, 0, 0}));
        line["message"]["content"][0]["text"] = filler;
        return line.dump() + "\n";
    };
    const auto codexLong = [&](const std::string& id) {
        return codexEvent(t0, "session_meta",
                          {{"id", id}, {"cwd", "/home/dev/app"}, {"instructions", filler}}) +
               codexCount(t0 + 1min, total, total);
    };
    for (const bool claude : {true, false}) {
        SCOPED_TRACE(claude ? "Claude Code replies" : "Codex first lines");
        fs::remove_all(home / ".claude");
        fs::remove_all(home / ".codex");
        for (const std::string id : {"a", "b"}) {
            if (claude) {
                test::writeFile(claudeLog(id + ".jsonl"), claudeLong("msg_" + id));
            } else {
                test::writeFile(codexLog(id + ".jsonl"), codexLong(id));
            }
        }
        std::atomic<int> inside = 0;
        std::atomic<int> most = 0;
        std::atomic<bool> waited = false;
        UsageScanner usage(home.path(), limitsFile, UsageScanner::defaultChunk, [&] {
            const int now = ++inside;
            most = std::max(most.load(), now);
            if (!waited.exchange(true)) {
                test::waitUntil([&] { return inside > 1; }, 500ms);
            }
            --inside;
            return kNow;
        });
        const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
        EXPECT_EQ((claude ? snapshot.claude : snapshot.codex).today.calls, 2);
        EXPECT_EQ(most, 1);
    }
}

TEST_F(UsageScannerTest, ADeletedFileLeavesTheCounts) {
    test::writeFile(claudeLog("a.jsonl"), claudeLine("msg_a", kNow - 1h, {1, 0, 0, 0}));
    test::writeFile(claudeLog("b.jsonl"), claudeLine("msg_b", kNow - 1h, {1, 0, 0, 0}));
    auto usage = scanner();
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 2);
    fs::remove(claudeLog("b.jsonl"));
    EXPECT_EQ(usage.scan(8, kUtc, kNow).claude.today.calls, 1);
    EXPECT_EQ(usage.files().size(), 1u);
}

TEST_F(UsageScannerTest, GeminiChatsAreReadWholeWhenTheyChange) {
    const TimePoint stamp = kNow - 10min;
    test::writeFile(geminiLog("session-1.json"), geminiChat({{kNow - 30min, 5}, {kNow - 3h, 6}}));
    setModified(geminiLog("session-1.json"), stamp);
    // Only files in a "chats" folder are chats.
    test::writeFile(home / ".gemini/tmp/0a1b2c/logs.json", geminiChat({{kNow - 30min, 100}}));
    auto usage = scanner();
    UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 1);
    EXPECT_EQ(snapshot.gemini.today.tokens, (TokenUsage{20, 11, 0, 0}));
    EXPECT_EQ(snapshot.gemini.today.calls, 2);
    EXPECT_EQ(snapshot.gemini.hourTokens, 15);
    EXPECT_TRUE(snapshot.gemini.available);

    // Same size and time: not read again.
    test::writeFile(geminiLog("session-1.json"), geminiChat({{kNow - 30min, 7}, {kNow - 3h, 8}}));
    setModified(geminiLog("session-1.json"), stamp);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).gemini.today.tokens.output, 11);
    // A new time: read again, and its figures replace the old.
    setModified(geminiLog("session-1.json"), stamp + 1s);
    EXPECT_EQ(usage.scan(8, kUtc, kNow).gemini.today.tokens.output, 15);
}

// Gemini CLI writes a chat a line a record, in "chats" or, for a subagent, in a folder below it
// named after the session. A chat kept both ways counts each message once.
TEST_F(UsageScannerTest, GeminiLineChatsAndSubagentChatsAreRead) {
    const auto line = [](const json& value) { return value.dump() + "\n"; };
    const auto turn = [&](const std::string& id, TimePoint at, int input, int output, int cached,
                          int thoughts) {
        return line({{"id", id},
                     {"timestamp", isoTime(at)},
                     {"type", "gemini"},
                     {"model", "gemini-2.5-pro"},
                     {"content", "ok"},
                     {"tokens",
                      {{"input", input},
                       {"output", output},
                       {"cached", cached},
                       {"thoughts", thoughts},
                       {"tool", 0},
                       {"total", input + output + thoughts}}}});
    };
    const fs::path chats = home / ".gemini/tmp/0a1b2c/chats";
    test::writeFile(
        chats / "session-2025-03-20T10-00-6a1b.jsonl",
        line({{"sessionId", "6a1b"},
              {"projectHash", "0a1b2c"},
              {"startTime", isoTime(kNow - 2h)},
              {"lastUpdated", isoTime(kNow - 1h)},
              {"kind", "main"}}) +
            line({{"id", "u1"}, {"timestamp", isoTime(kNow - 2h)}, {"type", "user"}, {"content", "hi"}}) +
            line({{"$set", {{"lastUpdated", isoTime(kNow - 1h)}}}}) + turn("g1", kNow - 1h, 100, 40, 0, 0));
    test::writeFile(chats / "6a1b" / "0la501.jsonl", line({{"sessionId", "6a1b-sub"}, {"kind", "subagent"}}) +
                                                         turn("s1", kNow - 50min, 50, 20, 10, 5) +
                                                         turn("s1", kNow - 50min, 60, 25, 10, 5));
    // Deeper than a subagent's folder, or a document not directly in "chats": not chats.
    test::writeFile(chats / "6a1b" / "deeper" / "x.jsonl", turn("d1", kNow - 1h, 1'000, 1'000, 0, 0));
    test::writeFile(chats / "6a1b" / "y.json", turn("d2", kNow - 1h, 1'000, 1'000, 0, 0));
    auto usage = scanner();
    UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 2);
    EXPECT_EQ(snapshot.gemini.today.calls, 2);
    EXPECT_EQ(snapshot.gemini.today.tokens, (TokenUsage{150, 70, 10, 0}));

    // The same chat saved as one document too, with one more message.
    json messages = json::array({json::parse(turn("g1", kNow - 1h, 100, 40, 0, 0)),
                                 json::parse(turn("g2", kNow - 30min, 7, 3, 0, 0))});
    test::writeFile(chats / "session-2025-03-20T10-00-6a1b.json",
                    json{{"sessionId", "6a1b"}, {"messages", messages}}.dump(2));
    snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 3);
    EXPECT_EQ(snapshot.gemini.today.calls, 3);
    EXPECT_EQ(snapshot.gemini.today.tokens, (TokenUsage{157, 73, 10, 0}));
    // The subagent's turn and the newest one fall in the last hour.
    EXPECT_EQ(snapshot.gemini.hourTokens, (50 + 30 + 10) + (7 + 3));
}

TEST_F(UsageScannerTest, AGeminiChatIsReadUpToTheSizeLimit) {
    std::string chat = geminiChat({{kNow - 1h, 5}});
    chat.resize(UsageScanner::geminiSizeLimit, ' ');
    test::writeFile(geminiLog("big.json"), chat);
    auto usage = scanner();
    EXPECT_EQ(usage.scan(8, kUtc, kNow).gemini.today.calls, 1);

    append(geminiLog("big.json"), " ");
    const UsageSnapshot snapshot = usage.scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.gemini.today.calls, 0);
    EXPECT_EQ(snapshot.filesScanned, 1);
}

TEST_F(UsageScannerTest, LogsReadSideBySideAddUpLikeEachAlone) {
    // Enough bytes that several threads read: each file's figures are its own.
    const std::string padding =
        json{{"type", "user"}, {"message", {{"role", "user"}, {"content", std::string(20'000, 'p')}}}}
            .dump() +
        "\n";
    UsageLedger expected;
    std::int64_t codexOutput = 0;
    for (int file = 0; file < 12; ++file) {
        std::string claude, codex;
        std::vector<ClaudeRecord> records;
        for (int call = 0; call < 20; ++call) {
            const TimePoint at = kNow - std::chrono::hours(call * 7 + file);
            // Each call twice, as a placeholder and as the real count.
            for (const std::int64_t output : {std::int64_t{1}, std::int64_t{100 + file + call}}) {
                const std::string line = claudeLine(
                    "msg_" + std::to_string(file) + "_" + std::to_string(call), at, {file, output, call, 0});
                records.push_back(*UsageParser::claude(line));
                claude += line + padding;
            }
            codex += codexLine(at, (call + 1) * 10) + padding;
        }
        expected.merge(UsageLedger::fromClaude(records, kUtc));
        codexOutput += 200;
        test::writeFile(claudeLog("session-" + std::to_string(file) + ".jsonl"), claude);
        test::writeFile(codexLog("rollout-" + std::to_string(file) + ".jsonl"), codex);
    }
    const UsageSnapshot snapshot = scanner().scan(8, kUtc, kNow);
    EXPECT_EQ(snapshot.filesScanned, 24);
    const DailyUsage month = expected.total(utcTime(2025, 3, 1), utcTime(2025, 3, 21));
    EXPECT_EQ(snapshot.claude.month.tokens, month.tokens);
    EXPECT_EQ(snapshot.claude.month.calls, month.calls);
    EXPECT_NEAR(snapshot.claude.month.cost, month.cost, 1e-9);
    EXPECT_EQ(snapshot.codex.month.tokens.output, codexOutput);
    EXPECT_EQ(snapshot.codex.month.calls, 12 * 20);
}
