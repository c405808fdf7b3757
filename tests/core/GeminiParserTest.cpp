/*
 * Drives UsageParser's gemini readers over hand-built chat files and checks the records they give:
 * id, time, model and a TokenUsage of four counts. The helper message builds one message object,
 * and kFirst and kSecond, with their expected records, serve most tests. Files come as one
 * document with a messages array, as bare arrays, as one object per line, and as chats written a
 * record a line with metadata, $set updates and $rewindTo lines. The last test holds gemini and
 * geminiStreaming to the same result over awkward inputs, while geminiChat and geminiLines also
 * give the chat's sessionId.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/UsageParser.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;
using namespace std::chrono_literals;

namespace {

// Members come in the order id, timestamp, type, content, tokens, then extra, which is pasted in
// unchanged and so must begin with a comma; an empty id leaves the id member out, and tokens is
// raw JSON, so tests can pass strings, arrays or bad numbers.
std::string message(const std::string& id, const std::string& time, const std::string& tokens,
                    const std::string& extra = "") {
    std::string text = "{";
    if (!id.empty()) {
        text += R"("id":")" + id + R"(",)";
    }
    text +=
        R"("timestamp":")" + time + R"(","type":"gemini","content":"ok","tokens":)" + tokens + extra + "}";
    return text;
}

const std::string kFirst =
    message("m1", "2025-01-15T10:00:00.000Z",
            R"({"input":100,"output":20,"cached":30,"thoughts":5,"tool":0,"total":155})",
            R"(,"model":"gemini-2.5-pro")");
const std::string kSecond = message("m2", "2025-01-15T10:05:00Z", R"({"input":7,"output":3})");

// From kFirst's counts, the first field is input less cached, 100 - 30 = 70, and the second is
// output plus thoughts, 20 + 5 = 25; cached stays 30, and the given total of 155 is not used.
const GeminiRecord kFirstRecord{"m1", utcTime(2025, 1, 15, 10), "gemini-2.5-pro", {70, 25, 30, 0}};
// kSecond has no model member, and its record's model then reads "gemini"; its time stamp has no
// fraction, unlike kFirst's.
const GeminiRecord kSecondRecord{"m2", utcTime(2025, 1, 15, 10, 5), "gemini", {7, 3, 0, 0}};

} // namespace

TEST(UsageParserGemini, ReadsMessagesOfAWholeFile) {
    const std::string file = R"({"sessionId":"s","startTime":"2025-01-15T09:59:00Z","messages":[)" + kFirst +
                             "," + R"({"id":"u1","type":"user","content":"hi"},)" + kSecond + "]}";
    EXPECT_EQ(UsageParser::gemini(file), (std::vector<GeminiRecord>{kFirstRecord, kSecondRecord}));

    // Pretty-printed, or one object per line: the same records.
    const std::string pretty = "{\n  \"messages\": [\n    " + kFirst + ",\n    " + kSecond + "\n  ]\n}\n";
    EXPECT_EQ(UsageParser::gemini(pretty), (std::vector<GeminiRecord>{kFirstRecord, kSecondRecord}));
    // A blank line, a user message with no tokens and a CRLF line end are passed over without
    // losing either record.
    const std::string lines = kFirst + "\n\n" + R"({"type":"user"})" + "\r\n" + kSecond + "\n";
    EXPECT_EQ(UsageParser::gemini(lines), (std::vector<GeminiRecord>{kFirstRecord, kSecondRecord}));
}

TEST(UsageParserGemini, MessagesWithoutIdGetOneMadeFromTimeAndCounts) {
    const auto records = UsageParser::gemini(
        "[" +
        message("", "2025-01-15T10:42:10Z", R"({"input":1400,"cached":400,"output":100,"thoughts":23})") +
        "," + message("", "2025-01-15T10:42:10.125Z", R"({"input":5})") + "," +
        message("", "1969-12-31T23:59:59.5Z", R"({"output":1})") + "]");
    ASSERT_EQ(records.size(), 3u);
    // The id made is the time stamp's epoch seconds with its fraction, a dash, and the sum of all
    // counts: 1400 + 400 + 100 + 23 = 1523; a time with no fraction still writes ".0".
    EXPECT_EQ(records[0].id, "1736937730.0-1523");
    EXPECT_EQ(records[1].id, "1736937730.125-5");
    // Half a second before the epoch gives "-0.5", and the lone output count gives 1.
    EXPECT_EQ(records[2].id, "-0.5-1");
}

TEST(UsageParserGemini, ARepeatedIdKeepsItsPlaceWithTheLaterFigures) {
    const std::string again = message("m1", "2025-01-15T10:10:00Z", R"({"input":1,"output":1})");
    const auto records = UsageParser::gemini("[" + kFirst + "," + kSecond + "," + again + "]");
    ASSERT_EQ(records.size(), 2u);
    // The repeated m1 keeps the first slot but takes the later time and counts; with no model
    // member its model falls back to "gemini" instead of keeping kFirst's.
    EXPECT_EQ(records[0], (GeminiRecord{"m1", utcTime(2025, 1, 15, 10, 10), "gemini", {1, 1, 0, 0}}));
    EXPECT_EQ(records[1], kSecondRecord);
    // Across lines of a JSON-lines file as well.
    EXPECT_EQ(UsageParser::gemini(kFirst + "\n" + kSecond + "\n" + again), records);
}

// A row with a string and a fractional count gives nothing even beside an integer cached count,
// while one integer count such as 2.0 is enough; a timestamp must be text that reads as a time,
// and a later repeated member replaces an earlier one. Nothing under a tokens value is searched,
// whether object or array, but other objects are searched even when they fail as messages, and a
// message is listed before the messages it holds.
TEST(UsageParserGemini, WhatCountsAsAMessage) {
    const struct {
        const char* what;
        std::string file;
        std::vector<std::string> ids;
    } cases[] = {
        {"counts must be integers",
         "[" + message("a", "2025-01-15T10:00:00Z", R"({"input":"5","output":1.5,"cached":3})") + "]",
         {}},
        {"one integer count is enough",
         "[" + message("a", "2025-01-15T10:00:00Z", R"({"output":2.0})") + "]",
         {"a"}},
        {"a negative count is still an integer",
         "[" + message("a", "2025-01-15T10:00:00Z", R"({"input":-5})") + "]",
         {"a"}},
        {"a count past 2^63 is not",
         "[" + message("a", "2025-01-15T10:00:00Z", R"({"input":9223372036854775808})") + "]",
         {}},
        {"tokens must be an object", "[" + message("a", "2025-01-15T10:00:00Z", R"([1,2])") + "]", {}},
        {"time stamp must read", "[" + message("a", "2025-01-15 10:00:00", R"({"input":1})") + "]", {}},
        {"a later non-text member replaces a text one",
         "[" + message("a", "2025-01-15T10:00:00Z", R"({"input":1})", R"(,"timestamp":7)") + "]",
         {}},
        {"no message's members are searched in tokens",
         R"([{"tokens":{"input":1,"nested":)" + message("hidden", "2025-01-15T10:00:00Z", R"({"input":1})") +
             R"(,"list":[)" + message("hidden2", "2025-01-15T10:00:00Z", R"({"input":1})") + "]}}]",
         {}},
        {"a tokens array is not searched either",
         R"({"tokens":[)" + message("hidden", "2025-01-15T10:00:00Z", R"({"input":1})") + "]}",
         {}},
        {"an object that is no message is still searched",
         R"({"tokens":{"input":"x"},"timestamp":"2025-01-15T10:00:00Z","child":{"deeper":[)" +
             message("found", "2025-01-15T10:00:00Z", R"({"input":1})") + "]}}",
         {"found"}},
        {"a message's own members are searched, after it",
         message("outer", "2025-01-15T10:00:00Z", R"({"input":1})",
                 R"(,"replies":[)" + message("inner", "2025-01-15T10:00:00Z", R"({"input":1})") + "]"),
         {"outer", "inner"}},
    };
    // Only ids are compared, so each row tests which objects count and in what order, not their
    // figures.
    for (const auto& c : cases) {
        std::vector<std::string> ids;
        for (const GeminiRecord& record : UsageParser::gemini(c.file)) {
            ids.push_back(record.id);
        }
        EXPECT_EQ(ids, c.ids) << c.what;
    }
}

TEST(UsageParserGemini, CountsAreSplitAsTheToolMeansThem) {
    const auto records = UsageParser::gemini(
        "[" + message("a", "2025-01-15T10:00:00Z", R"({"input":10,"cached":30,"output":5,"thoughts":7})") +
        "," + message("b", "2025-01-15T10:00:00Z", R"({"input":-10,"output":-5,"thoughts":3})") + "]");
    ASSERT_EQ(records.size(), 2u);
    // Row a: input less cached is 10 - 30, which comes out 0 rather than negative, and output plus
    // thoughts is 5 + 7 = 12.
    EXPECT_EQ(records[0].usage, (TokenUsage{0, 12, 30, 0}));
    // Row b: the negative input and output each count as 0, so only the 3 thoughts are left.
    EXPECT_EQ(records[1].usage, (TokenUsage{0, 3, 0, 0}));
}

TEST(UsageParserGemini, UnreadableInputGivesNothingOrSkipsThePiece) {
    // An empty or blank file, a bare number or string, an unclosed object or array, a word, and a
    // whole array followed by other text each give no records; the unclosed array gives nothing
    // even though the kFirst inside it is complete.
    for (const std::string& file :
         {std::string(), std::string("\n\n"), std::string("42"), std::string("\"text\""), std::string("{"),
          std::string("[") + kFirst, std::string("nonsense"), "[" + kFirst + "] trailing"}) {
        EXPECT_TRUE(UsageParser::gemini(file).empty()) << file;
    }
    // One broken line of a JSON-lines file does not spoil the others.
    const std::string lines = kFirst + "\n" + kSecond.substr(0, 20) + "\n" + "{\"x\":\"\xFF\"}\n" + kSecond;
    // The second line is kSecond cut after 20 bytes and the third holds the byte 0xFF in a string;
    // each bad line is dropped on its own.
    EXPECT_EQ(UsageParser::gemini(lines), (std::vector<GeminiRecord>{kFirstRecord, kSecondRecord}));
}

TEST(UsageParserGemini, DeeplyNestedFilesStillCount) {
    // Nesting alternates array and object 200000 levels deep, far past the 512 levels
    // parseJsonDocument accepts, and the one message at the bottom must still be found.
    const std::size_t depth = 200'000;
    std::string file;
    for (std::size_t i = 0; i < depth; ++i) {
        file += i % 2 ? R"({"a":)" : "[";
    }
    file += kFirst;
    // Closers run from the innermost level out, and i % 2 picks the one that matches the opener
    // written at that level.
    for (std::size_t i = depth; i-- > 0;) {
        file += i % 2 ? "}" : "]";
    }
    EXPECT_EQ(UsageParser::gemini(file), (std::vector<GeminiRecord>{kFirstRecord}));
}

// Since spring 2026 Gemini CLI writes a chat a record a line: the chat's metadata first, then
// messages, metadata updates and rewinds. A rewound turn was billed and still counts.
TEST(UsageParserGemini, ChatsWrittenALineARecord) {
    const std::string metadata =
        R"({"sessionId":"6a1b","projectHash":"0a1b2c","startTime":"2025-01-15T09:59:00Z",)"
        R"("lastUpdated":"2025-01-15T10:05:00Z","kind":"main"})";
    const std::string user = R"({"id":"u1","timestamp":"2025-01-15T09:59:30Z","type":"user","content":"hi"})";
    // The update carries a whole message inside $set, which must not become a record, as the check
    // of the update alone confirms.
    const std::string update = R"({"$set":{"lastUpdated":"2025-01-15T10:05:00Z","summary":)" + kSecond + "}}";
    const std::string rewind = R"({"$rewindTo":"u1"})";
    // m1 written again after the rewind, with input 200 and output 40, gives 200 - 30 = 170 and 40
    // + 5 = 45.
    const std::string rewrite =
        message("m1", "2025-01-15T10:00:00.000Z", R"({"input":200,"output":40,"cached":30,"thoughts":5})");

    const GeminiChat chat = UsageParser::geminiChat(metadata + "\n" + user + "\n" + kFirst + "\n" + update +
                                                    "\n" + rewind + "\n" + kSecond + "\n" + rewrite + "\n");
    EXPECT_EQ(chat.sessionId, "6a1b");
    // Read only line by line, as a .jsonl chat is, it gives the same.
    EXPECT_EQ(UsageParser::geminiLines(metadata + "\n" + user + "\n" + kFirst + "\n" + update + "\n" +
                                       rewind + "\n" + kSecond + "\n" + rewrite + "\n"),
              chat);
    // The rewound turn still counts: m1 keeps its first place and takes the figures of its last
    // line.
    const GeminiRecord rewritten{"m1", utcTime(2025, 1, 15, 10), "gemini", {170, 45, 30, 0}};
    EXPECT_EQ(chat.records, (std::vector<GeminiRecord>{rewritten, kSecondRecord}));

    // The example of a main chat and a subagent's: two calls in all.
    const std::string turn =
        message("g1", "2025-01-15T10:00:00Z", R"({"input":100,"output":40,"cached":0,"thoughts":0})");
    // The metadata, user and update lines add nothing, so the chat holds only the one call g1.
    EXPECT_EQ(UsageParser::gemini(metadata + "\n" + user + "\n" + update + "\n" + turn + "\n"),
              (std::vector<GeminiRecord>{{"g1", utcTime(2025, 1, 15, 10), "gemini", {100, 40, 0, 0}}}));
    const std::string subagent =
        R"({"sessionId":"0la501","kind":"subagent"})"
        "\n" +
        message("s1", "2025-01-15T10:01:00Z", R"({"input":50,"output":20,"cached":10,"thoughts":5})") + "\n" +
        message("s1", "2025-01-15T10:01:00Z", R"({"input":60,"output":25,"cached":10,"thoughts":5})");
    // The two s1 lines give 40, 25 and then 50, 30; only the later figures are kept, not their
    // sum.
    EXPECT_EQ(UsageParser::gemini(subagent),
              (std::vector<GeminiRecord>{{"s1", utcTime(2025, 1, 15, 10, 1), "gemini", {50, 30, 10, 0}}}));

    // An update alone, and a whole document's session.
    EXPECT_TRUE(UsageParser::gemini(update).empty());
    EXPECT_EQ(UsageParser::geminiChat(R"({"sessionId":"s","messages":[)" + kFirst + "]}").sessionId, "s");
    // A sessionId that is not a string gives no session.
    EXPECT_EQ(UsageParser::geminiChat(R"({"sessionId":7,"messages":[]})").sessionId, std::nullopt);
    // A byte order mark before the first line hides neither it nor its session.
    const GeminiChat marked = UsageParser::geminiChat("\xEF\xBB\xBF" + metadata + "\n" + kFirst);
    EXPECT_EQ(marked.sessionId, "6a1b");
    EXPECT_EQ(marked.records, (std::vector<GeminiRecord>{kFirstRecord}));
    // The mark is skipped before a whole document's opening bracket as well.
    EXPECT_EQ(UsageParser::gemini("\xEF\xBB\xBF[" + kFirst + "]"), (std::vector<GeminiRecord>{kFirstRecord}));
}

// Compares the two readers only to each other, so each file here pins their agreement, not a
// particular result; bad lines, repeated members, numbers at the integer edges, escapes, depth
// near the fast path's limit and chat lines are among them.
TEST(UsageParserGemini, TheFastPathReadsWhatTheStreamingReaderReads) {
    // Varies only the input count, so the integer rules can be tried on an otherwise valid
    // message.
    const auto withCount = [](const std::string& id, const std::string& count) {
        return message(id, "2025-01-15T10:00:00Z", R"({"input":)" + count + R"(,"output":1})");
    };
    // The same alternating nesting as above, sized to land on either side of the fast path's depth
    // limit.
    const auto nested = [](std::size_t depth, const std::string& inside) {
        std::string file;
        for (std::size_t i = 0; i < depth; ++i) {
            file += i % 2 ? R"({"a":)" : "[";
        }
        file += inside;
        for (std::size_t i = depth; i-- > 0;) {
            file += i % 2 ? "}" : "]";
        }
        return file;
    };
    const std::string bom = "\xEF\xBB\xBF";
    const std::vector<std::string> files = {
        // Nesting and order.
        R"({"messages":[)" + kFirst + R"(,{"x":{"y":[)" + kSecond + R"(]}}],"other":)" +
            message("m3", "2025-01-15T11:00:00Z", R"({"input":3})",
                    R"(,"replies":[)" + message("m4", "2025-01-15T11:00:00Z", R"({"output":4})") + "]") +
            "}",
        "{\r\n  \"messages\": [\r\n    " + kFirst + ",\r\n    " + kSecond + "\r\n  ]\r\n}\r\n",
        R"({"id":)" + kFirst + R"(,"timestamp":[)" + kSecond + R"(],"model":{"inner":)" +
            withCount("m5", "5") + "}}",
        // One document per line, with bad lines among good ones.
        kFirst + "\n\n" + kSecond + "\r\n" + withCount("m3", "3") + "\n",
        kFirst + "\n" + kSecond.substr(0, 30) + "\n42\n\"text\"\n{\"x\":\"\xFF\"}\n" + withCount("m3", "3"),
        kFirst + " " + kSecond + "\n" + withCount("m3", "3"),
        "42\n" + kFirst,
        bom + kFirst + "\n" + bom + kSecond,
        bom + "[" + kFirst + "]",
        kFirst + std::string(1, '\0') + "junk\n" + kSecond,
        "[" + kFirst + "]\f",
        "[" + withCount("m1", "1") + "," + withCount("m1", "2") + "]\n" + withCount("m1", "3"),
        // Repeated members: the last one counts.
        R"([{"id":"a","id":"b","timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1}}])",
        R"([{"id":"a","id":7,"timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1}}])",
        R"([{"id":"a","timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1},"tokens":5}])",
        R"([{"id":"a","timestamp":"2025-01-15T10:00:00Z","tokens":[1],"tokens":{"output":2}}])",
        R"([{"id":"a","timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1},"tokens":{"cached":2}}])",
        R"([{"id":"a","timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1,"input":"x","output":2,"output":3}}])",
        R"([{"id":"a","timestamp":"2025-01-15T10:00:00Z","timestamp":null,"tokens":{"input":1}}])",
        R"([{"id":"a","model":"x","timestamp":"2025-01-15T10:00:00Z","model":)" + withCount("in", "1") +
            R"(,"tokens":{"input":1}}])",
        // Numbers at and past the integer rule's edges.
        "[" + withCount("a", "9223372036854775807") + "," + withCount("b", "9223372036854775808") + "," +
            withCount("c", "18446744073709551615") + "," + withCount("d", "-9223372036854775808") + "]",
        "[" + withCount("a", "18446744073709551616") + "," + withCount("b", "-9223372036854775809") + "]",
        "[" + withCount("a", "100000000000000000000000000000") + "]",
        R"([{"timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1e-400,"output":-0,"cached":5.0,"thoughts":1E2}}])",
        R"([{"timestamp":"2025-01-15T10:00:00Z","tokens":{"input":2.5,"output":123456789012345678901234567890e-10}}])",
        "[" + withCount("a", "1e400") + "]\n" + kFirst,
        "[" + kFirst + R"(,{"big":-1e309})" + "]",
        // Strings and escapes.
        R"([{"id":"\u00e9\ud83d\ude00","timestamp":"2025-01-15T10:00:00Z","tokens":{"\u0069nput":1}}])",
        R"([{"id":"\udc00","timestamp":"2025-01-15T10:00:00Z","tokens":{"input":1}}])" + std::string("\n") +
            kSecond,
        R"([{"id":"a\u0000b","timestamp":"2025-01-15T10:00:00Z","tokens":{"inp\u0000ut":1,"output":2}}])",
        "[{\"id\":\"caf\xC3\xA9\",\"timestamp\":\"2025-01-15T10:00:00Z\",\"tokens\":{\"input\":1}}]",
        "[{\"id\":\"\xC0\xAF\",\"timestamp\":\"2025-01-15T10:00:00Z\",\"tokens\":{\"input\":1}}]\n" + kSecond,
        "[{\"id\":\"a\tb\",\"timestamp\":\"2025-01-15T10:00:00Z\",\"tokens\":{\"input\":1}}]\n" + kSecond,
        // Parts that are not searched, and messages without an id.
        R"([{"tokens":{"input":1,"nested":)" + kFirst + R"(,"list":[)" + kSecond + "]}}]",
        R"({"tokens":[)" + kFirst + "]," + R"("tokens":{"x":)" + kSecond + "}}",
        "[" + message("", "2025-01-15T10:42:10.125Z", R"({"input":1400,"cached":400,"output":100})") + "," +
            message("", "1969-12-31T23:59:59.5Z", R"({"output":1})") + "]",
        // Nesting around and past the fast path's depth limit.
        nested(1023, kFirst),
        nested(1024, kFirst),
        nested(1025, kFirst),
        nested(3000, kFirst) + "\n" + kSecond,
        "[" + nested(3000, kFirst) + "," + kSecond + "]",
        // Lines that change the chat instead of adding to it.
        R"({"sessionId":"s","kind":"main"})"
        "\n" +
            kFirst + "\n" + R"({"$set":{"messages":[)" + kSecond + "]}}\n" + R"({"$rewindTo":"m1","x":)" +
            kSecond + "}",
        R"({"$set":)" + kFirst + "}",
        // Nothing to read.
        "",
        "\n\n",
        "nonsense",
        "[" + kFirst,
    };
    for (const std::string& file : files) {
        // Only the first 300 bytes are printed, since some files run thousands of levels deep.
        EXPECT_EQ(UsageParser::gemini(file), UsageParser::geminiStreaming(file)) << file.substr(0, 300);
    }
}
