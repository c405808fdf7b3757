/*
 * Checks UsageParser, which turns single log lines into records. date reads time stamps. The
 * mightBe functions are quick pre-filters that look for quoted marker words before any parse.
 * claude reads assistant lines into ClaudeRecord values with a dedupe key, and codex reads token
 * count lines into CodexRecord totals and limit windows. codexEvent classifies the rollout lines
 * that tell whose totals are whose. Most cases start from one full sample line of each kind and
 * change one piece with replaced, so each differs from a known good result by that piece alone.
 */
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>

#include "core/UsageParser.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;
using namespace std::chrono_literals;

namespace {

// Replaces only the first occurrence, and flags a non-fatal failure when the piece is absent, so a
// mistyped pattern shows up instead of quietly testing the unchanged line. Patterns therefore
// carry enough context to hit the right spot: "type":"assistant","uuid" picks the root type, not
// the message's "type":"message".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A complete assistant line with usage, request id, message id and the side-conversation flag; its
// text content holds escaped quotes and a newline. Tests edit single pieces of it.
const std::string kClaudeLine =
    R"({"parentUuid":"p-1","isSidechain":false,"message":{"id":"msg_01","type":"message","role":"assistant",)"
    R"("model":"claude-sonnet-4-5-20250929","content":[{"type":"text","text":"Hi \"there\"\n"}],)"
    R"("usage":{"input_tokens":4,"cache_creation_input_tokens":1234,"cache_read_input_tokens":23456,)"
    R"("output_tokens":321,"service_tier":"standard"}},"requestId":"req_07","type":"assistant","uuid":"u-1",)"
    R"("timestamp":"2025-01-15T10:42:10.123Z"})";

// The time stamp of kClaudeLine, milliseconds included.
const TimePoint kClaudeTime = utcTime(2025, 1, 15, 10, 42, 10) + 123ms;

// A token count line with running totals, a last-turn usage and two limit windows. The primary
// window gives seconds until its reset and the secondary an absolute epoch time.
const std::string kCodexLine =
    R"({"timestamp":"2025-01-15T10:42:10Z","type":"event_msg","payload":{"type":"token_count",)"
    R"("info":{"total_token_usage":{"input_tokens":1000,"cached_input_tokens":600,"output_tokens":50,)"
    R"("reasoning_output_tokens":20,"total_tokens":1050},"last_token_usage":{"input_tokens":1}},)"
    R"("rate_limits":{"primary":{"used_percent":12.5,"window_minutes":300,"resets_in_seconds":3600},)"
    R"("secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1737500000}}}})";

// The time stamp of kCodexLine, from which the primary window's resets_in_seconds counts.
const TimePoint kCodexTime = utcTime(2025, 1, 15, 10, 42, 10);

// Makes a time point a given, possibly fractional, number of seconds after the epoch, truncated to
// the time point's tick by duration_cast.
TimePoint epoch(double seconds) {
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(Seconds(seconds)));
}

// The record kCodexLine holds: input less its cached part, the five-hour window first.
const CodexRecord kCodexRecord{kCodexTime,
                               {400, 50, 600, 0},
                               12.5,
                               300,
                               kCodexTime + 1h,
                               {{300, 12.5, kCodexTime + 1h, false}, {10080, 40.0, epoch(1737500000), false}},
                               TokenUsage{1, 0, 0, 0},
                               true};

} // namespace

// Offsets are subtracted to reach UTC: +02:00 moves 10:42 back to 08:42, and -05:30 moves it on to
// 16:12. 00:30 at +01:00 crosses back into the previous day and year. Fractions of one to nine
// digits count as that share of a second, and a leap day in a leap year is accepted. The earliest
// and latest years here lie at the edges of what TimePoint holds.
TEST(UsageParserDate, ReadsTheTwoInternetForms) {
    struct Case {
        const char* text;
        TimePoint expected;
    };
    const Case cases[] = {
        {"2025-01-15T10:42:10.123Z", utcTime(2025, 1, 15, 10, 42, 10) + 123ms},
        {"2025-01-15T10:42:10Z", utcTime(2025, 1, 15, 10, 42, 10)},
        {"2025-01-15T10:42:10+02:00", utcTime(2025, 1, 15, 8, 42, 10)},
        {"2025-01-15T10:42:10.5-05:30", utcTime(2025, 1, 15, 16, 12, 10) + 500ms},
        {"2025-01-15T10:42:10.123456789Z", utcTime(2025, 1, 15, 10, 42, 10) + 123456789ns},
        // Digits past nanoseconds are cut off.
        {"2025-01-15T10:42:10.1234567899Z", utcTime(2025, 1, 15, 10, 42, 10) + 123456789ns},
        {"2024-02-29T23:59:59Z", utcTime(2024, 2, 29, 23, 59, 59)},
        {"2025-01-01T00:30:00+01:00", utcTime(2024, 12, 31, 23, 30)},
        {"1970-01-01T00:00:00Z", TimePoint{}},
        {"1678-01-01T00:00:00Z", utcTime(1678, 1, 1)},
        {"2261-12-31T23:59:59Z", utcTime(2261, 12, 31, 23, 59, 59)},
    };
    for (const Case& c : cases) {
        // Equality compares exact time points, so fractions must come through to the nanosecond.
        EXPECT_EQ(UsageParser::date(c.text), c.expected) << c.text;
    }
}

// The accepted form is strict: a full date, an upper-case T, hours, minutes and seconds, an
// optional fraction that needs at least one digit, then Z or a signed hh:mm offset, with nothing
// before or after. Dates must exist in the calendar. Hours stay below 24, and minutes and seconds
// below 60, with no leap second. Offsets stay below 24 hours. The year needs four digits and no
// sign, and must fall inside TimePoint's range.
TEST(UsageParserDate, RejectsEverythingElse) {
    const char* texts[] = {
        "",
        "2025-01-15",
        "2025-01-15T10:42:10",
        "2025-01-15T10:42:10.123",
        "2025-01-15 10:42:10Z",
        "2025-01-15t10:42:10z",
        "2025-01-15T10:42Z",
        "2025-01-15T10:42:10.Z",
        "2025-01-15T10:42:10+0200",
        "2025-01-15T10:42:10+02",
        "2025-01-15T10:42:10Z ",
        " 2025-01-15T10:42:10Z",
        "2025-01-15T10:42:10ZZ",
        "2025-02-29T10:42:10Z",
        "2025-04-31T10:42:10Z",
        "2025-13-01T10:42:10Z",
        "2025-00-10T10:42:10Z",
        "2025-01-15T24:00:00Z",
        "2025-01-15T10:60:00Z",
        "2025-01-15T23:59:60Z",
        "2025-01-15T10:42:10+24:00",
        "2025-01-15T10:42:10+01:60",
        "+2025-01-15T10:42:10Z",
        "2o25-01-15T10:42:10Z",
        "0001-01-01T00:00:00Z",
        "9999-12-31T23:59:59Z",
        "1677-12-31T23:59:59Z",
    };
    for (const char* text : texts) {
        EXPECT_FALSE(UsageParser::date(text)) << text;
    }
    // An absent string gives none.
    EXPECT_FALSE(UsageParser::date(std::nullopt));
}

TEST(UsageParser, PreFiltersNeedTheQuotedWords) {
    // The words must come with their quotes. mightBeClaudeUsage needs both "usage" and "assistant"
    // in either order and checks nothing else, so even a line of bare quoted words passes.
    EXPECT_TRUE(UsageParser::mightBeClaudeUsage(R"({"usage":1,"type":"assistant"})"));
    EXPECT_TRUE(UsageParser::mightBeClaudeUsage(R"("assistant" "usage")"));
    EXPECT_FALSE(UsageParser::mightBeClaudeUsage(R"({"usage":1,"type":"user"})"));
    EXPECT_FALSE(UsageParser::mightBeClaudeUsage(R"({"usages":1,"type":"assistant"})"));
    EXPECT_FALSE(UsageParser::mightBeClaudeUsage(R"({usage:1,"type":"assistant"})"));
    EXPECT_FALSE(UsageParser::mightBeClaudeUsage(""));
    EXPECT_TRUE(UsageParser::mightBeCodexUsage(R"({"type":"token_count"})"));
    EXPECT_FALSE(UsageParser::mightBeCodexUsage(R"({"type":"token_counts"})"));
    // An unquoted token_count fails.
    EXPECT_FALSE(UsageParser::mightBeCodexUsage("token_count"));
}

TEST(UsageParser, PreFiltersFindTheWordsAtEveryPlace) {
    // The words at every offset of lines of many lengths, with near misses around them.
    const struct {
        std::string word;
        bool (*test)(std::string_view);
        std::string partner;
    } words[] = {
        {R"("usage")", UsageParser::mightBeClaudeUsage, R"("assistant")"},
        {R"("assistant")", UsageParser::mightBeClaudeUsage, R"("usage")"},
        {R"("token_count")", UsageParser::mightBeCodexUsage, ""},
        {R"("token_count")", UsageParser::mightBeCodexTurnEvent, ""},
        {R"("token_usage_record")", UsageParser::mightBeCodexTurnEvent, ""},
        {R"("task_started")", UsageParser::mightBeCodexTurnEvent, ""},
        {R"("task_started")", UsageParser::mightBeCodexEvent, ""},
        {R"("session_meta")", UsageParser::mightBeCodexEvent, ""},
    };
    // The filler grows by one x on each pass, so the inserted word lands at every alignment and
    // position in lines of many lengths. Most near misses are quoted words one letter short, so a
    // filter that accepted a prefix would wrongly pass the stripped line. partner supplies the
    // second word mightBeClaudeUsage needs and is empty for the single-word filters.
    // mightBeCodexTurnEvent and mightBeCodexEvent must each accept every word listed for them.
    for (const auto& w : words) {
        for (std::size_t length = 0; length < 80; ++length) {
            const std::string filler =
                std::string(length, 'x') + R"("usag" "u__g" "assistan" "token_coun")" +
                R"( "token_usage_recor" "task_starte" "k_k__k" "token_" "session_met")";
            // Offsets run up to the line's end, so the word also goes at the very start, at the
            // very end and inside near misses.
            for (std::size_t at = 0; at <= filler.size(); ++at) {
                std::string line = filler;
                line.insert(at, w.word);
                EXPECT_TRUE(w.test(w.partner + line)) << line;
                EXPECT_TRUE(w.test(line + w.partner)) << line;
                line.erase(at, w.word.size());
                // With the word removed, the line holds only filler and partner and must fail.
                EXPECT_FALSE(w.test(line + w.partner)) << line;
            }
        }
    }
}

TEST(UsageParserClaude, ReadsAnAssistantMessageWithUsage) {
    const auto record = UsageParser::claude(kClaudeLine);
    ASSERT_TRUE(record);
    // The key joins message id and request id with a colon, and messageIdLength records where the
    // message id ends: 6 for msg_01. The model keeps its full name. Usage is input 4, output 321,
    // cache read 23456 and cache write 1234, in a different order from the line's members.
    ClaudeRecord expected{
        kClaudeTime, "claude-sonnet-4-5-20250929", {4, 321, 23456, 1234}, "msg_01:req_07", true};
    expected.messageIdLength = 6;
    EXPECT_EQ(*record, expected);
    // Member order is free.
    const std::string reordered =
        R"({"timestamp":"2025-01-15T10:42:10.123Z","type":"assistant","requestId":"req_07","message":{"usage":)"
        R"({"output_tokens":321,"cache_read_input_tokens":23456,"cache_creation_input_tokens":1234,"input_tokens":4},)"
        R"("model":"claude-sonnet-4-5-20250929","id":"msg_01"}})";
    // The reordered line also drops every member the record does not take and still gives an equal
    // record.
    EXPECT_EQ(UsageParser::claude(reordered), record);
}

// Cache writes split by lifetime: the one-hour part is kept apart for its price, never more than
// the writes themselves. A side conversation's line says so.
TEST(UsageParserClaude, OneHourCacheWritesAndSideConversations) {
    // Each split is inserted just after the cache write count, so every other figure stays the
    // same.
    const std::string writes = R"("cache_creation_input_tokens":1234,)";
    const struct {
        const char* what;
        std::string split;
        std::int64_t hour;
    } cases[] = {
        {"no split", "", 0},
        {"all for an hour",
         R"("cache_creation":{"ephemeral_5m_input_tokens":0,"ephemeral_1h_input_tokens":1234},)", 1234},
        {"some for an hour",
         R"("cache_creation":{"ephemeral_5m_input_tokens":1000,"ephemeral_1h_input_tokens":234},)", 234},
        {"more than written", R"("cache_creation":{"ephemeral_1h_input_tokens":5000},)", 1234},
        {"five minutes only", R"("cache_creation":{"ephemeral_5m_input_tokens":1234},)", 0},
        {"not an object", R"("cache_creation":1234,)", 0},
        {"not an integer", R"("cache_creation":{"ephemeral_1h_input_tokens":"1234"},)", 0},
    };
    // hourCacheWrite is the one-hour count capped at the cache writes, so 5000 becomes 1234. A
    // missing one-hour count, a non-object cache_creation or a count written as text give 0.
    // TokenUsage never changes, so the one-hour part stays inside cache write rather than adding
    // to it.
    for (const auto& c : cases) {
        const auto record = UsageParser::claude(replaced(kClaudeLine, writes, writes + c.split));
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->hourCacheWrite, c.hour) << c.what;
        EXPECT_EQ(record->usage, (TokenUsage{4, 321, 23456, 1234})) << c.what;
    }

    // Only the JSON literal true marks a side conversation; the string "true" does not. In every
    // case the key's prefix up to messageIdLength is the message id.
    const struct {
        const char* what;
        std::string value;
        bool sidechain;
    } sides[] = {{"main", "false", false}, {"side", "true", true}, {"text", R"("true")", false}};
    for (const auto& c : sides) {
        const auto record = UsageParser::claude(
            replaced(kClaudeLine, R"("isSidechain":false)", R"("isSidechain":)" + c.value));
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->sidechain, c.sidechain) << c.what;
        EXPECT_EQ(record->dedupeKey.substr(0, record->messageIdLength), "msg_01") << c.what;
    }
}

// A missing or non-text model becomes "unknown". A count that is fractional, text, negative or
// above INT64_MAX, 1e19 included, reads as 0 for that field alone. 3.21e2 is whole and reads as
// 321, and INT64_MAX itself is kept. A missing or null request id leaves the key as the message id
// and a colon. Escapes are decoded before names and values are compared, a repeated member takes
// its last value, and a trailing carriage return is allowed.
TEST(UsageParserClaude, FiguresAndNamesFromVariedLines) {
    struct Case {
        const char* what;
        std::string line;
        std::string model;
        TokenUsage usage;
        std::string key;
    };
    const Case cases[] = {
        {"no model",
         replaced(kClaudeLine, R"("model":"claude-sonnet-4-5-20250929",)", ""),
         "unknown",
         {4, 321, 23456, 1234},
         "msg_01:req_07"},
        {"model not text",
         replaced(kClaudeLine, R"("claude-sonnet-4-5-20250929")", "7"),
         "unknown",
         {4, 321, 23456, 1234},
         "msg_01:req_07"},
        {"only input tokens",
         replaced(kClaudeLine,
                  R"({"input_tokens":4,"cache_creation_input_tokens":1234,"cache_read_input_tokens":23456,)"
                  R"("output_tokens":321,"service_tier":"standard"})",
                  R"({"input_tokens":4})"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 0, 0},
         "msg_01:req_07"},
        {"fractional count",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":321.5)"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 23456, 1234},
         "msg_01:req_07"},
        {"whole count written as a fraction",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":3.21e2)"),
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:req_07"},
        {"count as text",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":"321")"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 23456, 1234},
         "msg_01:req_07"},
        {"negative count",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":-321)"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 23456, 1234},
         "msg_01:req_07"},
        {"count past 2^63",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":9223372036854775808)"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 23456, 1234},
         "msg_01:req_07"},
        {"largest count",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":9223372036854775807)"),
         "claude-sonnet-4-5-20250929",
         {4, INT64_MAX, 23456, 1234},
         "msg_01:req_07"},
        {"count past 2^64",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":1e19)"),
         "claude-sonnet-4-5-20250929",
         {4, 0, 23456, 1234},
         "msg_01:req_07"},
        {"no request id",
         replaced(kClaudeLine, R"("requestId":"req_07",)", ""),
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:"},
        {"request id not text",
         replaced(kClaudeLine, R"("req_07")", "null"),
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:"},
        {"escaped key and value",
         replaced(kClaudeLine, R"("type":"assistant","uuid")", R"("typ\u0065":"assist\u0061nt","uuid")"),
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:req_07"},
        {"repeated member, last counts",
         replaced(kClaudeLine, R"("requestId":"req_07")", R"("requestId":"req_07","requestId":"req_08")"),
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:req_08"},
        {"carriage return at the end",
         kClaudeLine + "\r",
         "claude-sonnet-4-5-20250929",
         {4, 321, 23456, 1234},
         "msg_01:req_07"},
    };
    for (const Case& c : cases) {
        const auto record = UsageParser::claude(c.line);
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->model, c.model) << c.what;
        EXPECT_EQ(record->usage, c.usage) << c.what;
        EXPECT_EQ(record->dedupeKey, c.key) << c.what;
        // Every case keeps the original time stamp.
        EXPECT_EQ(record->timestamp, kClaudeTime) << c.what;
    }
}

// Only a key of the message's own id and a request id names the same call in every log; some
// gateways give every reply one message id and no request id.
TEST(UsageParserClaude, KeysSharedAcrossLogsNeedBothIds) {
    // sharedAcrossLogs needs both ids as non-empty text. A missing, null or empty request id, or a
    // missing message id, clears it while the line still reads.
    const struct {
        const char* what;
        std::string line;
        bool shared;
    } cases[] = {
        {"both ids", kClaudeLine, true},
        {"no request id", replaced(kClaudeLine, R"("requestId":"req_07",)", ""), false},
        {"request id not text", replaced(kClaudeLine, R"("req_07")", "null"), false},
        {"empty request id", replaced(kClaudeLine, R"("req_07")", R"("")"), false},
        {"no message id", replaced(kClaudeLine, R"("id":"msg_01",)", ""), false},
    };
    for (const auto& c : cases) {
        const auto record = UsageParser::claude(c.line);
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->sharedAcrossLogs, c.shared) << c.what;
    }
}

// The root type must be "assistant"; a message role of assistant does not count. The model may not
// be "<synthetic>". The time stamp must be a string in the strict form with a zone. message must
// be an object with usage as an object inside it, and a usage beside the message is ignored. A
// count beyond the double range rejects the whole line, unlike 1e19, which only zeroes its field;
// a bad escape in the request id rejects it too.
TEST(UsageParserClaude, LinesThatGiveNothing) {
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"user line with usage",
         replaced(kClaudeLine, R"("type":"assistant","uuid")", R"("type":"user","uuid")")},
        {"no root type", replaced(kClaudeLine, R"("type":"assistant",)", R"("role":"assistant",)")},
        {"synthetic model", replaced(kClaudeLine, "claude-sonnet-4-5-20250929", "<synthetic>")},
        {"time stamp without zone", replaced(kClaudeLine, "10:42:10.123Z", "10:42:10.123")},
        {"time stamp as number", replaced(kClaudeLine, R"("2025-01-15T10:42:10.123Z")", "1736937730")},
        {"no time stamp", replaced(kClaudeLine, R"(,"timestamp":"2025-01-15T10:42:10.123Z")", "")},
        {"message not an object", R"({"type":"assistant","message":"usage","usage":{},)"
                                  R"("timestamp":"2025-01-15T10:42:10Z"})"},
        {"usage not an object",
         replaced(kClaudeLine, R"("usage":{"input_tokens":4,)", R"("usage":[4],"x":{)")},
        {"usage only outside the message",
         R"({"type":"assistant","message":{"id":"m"},"usage":{"input_tokens":4},"timestamp":"2025-01-15T10:42:10Z"})"},
        {"marker words only in text",
         R"({"type":"user","message":{"content":"\"usage\" \"assistant\""},"timestamp":"2025-01-15T10:42:10Z"})"},
        {"array root", "[" + kClaudeLine + "]"},
        {"not JSON", R"(usage "usage" "assistant" {)"},
        {"truncated", kClaudeLine.substr(0, kClaudeLine.size() - 1)},
        {"truncated in the middle",
         kClaudeLine.substr(0, kClaudeLine.size() / 2) + R"(", "usage" "assistant")"},
        {"trailing content", kClaudeLine + " {}"},
        {"two objects on one line", kClaudeLine + kClaudeLine},
        {"count too large for a double",
         replaced(kClaudeLine, R"("output_tokens":321)", R"("output_tokens":1e400)")},
        {"bad escape in a read value", replaced(kClaudeLine, R"("req_07")", R"("req\q07")")},
        {"empty", ""},
    };
    // Several broken lines still hold "usage" and "assistant" in quotes, so the parse rejects them
    // rather than the pre-filter. The usage-not-an-object case moves the rest of usage into an "x"
    // object to keep the JSON valid.
    for (const auto& c : cases) {
        EXPECT_FALSE(UsageParser::claude(c.line)) << c.what;
    }
}

TEST(UsageParserClaude, DedupeKeys) {
    // The same line gives the same key both times.
    EXPECT_EQ(UsageParser::claude(kClaudeLine)->dedupeKey, UsageParser::claude(kClaudeLine)->dedupeKey);
    // Without a message id each line gets a key of its own.
    const std::string noId = replaced(kClaudeLine, R"("id":"msg_01",)", "");
    const auto first = UsageParser::claude(noId);
    const auto second = UsageParser::claude(noId);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->dedupeKey, second->dedupeKey);
    // A missing message id is replaced by a random version 4 UUID in upper-case text, followed by
    // the colon and request id. Its version digit is 4 and its variant digit 8, 9, A or B.
    const std::regex uuid("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}:req_07");
    EXPECT_TRUE(std::regex_match(first->dedupeKey, uuid)) << first->dedupeKey;
}

TEST(UsageParserClaude, BytesThatAreNotUtf8AreReplaced) {
    // In content the stray byte changes nothing that is read.
    const auto inContent = UsageParser::claude(replaced(kClaudeLine, "Hi ", "Hi \xFF\xC3"));
    ASSERT_TRUE(inContent);
    EXPECT_EQ(inContent->usage, (TokenUsage{4, 321, 23456, 1234}));
    // In a read value it becomes U+FFFD, one per maximal ill-formed sequence.
    const auto inId = UsageParser::claude(replaced(kClaudeLine, "msg_01", "msg\xE2\x82_01\xF0"));
    ASSERT_TRUE(inId);
    // The cut-off pair E2 82 is one maximal ill-formed sequence and the lone F0 another, so the
    // key gains exactly two replacement characters.
    EXPECT_EQ(inId->dedupeKey, "msg\xEF\xBF\xBD_01\xEF\xBF\xBD:req_07");
}

TEST(UsageParserClaude, DeepAndHugeLinesStillRead) {
    // Content nested 100,000 arrays deep must still parse when balanced, and the same nesting left
    // open must fail as malformed.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    EXPECT_TRUE(UsageParser::claude(replaced(kClaudeLine, R"("Hi \"there\"\n")", R"("x","deep":)" + deep)));
    const std::string unbalanced = std::string(100'000, '[');
    EXPECT_FALSE(
        UsageParser::claude(replaced(kClaudeLine, R"("Hi \"there\"\n")", R"("x","deep":)" + unbalanced)));

    // 64 MiB of text inside the content still reads, and the usage around it comes out whole.
    std::string text(64 << 20, 'a');
    const auto huge = UsageParser::claude(replaced(kClaudeLine, R"(Hi \"there\"\n)", text));
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->usage.output, 321);
    // The next ordinary line is unaffected.
    EXPECT_TRUE(UsageParser::claude(kClaudeLine));
}

TEST(UsageParserCodex, ReadsTotalsAndLimitWindows) {
    // The primary's resets_in_seconds of 3600 becomes the line's time plus one hour, and the
    // secondary's resets_at is an absolute epoch time. Output stays at 50, with the 20 reasoning
    // tokens not added.
    EXPECT_EQ(UsageParser::codex(kCodexLine), kCodexRecord);
}

TEST(UsageParserCodex, TheLastTurnsUsageIsReadLikeTheTotal) {
    // last_token_usage follows the total's rules: input loses both the cached and the cache-write
    // counts, 300 minus 200 minus 4 giving 96, and never drops below 0. Counts that are negative
    // or text read as 0 but still give a usage. A missing, null or non-object last_token_usage
    // gives none, and the total stays the same in every case.
    const std::string last = R"("last_token_usage":{"input_tokens":1})";
    const struct {
        const char* what;
        std::string replacement;
        std::optional<TokenUsage> expected;
    } cases[] = {
        {"input less cached",
         R"("last_token_usage":{"input_tokens":300,"cached_input_tokens":200,"output_tokens":9,)"
         R"("cache_write_input_tokens":4})",
         TokenUsage{96, 9, 200, 4}},
        {"more cached than input", R"("last_token_usage":{"input_tokens":1,"cached_input_tokens":5})",
         TokenUsage{0, 0, 5, 0}},
        {"counts that are not integers", R"("last_token_usage":{"input_tokens":-3,"output_tokens":"7"})",
         TokenUsage{}},
        {"missing", R"("other":{})", std::nullopt},
        {"null", R"("last_token_usage":null)", std::nullopt},
        {"not an object", R"("last_token_usage":[1])", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto record = UsageParser::codex(replaced(kCodexLine, last, c.replacement));
        ASSERT_TRUE(record) << c.what;
        EXPECT_EQ(record->last, c.expected) << c.what;
        EXPECT_EQ(record->total, (TokenUsage{400, 50, 600, 0})) << c.what;
    }
}

// The lines of a rollout that tell whose its totals are, each read in one pass.
TEST(UsageParserCodex, EventsThatTellWhoseATotalIs) {
    const TimePoint at = kCodexTime;
    // meta and event wrap a payload in a session_meta or event_msg line stamped at kCodexTime.
    const auto meta = [](const std::string& payload) {
        return R"({"timestamp":"2025-01-15T10:42:10Z","type":"session_meta","payload":)" + payload + "}";
    };
    const auto event = [](const std::string& payload) {
        return R"({"timestamp":"2025-01-15T10:42:10Z","type":"event_msg","payload":)" + payload + "}";
    };
    using Kind = CodexEvent::Kind;
    // made builds the expected event with every optional part absent unless given, and with the
    // line's time.
    const auto made = [&](Kind kind, std::optional<std::string> thread = std::nullopt, bool forked = false,
                          bool spawned = false, std::optional<TimePoint> startedAt = std::nullopt,
                          std::optional<CodexRecord> record = std::nullopt) {
        return CodexEvent{kind, at, std::move(thread), forked, spawned, startedAt, std::move(record)};
    };
    const struct {
        const char* what;
        std::string line;
        std::optional<CodexEvent> expected;
        // A rollout's first line, the only one that may name its thread.
        bool first = true;
    } cases[] = {
        {"a main thread", meta(R"({"id":"T","source":"cli"})"), made(Kind::sessionMeta, "T")},
        {"a fork", meta(R"({"id":"C","forked_from_id":"P","source":"cli"})"),
         made(Kind::sessionMeta, "C", true)},
        {"an empty parent", meta(R"({"id":"C","forked_from_id":""})"), made(Kind::sessionMeta, "C")},
        {"a spawned agent",
         meta(R"({"id":"C","source":{"subagent":{"thread_spawn":{"parent_thread_id":"P","depth":1}}}})"),
         made(Kind::sessionMeta, "C", false, true)},
        {"a source of another kind", meta(R"({"id":"C","source":{"exec":{}}})"),
         made(Kind::sessionMeta, "C")},
        {"a thread whose instructions name the line's type",
         meta(R"({"id":"0199-ab","cwd":"/home/dev","instructions":"Say \"session_meta\""})"),
         made(Kind::sessionMeta, "0199-ab")},
        {"an id not text", meta(R"({"id":199,"cwd":"/home/dev"})"), made(Kind::sessionMeta)},
        {"no id", meta(R"({"cwd":"/home/dev"})"), made(Kind::sessionMeta)},
        {"a session payload not an object", R"({"type":"session_meta","payload":"0199-ab"})", std::nullopt},
        {"another root type naming the session type",
         event(R"({"id":"0199-ab","cwd":"/home/dev","instructions":"Say \"session_meta\""})"), std::nullopt},
        {"a session line not JSON", R"("session_meta" {)", std::nullopt},
        {"a thread past the first line", meta(R"({"id":"T","source":"cli"})"), std::nullopt, false},
        {"a thread past the first line naming a turn word", meta(R"({"id":"T","note":"token_count"})"),
         made(Kind::sessionMeta, "T"), false},
        {"a turn", event(R"({"type":"task_started","turn_id":"t1","started_at":1736937600})"),
         made(Kind::taskStarted, std::nullopt, false, false, epoch(1736937600))},
        {"a turn without its start", event(R"({"type":"task_started","turn_id":"t1"})"),
         made(Kind::taskStarted)},
        {"a usage record",
         R"({"timestamp":"2025-01-15T10:42:10Z","type":"token_usage_record","payload":{"thread_id":"C",)"
         R"("response_id":"r1","usage":{"input_tokens":5}}})",
         made(Kind::usageRecord, "C")},
        {"a usage record with its thread at the top",
         R"({"timestamp":"2025-01-15T10:42:10Z","type":"token_usage_record","thread_id":"C","usage":{}})",
         made(Kind::usageRecord, "C")},
        {"a usage record past the first line",
         R"({"timestamp":"2025-01-15T10:42:10Z","type":"token_usage_record","thread_id":"C","usage":{}})",
         made(Kind::usageRecord, "C"), false},
        {"a token count", kCodexLine,
         made(Kind::tokenCount, std::nullopt, false, false, std::nullopt, kCodexRecord)},
        {"another event", event(R"({"type":"agent_message","message":"task_started"})"), std::nullopt},
        {"not JSON", R"("token_count" {)", std::nullopt},
    };
    // A session line names the payload's id as its thread only when the id is text. forked needs a
    // non-empty forked_from_id, and spawned needs a subagent thread_spawn source; other sources
    // set neither. Only the root type decides the kind, so marker words inside instructions or a
    // message change nothing. After the first line a plain session line gives none, yet one
    // holding "token_count" is read in full, thread included. task_started gives started_at as an
    // epoch time. Usage records take thread_id from the payload or the root.
    for (const auto& c : cases) {
        EXPECT_EQ(UsageParser::codexEvent(c.line, c.first), c.expected) << c.what;
    }
    // Limits alone carry no total; a total of zero is still one.
    EXPECT_FALSE(UsageParser::codex(event(R"({"type":"token_count","info":null})"))->hasTotal);
    // An info object whose total_token_usage is empty still sets hasTotal; both of these lines
    // must read, since their results are dereferenced.
    EXPECT_TRUE(
        UsageParser::codex(event(R"({"type":"token_count","info":{"total_token_usage":{}}})"))->hasTotal);
}

TEST(UsageParserCodex, VariedLines) {
    // noLimits drops the whole rate_limits member, which leaves the line ending in four closing
    // braces.
    const std::string noLimits = replaced(
        kCodexLine,
        R"(,"rate_limits":{"primary":{"used_percent":12.5,"window_minutes":300,"resets_in_seconds":3600},)"
        R"("secondary":{"used_percent":40,"window_minutes":10080,"resets_at":1737500000}})",
        "");
    // Those four braces close last_token_usage, info, payload and line. Replacing them puts
    // rate_limits back into the payload, after info.
    const auto withLimits = [&noLimits](const std::string& limits) {
        return replaced(noLimits, "}}}}", R"(}},"rate_limits":)" + limits + "}}");
    };

    // "info": null still gives a record, with zero totals and its limits.
    const auto nullInfo = UsageParser::codex(replaced(
        kCodexLine,
        R"({"total_token_usage":{"input_tokens":1000,"cached_input_tokens":600,"output_tokens":50,)"
        R"("reasoning_output_tokens":20,"total_tokens":1050},"last_token_usage":{"input_tokens":1}})",
        "null"));
    // With info null the totals are zero and there is no last usage, but both limit windows are
    // still read.
    ASSERT_TRUE(nullInfo);
    EXPECT_EQ(nullInfo->total, TokenUsage{});
    EXPECT_FALSE(nullInfo->last);
    EXPECT_EQ(nullInfo->windows.size(), 2u);

    // Input drops from 1000 to 100 while cached is 150 and cache write 7, so input floors at 0.
    // With no rate_limits there is no used percent and no window.
    const auto moreCachedThanInput =
        UsageParser::codex(replaced(replaced(noLimits, "1000", "100"), R"("cached_input_tokens":600)",
                                    R"("cached_input_tokens":150,"cache_write_input_tokens":7)"));
    ASSERT_TRUE(moreCachedThanInput);
    EXPECT_EQ(moreCachedThanInput->total, (TokenUsage{0, 50, 150, 7}));
    EXPECT_FALSE(moreCachedThanInput->usedPercent);
    EXPECT_TRUE(moreCachedThanInput->windows.empty());

    // Primary of a week and secondary of five hours: windows shortest first, figures of the primary.
    const auto swapped = UsageParser::codex(
        withLimits(R"({"primary":{"used_percent":120,"window_minutes":10080,"resets_in_seconds":60},)"
                   R"("secondary":{"used_percent":5,"window_minutes":300,"resets_in_seconds":30}})"));
    // Windows are ordered by length whatever their names, but usedPercent, windowMinutes and
    // resetsAt come from the primary. Its 120 percent is kept as given, and its reset is the
    // line's time plus 60 seconds.
    ASSERT_TRUE(swapped);
    ASSERT_EQ(swapped->windows.size(), 2u);
    EXPECT_EQ(swapped->windows[0].minutes, 300);
    EXPECT_EQ(swapped->windows[1].minutes, 10080);
    EXPECT_EQ(swapped->usedPercent, 120);
    EXPECT_EQ(swapped->windowMinutes, 10080);
    EXPECT_EQ(swapped->resetsAt, kCodexTime + 60s);

    // A window without a length sorts last; one without a reset time is left out, but the primary's
    // own figures still come from it.
    const auto partial =
        UsageParser::codex(withLimits(R"({"primary":{"used_percent":50,"window_minutes":300},)"
                                      R"("secondary":{"used_percent":5,"resets_at":1737000000.5}})"));
    // Here the primary is the window without a reset, so windows holds only the length-less
    // secondary, whose fractional resets_at is kept to the half second.
    ASSERT_TRUE(partial);
    ASSERT_EQ(partial->windows.size(), 1u);
    EXPECT_EQ(partial->windows[0], (QuotaWindow{std::nullopt, 5.0, epoch(1737000000.5), false}));
    EXPECT_EQ(partial->usedPercent, 50);
    EXPECT_EQ(partial->windowMinutes, 300);
    EXPECT_FALSE(partial->resetsAt);

    const auto unsortedLengths = UsageParser::codex(withLimits(
        R"({"primary":{"resets_in_seconds":10},"secondary":{"window_minutes":60,"resets_in_seconds":10}})"));
    // The primary without a length sorts after the secondary's 60 minutes. Neither window has a
    // used percent, so usedPercent stays empty.
    ASSERT_TRUE(unsortedLengths);
    ASSERT_EQ(unsortedLengths->windows.size(), 2u);
    EXPECT_EQ(unsortedLengths->windows[0].minutes, 60);
    EXPECT_FALSE(unsortedLengths->windows[1].minutes);
    EXPECT_FALSE(unsortedLengths->usedPercent);

    // Reset times beyond a century from the line, or of any size, count as none.
    for (const char* reset : {R"("resets_at":1e300)", R"("resets_at":-1e300)", R"("resets_in_seconds":4e9)",
                              R"("resets_at":"1737000000")", R"("resets_in_seconds":1e308)"}) {
        // 4e9 seconds is about 127 years, past the century, so it is dropped just like the huge
        // absolute times and the string; the window's length is still read.
        const auto far = UsageParser::codex(
            withLimits(std::string(R"({"primary":{"window_minutes":300,)") + reset + "}}"));
        ASSERT_TRUE(far) << reset;
        EXPECT_TRUE(far->windows.empty()) << reset;
        EXPECT_FALSE(far->resetsAt) << reset;
        EXPECT_EQ(far->windowMinutes, 300) << reset;
    }
    // Near the end of what a time point holds, a reset that would leave it is dropped.
    const auto late = UsageParser::codex(replaced(withLimits(R"({"primary":{"resets_in_seconds":3e9}})"),
                                                  "2025-01-15T10:42:10Z", "2261-01-01T00:00:00Z"));
    // 3e9 seconds, about 95 years, is within a century, but from a line this late it runs past the
    // end of TimePoint, so the reset is dropped.
    ASSERT_TRUE(late);
    EXPECT_FALSE(late->resetsAt);
}

TEST(UsageParserCodex, LinesThatGiveNothing) {
    const struct {
        const char* what;
        std::string line;
    } cases[] = {
        {"other payload type",
         replaced(kCodexLine, R"("type":"token_count")", R"("type":"agent_message","m":"token_count")")},
        {"payload type not text",
         replaced(kCodexLine, R"("type":"token_count")", R"("type":1,"m":"token_count")")},
        {"marker only elsewhere",
         R"({"timestamp":"2025-01-15T10:42:10Z","payload":{"text":"\"token_count\""}})"},
        {"payload not an object",
         R"({"timestamp":"2025-01-15T10:42:10Z","payload":"token_count","type":"token_count"})"},
        {"no time stamp", replaced(kCodexLine, R"("timestamp":"2025-01-15T10:42:10Z",)", "")},
        {"bad time stamp", replaced(kCodexLine, "2025-01-15T10:42:10Z", "yesterday")},
        {"truncated", kCodexLine.substr(0, kCodexLine.size() - 2)},
        {"not JSON", R"("token_count")"},
    };
    // The payload type must be the string "token_count". The word elsewhere, a non-object payload,
    // a missing or unreadable time stamp, or malformed JSON each give none. Several of these lines
    // keep "token_count" in quotes, so the pre-filter alone would not reject them.
    for (const auto& c : cases) {
        EXPECT_FALSE(UsageParser::codex(c.line)) << c.what;
    }
}
