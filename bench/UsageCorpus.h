// A synthetic home folder with the logs of a heavy user of Claude Code, Codex CLI and Gemini CLI,
// written the way those tools write them: long user lines and tool results, one assistant line per
// content block with placeholder output counts before the real one, Codex running totals with
// repeated events and limits, pretty-printed Gemini chats. Some Claude Code sessions are continued
// in a new file that first repeats the earlier one; some Codex sessions are resumed in a new rollout
// that carries the earlier totals on, with or without repeating the earlier lines first.
// The shapes newer versions write too: Claude Code's one-hour cache writes and asides that repeat a
// reply of the main conversation; Codex subagents (newer builds inheriting their parent's total and
// marking their own responses with usage records, older ones counting from zero), forks that copy
// their parent's history in a burst with or without the parent's rollout, and resumed rollouts whose
// first rollout is older than a scan reads; Gemini chats written a line a record, with subagent chats
// beside them; and files that start with a byte order mark.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/Pricing.h"
#include "core/Time.h"
#include "core/TokenUsage.h"
#include "support/CivilTime.h"

namespace orlavo::bench {

namespace fs = std::filesystem;
using nlohmann::json;

class UsageCorpus {
  public:
    explicit UsageCorpus(std::uint64_t seed) : random_(seed) {}

    // Writes about `megabytes` of logs under home, in about three files per megabyte; the newest
    // lines are minutes before now. Gives the bytes written.
    std::uint64_t write(const fs::path& home, double megabytes, TimePoint now) {
        const double target = megabytes * 1e6;
        const std::size_t count =
            std::max<std::size_t>(3, static_cast<std::size_t>(std::lround(megabytes * 3)));
        // Log-normal sizes: a median near 100 KB, a mean near 330 KB, a few files of tens of MB.
        std::lognormal_distribution<double> spread(0, 1.55);
        std::vector<double> sizes(count);
        for (double& size : sizes) {
            size = std::min(spread(random_), 180.0);
        }
        double sum = 0;
        for (const double size : sizes) {
            sum += size;
        }
        std::uint64_t written = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const auto bytes = static_cast<std::size_t>(std::max(2'000.0, sizes[i] * target / sum));
            // Sessions end over the last week, a few of them in the last two hours.
            const double ageHours = chance(0.05) ? uniform(0.5, 2) : uniform(0.5, 7 * 24);
            const TimePoint end =
                now - std::chrono::duration_cast<TimePoint::duration>(Seconds(ageHours * 3600));
            const int tool = i % 20 == 0 ? 2 : (i % 4 == 1 ? 1 : 0);
            // A Codex fork without its parent: the parent's rollout is made, never written.
            const bool orphanFork = tool == 1 && chance(0.05);
            // A resumed session whose first rollout is older than any scan reads.
            const bool resumedOld = tool == 1 && !orphanFork && chance(0.05);
            Session session = tool == 0     ? claudeSession(home, bytes, end)
                              : tool == 1   ? codexSession(home, bytes, end, !orphanFork && !resumedOld)
                              : chance(0.5) ? geminiLineSession(home, bytes, end)
                                            : geminiSession(home, bytes, end);
            if (resumedOld) {
                session.last = now - std::chrono::days(40);
            }
            if (!orphanFork) {
                written += saveSession(session);
            }
            if (tool == 0 && chance(0.1)) {
                written += saveSession(asideClaude(session));
            }
            if (tool == 1 && !resumedOld) {
                if (chance(0.1)) {
                    for (std::size_t agent = between(1, 3); agent > 0; --agent) {
                        written += saveSession(spawnedCodex(home, session, true));
                    }
                }
                if (chance(0.05)) {
                    written += saveSession(spawnedCodex(home, session, false));
                }
                if (orphanFork || chance(0.1)) {
                    written += saveSession(forkedCodex(home, session));
                }
            }
            if (resumedOld) {
                written +=
                    saveSession(resumedCodex(home, session, now - std::chrono::hours(between(1, 100))));
            }
            // Now and then a session goes on in a new file, a few hours after it ended.
            if (tool != 2 && !orphanFork && !resumedOld && session.last < now - std::chrono::hours(12) &&
                chance(0.15)) {
                const Session next = tool == 0 ? continuedClaude(session) : resumedCodex(home, session);
                written += saveSession(next);
            }
        }
        return written;
    }

    // Claude Code logs of about `megabytes` in all, in short assistant lines, each its own reply,
    // the last 30 minutes before now: one log, or a session continued in `files` logs, each of
    // which first repeats the one before it, then adds as many new replies. Gives the bytes written.
    std::uint64_t writeDenseLog(const fs::path& home, double megabytes, TimePoint now, int files = 1) {
        const auto bytes = static_cast<std::size_t>(megabytes * 1e6);
        // File i holds i parts of new replies, so all of them together hold files * (files + 1) / 2.
        const std::size_t part = bytes / static_cast<std::size_t>(files * (files + 1) / 2);
        Session session;
        session.id = uuid();
        // About 760 bytes a line (a reply without content), one line every 0.4 seconds.
        const double seconds = static_cast<double>(part * static_cast<std::size_t>(files)) / 760 * 0.4;
        session.at = now - std::chrono::minutes(30) -
                     std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds));
        std::uint64_t written = 0;
        fs::path previous;
        for (int file = 0; file < files; ++file) {
            const fs::path path = home / ".claude/projects/-home-dev-dense" / (uuid() + ".jsonl");
            if (!previous.empty()) {
                fs::copy_file(previous, path);
                written += fs::file_size(path);
            }
            std::ofstream out = create(path, std::ios::app);
            for (std::uint64_t added = 0; added < part;) {
                session.bytes.clear();
                const std::string messageId = "msg_01" + base62(22);
                const std::string requestId = "req_011C" + base62(20);
                const TokenUsage usage{static_cast<std::int64_t>(between(3, 40)),
                                       static_cast<std::int64_t>(between(50, 4'000)),
                                       static_cast<std::int64_t>(between(10'000, 150'000)),
                                       static_cast<std::int64_t>(between(0, 8'000))};
                assistantLine(session, messageId, requestId, "", usage);
                expectClaude(session.at, usage);
                advance(session, 0.4);
                out.write(session.bytes.data(), static_cast<std::streamsize>(session.bytes.size()));
                added += session.bytes.size();
            }
            close(out, path, session.at);
            written += fs::file_size(path) - (previous.empty() ? 0 : fs::file_size(previous));
            previous = path;
        }
        return written;
    }

    // A Gemini chat of about `megabytes`, its last message 30 minutes before now. Gives the bytes
    // written.
    std::uint64_t writeLargeChat(const fs::path& home, double megabytes, TimePoint now) {
        const TimePoint end = now - std::chrono::minutes(30);
        const auto bytes = static_cast<std::size_t>(megabytes * 1e6);
        // A first run from a copy of the generator finds how far past `end` the chat runs, so that
        // the second, identical one ends at `end`.
        const std::mt19937_64 saved = random_;
        const Expected expected = expected_;
        const TimePoint last = geminiSession(home, bytes, end, true).last;
        random_ = saved;
        expected_ = expected;
        const Session chat = geminiSession(home, bytes, end - (last - end), true);
        save(chat.path, chat.bytes, chat.last);
        return chat.bytes.size();
    }

    // A Claude Code log of a megabyte of whole lines, then a tool result of about `megabytes` whose
    // line is still being written. Gives the bytes written.
    std::uint64_t writeLongLine(const fs::path& home, double megabytes, TimePoint now) {
        Session log = claudeSession(home, 1'000'000, now - std::chrono::minutes(30));
        // Its own folder, so that several such logs never share a name.
        log.path = home / ".claude/projects" / ("-home-dev-long-" + log.id) / (log.id + ".jsonl");
        log.bytes += "{" + claudeCommon(log) +
                     R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_01)" +
                     base62(22) + R"(","type":"tool_result","content":")" +
                     prose(static_cast<std::size_t>(megabytes * 1e6));
        save(log.path, log.bytes, log.last);
        return log.bytes.size();
    }

    // Lines that extend a log, as the next scan would find them.
    std::string claudeReply(TimePoint at) {
        Session session;
        session.at = at;
        session.id = uuid();
        claudeTurn(session, 1);
        return session.bytes;
    }
    std::string codexTurn(TimePoint at, std::int64_t previousTotal) {
        Session session;
        session.at = at;
        codexTotal_ = previousTotal;
        codexTurnLines(session);
        return session.bytes;
    }

    // The usage a scan should find, tool by tool (claude, codex, gemini): each reply or turn once,
    // summed per quarter of an hour (every time zone's days start on one), as
    // {"claude": [[seconds since 1970, input, output, cacheRead, cacheWrite, calls, cost], ...], ...}.
    json expected() const {
        json result = json::object();
        for (std::size_t tool = 0; tool < 3; ++tool) {
            json rows = json::array();
            for (const auto& [quarter, usage] : expected_[tool]) {
                rows.push_back({quarter * kQuarter, usage.tokens.input, usage.tokens.output,
                                usage.tokens.cacheRead, usage.tokens.cacheWrite, usage.calls, usage.cost});
            }
            result[kTools[tool]] = rows;
        }
        return result;
    }

    static constexpr std::int64_t kQuarter = 900;
    static constexpr const char* kTools[3] = {"claude", "codex", "gemini"};

  private:
    struct Figures {
        TokenUsage tokens;
        std::int64_t calls = 0;
        double cost = 0;
    };
    using Expected = std::array<std::map<std::int64_t, Figures>, 3>;

    struct Session {
        fs::path path;
        std::string bytes;
        TimePoint at;
        TimePoint last;
        std::string id;
        // Set for a whole session: turns start at a working pace of 300 bytes a second from here.
        std::optional<TimePoint> begin;
        // Codex: the session's running total when the session ended, and where its turns begin.
        std::int64_t total = 0;
        std::size_t turns = 0;
        // Claude Code: cache writes are kept for an hour (the main conversation of newer versions),
        // some of them, or none.
        enum class Writes { fiveMinutes, hour, split } writes = Writes::fiveMinutes;
        // Claude Code: a reply of the session, as an aside repeats it.
        struct Reply {
            std::string messageId;
            TokenUsage usage;
            std::int64_t hourWrites = 0;
            std::string line;
        };
        std::optional<Reply> reply;
        // Codex: a usage record comes before each response's token count (newer builds).
        bool records = false;
        // Gemini: subagent chats saved beside the session's.
        std::vector<std::pair<fs::path, std::string>> beside;
        // The file starts with a byte order mark.
        bool marked = false;
    };

    // ---- what a scan should count

    void expect(std::size_t tool, TimePoint at, const TokenUsage& tokens, double cost) {
        if (!counting_) {
            return;
        }
        // The time as written, to the millisecond.
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
        const std::int64_t seconds = milliseconds >= 0 ? milliseconds / 1000 : (milliseconds - 999) / 1000;
        const std::int64_t quarter = seconds >= 0 ? seconds / kQuarter : (seconds - kQuarter + 1) / kQuarter;
        Figures& figures = expected_[tool][quarter];
        figures.tokens += tokens;
        figures.calls += 1;
        figures.cost += cost;
    }
    void expectClaude(TimePoint at, const TokenUsage& tokens, std::int64_t hourWrites = 0) {
        expect(0, at, tokens, Pricing::cost(tokens, kClaudeModel, hourWrites));
    }

    static constexpr const char* kClaudeModel = "claude-sonnet-4-5-20250929";

    // ---- randomness

    double uniform(double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random_);
    }
    std::size_t between(std::size_t low, std::size_t high) {
        return std::uniform_int_distribution<std::size_t>(low, high)(random_);
    }
    bool chance(double p) { return uniform(0, 1) < p; }

    std::string hex(std::size_t digits) {
        static constexpr char alphabet[] = "0123456789abcdef";
        std::string text(digits, '0');
        for (char& c : text) {
            c = alphabet[random_() % 16];
        }
        return text;
    }
    std::string base62(std::size_t digits) {
        static constexpr char alphabet[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        std::string text(digits, '0');
        for (char& c : text) {
            c = alphabet[random_() % 62];
        }
        return text;
    }
    std::string uuid() { return hex(8) + "-" + hex(4) + "-4" + hex(3) + "-a" + hex(3) + "-" + hex(12); }

    // Prose and code as a model or a tool writes it, JSON-escaped.
    std::string prose(std::size_t bytes) {
        static const char* pieces[] = {
            "The function reads the file line by line and returns the parsed records. ",
            "\\n\\n```cpp\\nfor (const auto& line : lines) {\\n\\tif (line.empty()) continue;\\n}\\n```\\n",
            "Let me check the \\\"usage\\\" section of the config first. ",
            "Gr\\u00f6\\u00dfe und Ma\\u00dfe \\u2014 na\\u00efve caf\\u00e9 ",
            "    const std::string path = \\\"/home/dev/project/src/core/UsageLedger.cpp\\\";\\n",
            "I'll update `UsageLedger::merge` so that the totals stay exact. ",
            "  42 |     return ledger.total(start, end);\\n",
            "error: expected ';' after expression\\n",
            "PASS tests/core/UsageLedgerTest.cpp (12 tests, 0 failures)\\n",
        };
        std::string text;
        text.reserve(bytes + 128);
        while (text.size() < bytes) {
            text += pieces[random_() % std::size(pieces)];
        }
        return text;
    }

    void advance(Session& session, double seconds) {
        session.at += std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds));
    }

    void pace(Session& session) {
        if (session.begin) {
            const auto elapsed = Seconds(static_cast<double>(session.bytes.size()) / 300.0);
            session.at = std::max(session.at,
                                  *session.begin + std::chrono::duration_cast<TimePoint::duration>(elapsed));
        }
    }

    // ---- Claude Code

    std::string claudeCommon(const Session& session) {
        return R"("parentUuid":")" + uuid() +
               R"(","isSidechain":false,"userType":"external","cwd":"/home/dev/project",)" +
               R"("sessionId":")" + session.id + R"(","version":"2.0.14","gitBranch":"main",)";
    }

    std::string assistantText(const Session& session, const std::string& messageId,
                              const std::string& requestId, const std::string& content,
                              const TokenUsage& usage, std::int64_t hourWrites, bool sidechain = false) {
        std::string common = claudeCommon(session);
        if (sidechain) {
            common.replace(common.find("\"isSidechain\":false"), 19, "\"isSidechain\":true");
        }
        return "{" + common + R"("message":{"id":")" + messageId +
               R"(","type":"message","role":"assistant","model":")" + kClaudeModel + R"(","content":[)" +
               content + R"(],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":)" +
               std::to_string(usage.input) + R"(,"cache_creation_input_tokens":)" +
               std::to_string(usage.cacheWrite) + R"(,"cache_read_input_tokens":)" +
               std::to_string(usage.cacheRead) + R"(,"cache_creation":{"ephemeral_5m_input_tokens":)" +
               std::to_string(usage.cacheWrite - hourWrites) + R"(,"ephemeral_1h_input_tokens":)" +
               std::to_string(hourWrites) + R"(},"output_tokens":)" + std::to_string(usage.output) +
               R"(,"service_tier":"standard"}},"requestId":")" + requestId +
               R"(","type":"assistant","uuid":")" + uuid() + R"(","timestamp":")" +
               test::isoTime(session.at) + "\"}\n";
    }

    void assistantLine(Session& session, const std::string& messageId, const std::string& requestId,
                       const std::string& content, const TokenUsage& usage, std::int64_t hourWrites = 0) {
        session.bytes += assistantText(session, messageId, requestId, content, usage, hourWrites);
    }

    std::int64_t hourWritesOf(const Session& session, std::int64_t cacheWrite) {
        switch (session.writes) {
        case Session::Writes::hour:
            return cacheWrite;
        case Session::Writes::split:
            return cacheWrite / 3;
        default:
            return 0;
        }
    }

    void claudeTurn(Session& session, int turns) {
        for (int turn = 0; turn < turns; ++turn) {
            pace(session);
            session.bytes += "{" + claudeCommon(session) +
                             R"("type":"user","message":{"role":"user","content":")" +
                             prose(between(100, 2'000)) + R"("},"uuid":")" + uuid() + R"(","timestamp":")" +
                             test::isoTime(session.at) + "\"}\n";
            advance(session, uniform(2, 20));
            const std::string messageId = "msg_01" + base62(22);
            const std::string requestId = "req_011C" + base62(20);
            const std::int64_t input = static_cast<std::int64_t>(between(3, 40));
            const std::int64_t cacheRead = static_cast<std::int64_t>(between(10'000, 150'000));
            const std::int64_t cacheWrite = static_cast<std::int64_t>(between(0, 8'000));
            const std::int64_t output = static_cast<std::int64_t>(between(50, 4'000));
            const std::size_t blocks = between(1, 4);
            for (std::size_t block = 0; block < blocks; ++block) {
                std::string content;
                const bool last = block + 1 == blocks;
                const auto kind = last ? 2 : random_() % 3;
                if (kind == 0) {
                    content = R"({"type":"thinking","thinking":")" + prose(between(300, 5'000)) +
                              R"(","signature":")" + base62(344) + "\"}";
                } else if (kind == 1) {
                    content = R"({"type":"text","text":")" + prose(between(100, 3'000)) + "\"}";
                } else {
                    content =
                        R"({"type":"tool_use","id":"toolu_01)" + base62(22) +
                        R"(","name":"Edit","input":{"file_path":"/home/dev/project/src/core/UsageLedger.cpp","old_string":")" +
                        prose(between(100, 2'500)) + R"(","new_string":")" + prose(between(100, 2'500)) +
                        R"("}})";
                }
                // Streamed: every block but the last carries a placeholder output count.
                const std::int64_t hourWrites = hourWritesOf(session, cacheWrite);
                assistantLine(session, messageId, requestId, content,
                              {input, last ? output : 1, cacheRead, cacheWrite}, hourWrites);
                if (last) {
                    expectClaude(session.at, {input, output, cacheRead, cacheWrite}, hourWrites);
                    if (!session.reply || chance(0.1)) {
                        session.reply = Session::Reply{
                            messageId,
                            {input, output, cacheRead, cacheWrite},
                            hourWrites,
                            assistantText(session, messageId, "req_011C" + base62(20), "",
                                          {input, output, cacheRead, cacheWrite}, hourWrites, true)};
                    }
                }
                advance(session, uniform(0.5, 8));
            }
            // The tool's result: the long lines of a transcript, kept twice as Claude Code does.
            const std::string result = prose(chance(0.03) ? between(20'000, 200'000) : between(200, 8'000));
            session.bytes +=
                "{" + claudeCommon(session) +
                R"("type":"user","message":{"role":"user","content":[{"tool_use_id":"toolu_01)" + base62(22) +
                R"(","type":"tool_result","content":")" + result + R"("}]},"uuid":")" + uuid() +
                R"(","timestamp":")" + test::isoTime(session.at) +
                R"(","toolUseResult":{"type":"text","file":{"filePath":"/home/dev/project/src/a.cpp","content":")" +
                result + "\"}}}\n";
            advance(session, uniform(1, 30));
            if (chance(0.02)) {
                session.bytes +=
                    R"({"type":"summary","summary":"Usage ledger refactor","leafUuid":")" + uuid() + "\"}\n";
            }
        }
    }

    // A new session file that repeats an earlier session's lines, as Claude Code writes a continued
    // session, then goes on a few hours after it.
    Session continuedClaude(const Session& earlier) {
        Session session;
        session.id = uuid();
        session.path = earlier.path.parent_path() / (session.id + ".jsonl");
        session.bytes = earlier.bytes;
        session.at =
            earlier.last + std::chrono::duration_cast<TimePoint::duration>(Seconds(uniform(1, 6) * 3600));
        claudeTurn(session, static_cast<int>(between(3, 30)));
        session.last = session.at;
        return session;
    }

    // An aside of a session: a side conversation in the session's folder that first repeats one of
    // its replies under a request of its own, then adds replies of its own.
    Session asideClaude(const Session& main) {
        Session aside;
        aside.id = main.id;
        aside.path =
            main.path.parent_path() / main.path.stem() / "subagents" / ("agent-a" + hex(16) + ".jsonl");
        aside.at = main.last;
        if (main.reply) {
            aside.bytes += main.reply->line;
        }
        for (int replies = static_cast<int>(between(1, 4)); replies > 0; --replies) {
            advance(aside, uniform(2, 30));
            const TokenUsage usage{static_cast<std::int64_t>(between(3, 40)),
                                   static_cast<std::int64_t>(between(50, 2'000)),
                                   static_cast<std::int64_t>(between(5'000, 50'000)),
                                   static_cast<std::int64_t>(between(0, 4'000))};
            aside.bytes +=
                assistantText(aside, "msg_01" + base62(22), "req_011C" + base62(20), "", usage, 0, true);
            expectClaude(aside.at, usage);
        }
        aside.last = aside.at;
        return aside;
    }

    Session claudeSession(const fs::path& home, std::size_t bytes, TimePoint end) {
        Session session;
        session.id = uuid();
        // Newer versions keep the main conversation's cache writes for an hour; one request that
        // writes for both lifetimes is rare.
        const double writes = uniform(0, 1);
        session.writes = writes < 0.4    ? Session::Writes::hour
                         : writes < 0.42 ? Session::Writes::split
                                         : Session::Writes::fiveMinutes;
        session.marked = chance(0.02);
        session.path = home / ".claude/projects" / ("-home-dev-project-" + std::to_string(random_() % 40)) /
                       (session.id + ".jsonl");
        session.at = start(bytes, end);
        session.begin = session.at;
        while (session.bytes.size() < bytes) {
            claudeTurn(session, 1);
        }
        session.last = session.at;
        return session;
    }

    // ---- Codex CLI

    std::string codexEvent(const Session& session, const std::string& type, const std::string& payload) {
        return R"({"timestamp":")" + test::isoTime(session.at) + R"(","type":")" + type + R"(","payload":)" +
               payload + "}\n";
    }

    void codexTurnLines(Session& session) {
        pace(session);
        session.bytes +=
            codexEvent(session, "response_item",
                       R"({"type":"message","role":"user","content":[{"type":"input_text","text":")" +
                           prose(between(100, 1'500)) + "\"}]}");
        advance(session, uniform(1, 10));
        session.bytes += codexEvent(session, "response_item",
                                    R"({"type":"reasoning","summary":[{"type":"summary_text","text":")" +
                                        prose(between(100, 600)) + R"("}],"encrypted_content":")" +
                                        base62(between(1'000, 6'000)) + "\"}");
        const std::string call = "call_" + base62(24);
        session.bytes += codexEvent(
            session, "response_item",
            R"({"type":"function_call","name":"shell","arguments":"{\"command\":[\"bash\",\"-lc\",\"rg -n usage src\"]}","call_id":")" +
                call + "\"}");
        advance(session, uniform(1, 20));
        session.bytes += codexEvent(
            session, "response_item",
            R"({"type":"function_call_output","call_id":")" + call + R"(","output":"{\"output\":\")" +
                prose(chance(0.03) ? between(40'000, 300'000) : between(300, 10'000)) +
                R"(\",\"metadata\":{\"exit_code\":0,\"duration_seconds\":0.2}}"})");
        const std::int64_t before = codexTotal_;
        codexTotal_ += static_cast<std::int64_t>(between(5'000, 60'000));
        // The running total, and the turn's own usage beside it.
        const auto usageOf = [](std::int64_t input, std::int64_t cached, std::int64_t output) {
            return R"({"input_tokens":)" + std::to_string(input) + R"(,"cached_input_tokens":)" +
                   std::to_string(cached) + R"(,"output_tokens":)" + std::to_string(output) +
                   R"(,"reasoning_output_tokens":)" + std::to_string(output / 2) + R"(,"total_tokens":)" +
                   std::to_string(input + output) + "}";
        };
        const auto cachedOf = [](std::int64_t total) { return total * 7 / 10; };
        const auto outputOf = [](std::int64_t total) { return total / 20; };
        const std::int64_t turnInput = codexTotal_ - before;
        const std::int64_t turnCached = cachedOf(codexTotal_) - cachedOf(before);
        const std::int64_t turnOutput = outputOf(codexTotal_) - outputOf(before);
        const std::string tokenCount =
            R"({"type":"token_count","info":{"total_token_usage":)" +
            usageOf(codexTotal_, cachedOf(codexTotal_), outputOf(codexTotal_)) + R"(,"last_token_usage":)" +
            usageOf(turnInput, turnCached, turnOutput) +
            R"(,"model_context_window":272000},"rate_limits":{"primary":{"used_percent":)" +
            std::to_string(between(1, 90)) + R"(.0,"window_minutes":300,"resets_in_seconds":)" +
            std::to_string(between(60, 18'000)) + R"(},"secondary":{"used_percent":)" +
            std::to_string(between(1, 60)) + R"(.0,"window_minutes":10080,"resets_in_seconds":)" +
            std::to_string(between(3'600, 600'000)) + "}}}";
        advance(session, uniform(1, 20));
        if (session.records) {
            session.bytes += R"({"timestamp":")" + test::isoTime(session.at) +
                             R"(","type":"token_usage_record","payload":{"thread_id":")" + session.id +
                             R"(","response_id":"resp_)" + base62(24) + R"(","usage":)" +
                             usageOf(turnInput, turnCached, turnOutput) + "}}\n";
        }
        session.bytes += codexEvent(session, "event_msg", tokenCount);
        expect(1, session.at, {turnInput - turnCached, turnOutput, turnCached, 0}, 0);
        ++session.turns;
        // Codex repeats a token count now and then with the same totals.
        if (chance(0.3)) {
            session.bytes += codexEvent(session, "event_msg", tokenCount);
        }
        session.bytes +=
            codexEvent(session, "event_msg",
                       R"({"type":"agent_message","message":")" + prose(between(100, 1'500)) + "\"}");
        advance(session, uniform(5, 60));
    }

    // The usage objects of a Codex running total.
    static std::string codexTotals(std::int64_t total) {
        const std::string usage = R"({"input_tokens":)" + std::to_string(total) +
                                  R"(,"cached_input_tokens":)" + std::to_string(total * 7 / 10) +
                                  R"(,"output_tokens":)" + std::to_string(total / 20) + "}";
        return R"({"type":"token_count","info":{"total_token_usage":)" + usage + R"(,"last_token_usage":)" +
               usage + "}}";
    }

    // A rollout line that starts with its time stamp stamped `at` instead; whether it did.
    static bool restamp(std::string& line, TimePoint at) {
        constexpr std::string_view prefix = R"({"timestamp":")";
        if (!line.starts_with(prefix)) {
            return false;
        }
        line.replace(prefix.size(), line.find('"', prefix.size()) - prefix.size(), test::isoTime(at));
        return true;
    }

    // The lines of a rollout after its first, as a fork or a resume copies them: without the usage
    // records, which mark a thread's own responses, and, with `at`, stamped again a millisecond
    // apart from it (`at` then ends after the last).
    static std::string copiedHistory(const std::string& bytes, TimePoint* at = nullptr) {
        std::string copy;
        copy.reserve(bytes.size());
        std::size_t start = bytes.find('\n') + 1;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find('\n', start) + 1;
            std::string line = bytes.substr(start, end - start);
            start = end;
            if (line.find(R"("type":"token_usage_record")") != std::string::npos) {
                continue;
            }
            if (at && restamp(line, *at)) {
                *at += std::chrono::milliseconds(1);
            }
            copy += line;
        }
        return copy;
    }

    // Names a rollout of the session after its start and writes its first line.
    void codexRollout(const fs::path& home, Session& session, const std::string& origin = "") {
        const std::string stamp = test::isoTime(session.at);
        const std::string day = stamp.substr(0, 10);
        std::string name = "rollout-" + stamp.substr(0, 19) + "-" + session.id + ".jsonl";
        std::replace(name.begin(), name.end(), ':', '-');
        session.path =
            home / ".codex/sessions" / day.substr(0, 4) / day.substr(5, 2) / day.substr(8, 2) / name;
        session.bytes += codexEvent(
            session, "session_meta",
            R"({"id":")" + session.id + R"(","timestamp":")" + stamp + "\"," + origin +
                R"("cwd":"/home/dev/project","originator":"codex_cli_rs","cli_version":"0.46.0","instructions":")" +
                prose(6'000) + "\"}");
    }

    // A session of its own; one that is `counted` adds to what a scan should find. Two turns at
    // least, so that a resume's copy of them is a burst.
    Session codexSession(const fs::path& home, std::size_t bytes, TimePoint end, bool counted = true) {
        Session session;
        session.id = uuid();
        session.at = start(bytes, end);
        session.marked = chance(0.02);
        session.records = chance(0.5);
        codexRollout(home, session);
        codexTotal_ = 0;
        session.begin = session.at;
        counting_ = counted;
        while (session.bytes.size() < bytes || session.turns < 2) {
            codexTurnLines(session);
        }
        counting_ = true;
        session.last = session.at;
        session.total = codexTotal_;
        return session;
    }

    // Turns of a rollout's own, its running total going on from `from`.
    void ownTurns(Session& session, std::int64_t from, std::size_t turns) {
        codexTotal_ = from;
        for (; turns > 0; --turns) {
            codexTurnLines(session);
        }
        session.last = session.at;
        session.total = codexTotal_;
    }

    // A subagent the session spawned before it ended: a newer build's starts with its parent's
    // total at one instant and marks its responses with usage records; an older build's counts
    // from zero.
    Session spawnedCodex(const fs::path& home, const Session& parent, bool newer) {
        Session agent;
        agent.id = uuid();
        agent.at = parent.last - std::chrono::minutes(between(1, 30));
        agent.records = newer;
        codexRollout(home, agent,
                     (newer ? R"("forked_from_id":")" + parent.id + "\"," : std::string()) +
                         R"("source":{"subagent":{"thread_spawn":{"parent_thread_id":")" + parent.id +
                         R"(","depth":1,"agent_role":"explorer"}}},)");
        agent.bytes +=
            codexEvent(agent, "turn_context", R"({"cwd":"/home/dev/project","model":"gpt-5-codex"})");
        if (newer) {
            agent.bytes += codexEvent(agent, "event_msg", codexTotals(parent.total));
        } else {
            advance(agent, 1);
        }
        ownTurns(agent, newer ? parent.total : 0, between(1, 6));
        return agent;
    }

    // A fork of the session: its history copied in a burst at the fork, sometimes after the
    // parent's own first line, then turns of its own.
    Session forkedCodex(const fs::path& home, const Session& parent) {
        Session fork;
        fork.id = uuid();
        fork.at = parent.last + std::chrono::minutes(between(1, 120));
        fork.marked = chance(0.05);
        codexRollout(home, fork, R"("forked_from_id":")" + parent.id + R"(","source":"cli",)");
        fork.records = parent.records;
        TimePoint copied = fork.at + std::chrono::milliseconds(between(20, 200));
        if (chance(0.5)) {
            std::string meta = parent.bytes.substr(0, parent.bytes.find('\n') + 1);
            restamp(meta, fork.at + std::chrono::milliseconds(1));
            fork.bytes += meta;
        }
        fork.bytes += copiedHistory(parent.bytes, &copied);
        fork.at = copied + std::chrono::seconds(2);
        ownTurns(fork, parent.total, between(1, 8));
        return fork;
    }

    // The session resumed in a rollout of its own whose totals go on from `earlier`'s: at `at`, long
    // after its first rollout, which it copies again in a burst at the resume; else a few hours after
    // `earlier` ended, half the time first repeating the earlier rollout's lines.
    Session resumedCodex(const fs::path& home, const Session& earlier,
                         std::optional<TimePoint> at = std::nullopt) {
        Session session;
        session.id = earlier.id;
        session.at = at ? *at
                        : earlier.last +
                              std::chrono::duration_cast<TimePoint::duration>(Seconds(uniform(1, 6) * 3600));
        session.records = earlier.records;
        codexRollout(home, session);
        if (at) {
            TimePoint copied = *at + std::chrono::milliseconds(100);
            session.bytes += copiedHistory(earlier.bytes, &copied);
            session.at = copied + std::chrono::seconds(3);
        } else if (chance(0.5)) {
            session.bytes += copiedHistory(earlier.bytes);
        }
        ownTurns(session, earlier.total, at ? between(1, 10) : between(3, 30));
        return session;
    }

    // ---- Gemini CLI

    // Gemini keeps a chat in one document, rewritten whole; they stay far below the reading limit,
    // but a `large` one, whose size is counted exactly.
    Session geminiSession(const fs::path& home, std::size_t bytes, TimePoint end, bool large = false) {
        Session session;
        session.id = uuid();
        session.at = start(bytes, end);
        if (!large) {
            bytes = std::min<std::size_t>(bytes, 8'000'000);
        }
        json messages = json::array();
        std::size_t size = 0;
        while (size < bytes) {
            const std::string question = prose(between(100, 1'500));
            messages.push_back({{"id", uuid()},
                                {"timestamp", test::isoTime(session.at)},
                                {"type", "user"},
                                {"content", question}});
            advance(session, uniform(2, 30));
            const std::string answer = prose(between(500, 8'000));
            const auto input = static_cast<std::int64_t>(between(2'000, 60'000));
            const auto output = static_cast<std::int64_t>(between(50, 3'000));
            expect(2, session.at, {input - input / 2, output + output / 3, input / 2, 0}, 0);
            messages.push_back(
                {{"id", uuid()},
                 {"timestamp", test::isoTime(session.at)},
                 {"type", "gemini"},
                 {"content", answer},
                 {"thoughts", json::array({{{"subject", "Planning"}, {"description", question}}})},
                 {"tokens",
                  {{"input", input},
                   {"output", output},
                   {"cached", input / 2},
                   {"thoughts", output / 3},
                   {"tool", 0},
                   {"total", input + output + output / 3}}},
                 {"model", "gemini-2.5-pro"}});
            if (large) {
                // Each line of a message is indented by four more in the chat.
                for (const json& message : {messages[messages.size() - 2], messages.back()}) {
                    const std::string text = message.dump(2);
                    size += text.size() +
                            4 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 8;
                }
            } else {
                size += question.size() + answer.size() * 2 + 600;
            }
            advance(session, uniform(5, 60));
        }
        const json chat = {{"sessionId", session.id},
                           {"projectHash", hex(64)},
                           {"startTime", messages.front()["timestamp"]},
                           {"lastUpdated", test::isoTime(session.at)},
                           {"messages", messages}};
        session.bytes = chat.dump(2);
        session.path = home / ".gemini/tmp" / hex(64) / "chats" / ("session-" + session.id + ".json");
        session.last = session.at;
        return session;
    }

    // A chat as Gemini CLI writes it since spring 2026, a record a line: its metadata, then
    // messages, now and then a metadata update, a rewind or a turn written again with its final
    // figures; some with subagent chats in a folder named after the session.
    Session geminiLineSession(const fs::path& home, std::size_t bytes, TimePoint end) {
        Session session;
        session.id = uuid();
        session.at = start(bytes, end);
        session.marked = chance(0.05);
        bytes = std::min<std::size_t>(bytes, 8'000'000);
        const fs::path chats = home / ".gemini/tmp" / hex(64) / "chats";
        std::string name =
            "session-" + test::isoTime(session.at).substr(0, 16) + "-" + session.id.substr(0, 8) + ".jsonl";
        std::replace(name.begin(), name.end(), ':', '-');
        session.path = chats / name;
        const auto line = [](const json& value) { return value.dump() + "\n"; };
        const auto metadata = [&](const std::string& id, const char* kind) {
            return line({{"sessionId", id},
                         {"projectHash", hex(64)},
                         {"startTime", test::isoTime(session.at)},
                         {"lastUpdated", test::isoTime(session.at)},
                         {"kind", kind}});
        };
        const auto turns = [&](Session& chat, std::size_t size) {
            std::string text;
            while (text.size() < size) {
                const std::string question = prose(between(100, 1'500));
                text += line({{"id", uuid()},
                              {"timestamp", test::isoTime(chat.at)},
                              {"type", "user"},
                              {"content", question}});
                advance(chat, uniform(2, 30));
                const std::string id = uuid();
                const auto input = static_cast<std::int64_t>(between(2'000, 60'000));
                const auto output = static_cast<std::int64_t>(between(50, 3'000));
                const auto message = [&](std::int64_t in, std::int64_t out) {
                    return line({{"id", id},
                                 {"timestamp", test::isoTime(chat.at)},
                                 {"type", "gemini"},
                                 {"content", prose(between(500, 4'000))},
                                 {"tokens",
                                  {{"input", in},
                                   {"output", out},
                                   {"cached", in / 2},
                                   {"thoughts", out / 3},
                                   {"tool", 0},
                                   {"total", in + out + out / 3}}},
                                 {"model", "gemini-2.5-pro"}});
                };
                if (chance(0.1)) {
                    // Written while it streamed, then again with its final figures.
                    text += message(input / 2, output / 2);
                }
                text += message(input, output);
                expect(2, chat.at, {input - input / 2, output + output / 3, input / 2, 0}, 0);
                if (chance(0.1)) {
                    text += line({{"$set", {{"lastUpdated", test::isoTime(chat.at)}}}});
                }
                if (chance(0.03)) {
                    text += line({{"$rewindTo", id}});
                }
                advance(chat, uniform(5, 60));
            }
            return text;
        };
        session.bytes = metadata(session.id, "main") + turns(session, bytes);
        for (std::size_t agent = chance(0.2) ? between(1, 3) : 0; agent > 0; --agent) {
            Session sub;
            sub.at = session.at;
            const std::string id = base62(6);
            session.beside.emplace_back(chats / session.id / (id + ".jsonl"),
                                        metadata(id, "subagent") + turns(sub, between(2'000, 40'000)));
        }
        session.last = session.at;
        return session;
    }

    // ---- files

    // A session's start, so that it ends near `end` at a working pace of about 1 MB an hour.
    static TimePoint start(std::size_t bytes, TimePoint end) {
        return end -
               std::chrono::duration_cast<TimePoint::duration>(Seconds(static_cast<double>(bytes) / 300.0));
    }

    static std::ofstream create(const fs::path& path, std::ios::openmode mode = std::ios::trunc) {
        fs::create_directories(path.parent_path());
        return std::ofstream(path, std::ios::binary | mode);
    }

    // Closes a file written through `create` and gives it its modification time.
    static void close(std::ofstream& out, const fs::path& path, TimePoint modified) {
        out.close();
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            std::exit(1);
        }
        const auto nanoseconds =
            std::chrono::duration_cast<std::chrono::nanoseconds>(modified.time_since_epoch()).count();
        const timespec stamp{static_cast<time_t>(nanoseconds / 1'000'000'000), nanoseconds % 1'000'000'000};
        const timespec both[2] = {stamp, stamp};
        ::utimensat(AT_FDCWD, path.c_str(), both, 0);
    }

    static void save(const fs::path& path, const std::string& bytes, TimePoint modified) {
        std::ofstream out = create(path);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        close(out, path, modified);
    }

    // Saves a session's file, and the subagent chats of a Gemini session; gives the bytes written.
    std::uint64_t saveSession(const Session& session) {
        const std::string mark = session.marked ? "\xEF\xBB\xBF" : "";
        save(session.path, mark + session.bytes, session.last);
        std::uint64_t written = mark.size() + session.bytes.size();
        for (const auto& [path, bytes] : session.beside) {
            save(path, bytes, session.last);
            written += bytes.size();
        }
        return written;
    }

    std::mt19937_64 random_;
    std::int64_t codexTotal_ = 0;
    // Whether what is made now adds to what a scan should find.
    bool counting_ = true;
    Expected expected_;
};

} // namespace orlavo::bench
