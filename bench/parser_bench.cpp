// Throughput of the transcript-line parsers over lines written the way the tools write them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <simdjson.h>

#include "core/UsageParser.h"

namespace {

using orlavo::UsageParser::claude;
using orlavo::UsageParser::codexEvent;
using orlavo::UsageParser::gemini;

// One seeded generator shared by every builder below, so each run of the bench makes the same
// lines; the order in which builders are called decides which draws each one gets.
std::mt19937_64& rng() {
    static std::mt19937_64 generator(20250115);
    return generator;
}

// Lowercase hex text, one draw of the generator per character.
std::string hex(std::size_t digits) {
    static constexpr char alphabet[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) {
        text.push_back(alphabet[rng()() % 16]);
    }
    return text;
}

// Text in the 8-4-4-4-12 shape, where the third group starts with a fixed 4 and the fourth with a
// fixed a, so hex(3) fills the rest of each group.
std::string uuid() {
    return hex(8) + "-" + hex(4) + "-4" + hex(3) + "-a" + hex(3) + "-" + hex(12);
}

// Prose and code as a model writes it, JSON-escaped: quotes, backslashes, line breaks, tabs and
// some non-ASCII text.
std::string escapedProse(std::size_t bytes) {
    // Each piece is already escaped as it would sit inside a JSON string, so the result can go
    // straight between quotes.
    static const char* pieces[] = {
        "The function reads the file line by line and ",
        "returns the parsed records. ",
        "\\n\\n```cpp\\nfor (const auto& line : lines) {\\n\\tif (line.empty()) continue;\\n}\\n```\\n",
        "Let me check the \\\"config\\\" section first. ",
        "Größe und Maße — naïve café ",
        "path C:\\\\Users\\\\dev\\\\project ",
        "✓ tests pass ",
        "I'll update `UsageLedger::merge` so that ",
    };
    std::string text;
    // Whole pieces are appended until the size reaches `bytes`, so the text overshoots by at most
    // one piece and never cuts an escape or a multi-byte character in half.
    while (text.size() < bytes) {
        text += pieces[rng()() % std::size(pieces)];
    }
    return text;
}

std::string textBlock(std::size_t bytes) {
    return R"({"type":"text","text":")" + escapedProse(bytes) + R"("})";
}

std::string thinkingBlock(std::size_t bytes) {
    // The 344-character signature comes on top of the prose, so a thinking line ends up larger
    // than the requested size.
    return R"({"type":"thinking","thinking":")" + escapedProse(bytes) + R"(","signature":")" + hex(344) +
           R"("})";
}

std::string toolUseBlock(std::size_t bytes) {
    // The prose budget is split between old_string and new_string, bytes / 2 each; integer
    // division drops one byte when `bytes` is odd.
    return R"({"type":"tool_use","id":"toolu_01)" + hex(22) +
           R"(","name":"Edit","input":{"file_path":"/home/dev/project/src/core/UsageLedger.cpp","old_string":")" +
           escapedProse(bytes / 2) + R"(","new_string":")" + escapedProse(bytes / 2) +
           R"(","replace_all":false}})";
}

// One assistant line of a Claude Code transcript with about `bytes` of content.
std::string claudeLine(std::size_t bytes) {
    std::string content;
    // Each draw picks text, thinking or tool use with equal odds.
    const auto kind = rng()() % 3;
    if (kind == 0) {
        content = textBlock(bytes);
    } else if (kind == 1) {
        content = thinkingBlock(bytes);
    } else {
        content = toolUseBlock(bytes);
    }
    // The three cache and output token counts are drawn fresh for each line, so their digit counts
    // vary; everything else outside the content is fixed text or drawn ids.
    return R"({"parentUuid":")" + uuid() +
           R"(","isSidechain":false,"userType":"external","cwd":"/home/dev/project","sessionId":")" + uuid() +
           R"(","version":"2.0.14","gitBranch":"main","message":{"id":"msg_01)" + hex(22) +
           R"(","type":"message","role":"assistant","model":"claude-sonnet-4-5-20250929","content":[)" +
           content +
           R"(],"stop_reason":null,"stop_sequence":null,"usage":{"input_tokens":4,"cache_creation_input_tokens":)" +
           std::to_string(rng()() % 20000) + R"(,"cache_read_input_tokens":)" +
           std::to_string(rng()() % 200000) +
           R"(,"cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":0},"output_tokens":)" +
           std::to_string(rng()() % 4000) + R"(,"service_tier":"standard"}},"requestId":"req_011C)" +
           hex(20) + R"(","type":"assistant","uuid":")" + uuid() +
           R"(","timestamp":"2025-10-01T12:34:56.789Z"})";
}

std::string codexLine() {
    // cached_input_tokens is half of input_tokens; the other counts are fixed, so Codex lines
    // differ only in these two numbers.
    const auto input = rng()() % 500000;
    return R"({"timestamp":"2025-10-01T12:34:56.789Z","type":"event_msg","payload":{"type":"token_count","info":)"
           R"({"total_token_usage":{"input_tokens":)" +
           std::to_string(input) + R"(,"cached_input_tokens":)" + std::to_string(input / 2) +
           R"(,"output_tokens":2345,"reasoning_output_tokens":1200,"total_tokens":125801},"last_token_usage":)"
           R"({"input_tokens":12000,"cached_input_tokens":11000,"output_tokens":300,"reasoning_output_tokens":120,)"
           R"("total_tokens":12300},"model_context_window":272000},"rate_limits":{"primary":{"used_percent":12.0,)"
           R"("window_minutes":300,"resets_in_seconds":12345},"secondary":{"used_percent":40.0,)"
           R"("window_minutes":10080,"resets_in_seconds":300000}}}})";
}

// Lines of 1 to 30 KB, spread evenly.
const std::vector<std::string>& claudeLines() {
    // Built once on first use, so ClaudeLines and ClaudePreFilter read the same 64 lines. Sizes
    // step evenly from 1024 (i = 0) to 30 * 1024 (i = 63); for i = 32, 32 * 29 * 1024 / 63 =
    // 15083, giving 16107 bytes.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        for (std::size_t i = 0; i < 64; ++i) {
            result.push_back(claudeLine(1024 + (i * 29 * 1024) / 63));
        }
        return result;
    }();
    return lines;
}

// Every timed iteration parses all lines and counts bytes and records. SetBytesProcessed turns the
// byte total into throughput, and the rate counter reports lines per second.
void run(benchmark::State& state, const std::vector<std::string>& lines, bool isClaude) {
    std::int64_t bytes = 0;
    std::int64_t records = 0;
    for (auto _ : state) {
        for (const std::string& line : lines) {
            if (isClaude) {
                auto record = claude(line);
                records += record.has_value();
                benchmark::DoNotOptimize(record);
            } else {
                // As the scanner reads any line but a rollout's first.
                auto event = codexEvent(line, false);
                records += event.has_value();
                benchmark::DoNotOptimize(event);
            }
            bytes += static_cast<std::int64_t>(line.size());
        }
    }
    // Every line of every iteration must give a record; for example, 64 lines over 1000 iterations
    // need 64000. Without this check, a parser that rejected the generated lines would simply look
    // fast.
    if (records != static_cast<std::int64_t>(state.iterations() * lines.size())) {
        state.SkipWithError("a line gave no record");
    }
    state.SetBytesProcessed(bytes);
    state.counters["lines"] = benchmark::Counter(static_cast<double>(state.iterations() * lines.size()),
                                                 benchmark::Counter::kIsRate);
}

void ClaudeLines(benchmark::State& state) {
    run(state, claudeLines(), true);
}
BENCHMARK(ClaudeLines);

void ClaudeLineOfSize(benchmark::State& state) {
    // The single line is built outside the timed loop, from the same shared generator, so its
    // content depends on which benchmarks ran before it.
    const std::vector<std::string> lines = {claudeLine(static_cast<std::size_t>(state.range(0)))};
    run(state, lines, true);
}
// 1, 8 and 30 KB, the smallest, a middle and the largest size in claudeLines.
BENCHMARK(ClaudeLineOfSize)->Arg(1 << 10)->Arg(8 << 10)->Arg(30 << 10);

void CodexLines(benchmark::State& state) {
    // Built once and kept across repeated runs of this benchmark.
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> result;
        for (int i = 0; i < 64; ++i) {
            result.push_back(codexLine());
        }
        return result;
    }();
    run(state, lines, false);
}
BENCHMARK(CodexLines);

// The pre-filter alone, over the same Claude lines: its share of the parse.
void ClaudePreFilter(benchmark::State& state) {
    std::int64_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& line : claudeLines()) {
            // Only the filter's verdict is produced here; DoNotOptimize keeps the compiler from
            // dropping a call whose result nothing else reads.
            benchmark::DoNotOptimize(orlavo::UsageParser::mightBeClaudeUsage(line));
            bytes += static_cast<std::int64_t>(line.size());
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(ClaudePreFilter);

// A Gemini CLI chat of about `bytes`, pretty-printed the way the tool saves it, or one message per
// line.
std::string geminiChat(std::size_t bytes, bool perLine) {
    // The saved form puts each message on its own indented line inside a messages array. The
    // per-line form drops the indent and the array and ends each message with a newline.
    const std::string indent = perLine ? "" : "\n    ";
    std::string messages;
    std::size_t count = 0;
    // Each round adds a user message and a reply, so the chat overshoots `bytes` by up to one such
    // pair.
    while (messages.size() < bytes) {
        // input is 2000 to 59999 and output is 50 to 3049. The reply's other counts follow from
        // them: with input 10000 and output 300, cached is 5000, thoughts is 100 and total is
        // 10300.
        const auto input = 2000 + rng()() % 58000;
        const auto output = 50 + rng()() % 3000;
        const std::string question = escapedProse(100 + rng()() % 1400);
        const std::string user = indent + R"({"id":")" + uuid() +
                                 R"(","timestamp":"2025-10-01T12:34:56.789Z","type":"user","content":")" +
                                 question + R"("})";
        const std::string reply =
            indent + R"({"id":")" + uuid() + R"(","timestamp":"2025-10-01T12:35:02.125Z","type":"gemini",)" +
            R"("content":")" + escapedProse(500 + rng()() % 7500) +
            R"(","thoughts":[{"subject":"Planning","description":")" + question +
            R"("}],"tokens":{"input":)" + std::to_string(input) + R"(,"output":)" + std::to_string(output) +
            R"(,"cached":)" + std::to_string(input / 2) + R"(,"thoughts":)" + std::to_string(output / 3) +
            R"(,"tool":0,"total":)" + std::to_string(input + output) + R"(},"model":"gemini-2.5-pro"})";
        if (perLine) {
            messages += user + "\n" + reply + "\n";
        } else {
            // A comma goes before every pair but the first, keeping the array valid JSON.
            messages += (count > 0 ? "," : "") + user + "," + reply;
        }
        ++count;
    }
    if (perLine) {
        return messages;
    }
    return R"({"sessionId":")" + uuid() + R"(","projectHash":")" + hex(64) +
           R"(","startTime":"2025-10-01T12:00:00.000Z","lastUpdated":"2025-10-01T13:00:00.000Z","messages":[)" +
           messages + "\n  ]\n}\n";
}

void GeminiChat(benchmark::State& state) {
    // A nonzero second argument selects the one-message-per-line form.
    const std::string chat = geminiChat(static_cast<std::size_t>(state.range(0)), state.range(1) != 0);
    std::int64_t records = 0;
    for (auto _ : state) {
        auto result = gemini(chat);
        // Only the last iteration's record count is kept; it is zero only if the parser found no
        // message.
        records = static_cast<std::int64_t>(result.size());
        benchmark::DoNotOptimize(result);
    }
    if (records == 0) {
        state.SkipWithError("the chat gave no record");
    }
    // Each iteration parses the whole chat, so throughput is the chat's size times the iteration
    // count.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * chat.size()));
}
// Whole documents of 64 KB and 4 MB, and 4 MB written one message per line.
BENCHMARK(GeminiChat)->Args({64 << 10, 0})->Args({4 << 20, 0})->Args({4 << 20, 1});

} // namespace

int main(int argc, char** argv) {
    // Which simdjson kernel the running CPU got: it is chosen at run time.
    benchmark::AddCustomContext("simdjson_kernel", simdjson::get_active_implementation()->name());
    // Initialize consumes the flags it knows; any left over are reported, and the program exits
    // with 1 before running anything.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
