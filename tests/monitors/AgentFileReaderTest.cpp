/*
 * Checks AgentFileReader, which turns JSON lines from agent logs into AgentLogRecord values.
 * record accepts a line only if the whole line is one well-formed object in valid UTF-8, and keeps
 * just the type, assistant content items and payload members of the expected kind. tail reads a
 * window of the last bytes of a file and drops the window's first line. head returns the first
 * line only when its line feed falls within a byte limit. threadTitles pairs ids with titles from
 * an index text. Each table-driven test sends every case through one reader, so each case also
 * runs after the earlier ones, rejected lines included.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "monitors/AgentFileReader.h"
#include "support/TemporaryFolder.h"

using namespace orlavo;

namespace {

// Reduces records to their type text so a case can compare plain string lists. A record without a
// type shows as "-", which no expected list holds, so any untyped record fails the case.
std::vector<std::string> typesOf(const std::vector<AgentLogRecord>& records) {
    std::vector<std::string> types;
    for (const AgentLogRecord& record : records) {
        types.push_back(record.type.value_or("-"));
    }
    return types;
}

// Builds one minimal object line with its line feed. For type "a" it is {"type":"a"} plus "\n", 13
// bytes, and the tail cases place their cut points from these sizes.
std::string line(const std::string& type) {
    return R"({"type":")" + type + R"("})" + "\n";
}

} // namespace

// A line is accepted only if, apart from surrounding blanks and a trailing carriage return, it is
// exactly one complete JSON object. Errors are caught even inside members the reader does not
// keep, such as unbalanced brackets or invalid UTF-8 in "x". Numbers beyond double range still
// pass.
TEST(AgentFileReader, RecordTakesOnlyWholeObjects) {
    struct Case {
        const char* label;
        std::string line;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"object", R"({"type":"user","other":[1,{"a":null}]})", true},
        {"empty object", "{}", true},
        {"blanks and carriage return around", " \t{\"type\":\"user\"}\r", true},
        {"array", R"([{"type":"user"}])", false},
        {"number", "5", false},
        {"string", R"("type")", false},
        {"empty", "", false},
        {"cut off inside a value", R"({"type":"assistant","message":{"content":[{"type":"te)", false},
        {"cut off between members", R"({"type":"assistant","message":{"content":[)", false},
        {"trailing value", R"({"type":"user"} {"type":"assistant"})", false},
        {"trailing comma", R"({"type":"user",})", false},
        {"missing colon", R"({"type" "user"})", false},
        {"unbalanced inside a skipped member", R"({"type":"user","x":{"a":[1,2]]}})", false},
        {"invalid UTF-8 in a string",
         "{\"type\":\"us\xFF"
         "er\"}",
         false},
        {"invalid UTF-8 in a skipped member", "{\"type\":\"user\",\"x\":\"\xC3\x28\"}", false},
        {"huge numbers", R"({"type":"user","n":1e400,"m":123456789012345678901234567890,"k":-0.0})", true},
        {"bad escape in a read member", R"({"type":"us\qer"})", false},
    };
    // The same reader takes every line in turn, so a rejected line must not change the answer for
    // the lines after it.
    AgentFileReader reader;
    for (const Case& c : cases) {
        EXPECT_EQ(reader.record(c.line).has_value(), c.accepted) << c.label;
    }
}

// Nesting 100,000 levels deep inside a skipped member must not exhaust the stack. For the closed
// form only the absence of a crash is checked, not whether it is accepted. The unclosed form must
// be rejected because the object never ends.
TEST(AgentFileReader, DeepNestingIsHandledWithoutCrashing) {
    AgentFileReader reader;
    const std::string deep =
        R"({"type":"user","x":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
    EXPECT_NO_FATAL_FAILURE((void)reader.record(deep));
    const std::string unclosed = R"({"type":"user","x":)" + std::string(100'000, '{');
    EXPECT_FALSE(reader.record(unclosed));
}

// Member order does not matter: message comes before type here, yet the content is still kept
// because the line is an assistant line. Per item only type, name, decoded text and the first
// question's text survive; ids, other input members and later questions are dropped.
TEST(AgentFileReader, RecordReadsTheNamedMembers) {
    AgentFileReader reader;
    // Keys in the order a sorted writer gives them: "message" before "type".
    const auto assistant = reader.record(
        R"({"message":{"role":"assistant","content":[)"
        R"({"type":"text","text":"Let me ask \"you\"\n"},)"
        R"({"type":"tool_use","id":"t1","name":"AskUserQuestion","input":{"questions":[{"question":"Which?","options":[]},{"question":"Second"}]}},)"
        R"({"type":"tool_use","name":"Bash","input":{"command":"ls"}}]},"type":"assistant","uuid":"u"})");
    ASSERT_TRUE(assistant);
    EXPECT_EQ(assistant->type, "assistant");
    const std::vector<AgentContentItem> expected = {
        {"text", std::nullopt, "Let me ask \"you\"\n", std::nullopt},
        {"tool_use", "AskUserQuestion", std::nullopt, AskedQuestions{"Which?"}},
        {"tool_use", "Bash", std::nullopt, std::nullopt},
    };
    EXPECT_EQ(assistant->content, expected);

    // An event line keeps its payload's type, last_agent_message and cwd; timestamp and any other
    // top-level members are ignored.
    const auto event = reader.record(
        R"({"timestamp":"t","type":"event_msg","payload":{"type":"task_complete","last_agent_message":"Done.","cwd":"/a"}})");
    ASSERT_TRUE(event);
    EXPECT_EQ(event->payload, (AgentLogPayload{"task_complete", "Done.", "/a"}));
}

// A member of the wrong JSON kind is left empty instead of rejecting the line. Keys are compared
// after unescaping, and a repeated key takes its last value. Content is read only on assistant
// lines, and only when message is an object and content an array of objects; one non-object item
// empties the whole list.
TEST(AgentFileReader, MembersOfTheWrongKindAreAbsent) {
    struct Case {
        const char* label;
        std::string line;
        AgentLogRecord expected;
    };
    // Questions come out three ways: an array holding a non-object gives no AskedQuestions at all,
    // while an empty array or a first question that is not text still gives an empty
    // AskedQuestions.
    const std::vector<Case> cases = {
        {"type not text", R"({"type":5,"payload":[1]})", {}},
        {"escaped key",
         R"({"typ\u0065":"assistant","message":{"content":[{"type":"text"}]}})",
         {"assistant", {{"text", std::nullopt, std::nullopt, std::nullopt}}, std::nullopt}},
        {"later duplicate wins", R"({"type":"assistant","type":"user"})", {"user", {}, std::nullopt}},
        {"content of a user line is not read",
         R"({"type":"user","message":{"content":[{"type":"text","text":"hi"}]}})",
         {"user", {}, std::nullopt}},
        {"content with a non-object",
         R"({"type":"assistant","message":{"content":[{"type":"text"},"x"]}})",
         {"assistant", {}, std::nullopt}},
        {"content as text",
         R"({"type":"assistant","message":{"content":"hello"}})",
         {"assistant", {}, std::nullopt}},
        {"message not an object",
         R"({"type":"assistant","message":[{"content":[]}]})",
         {"assistant", {}, std::nullopt}},
        {"input not an object",
         R"({"type":"assistant","message":{"content":[{"name":"AskUserQuestion","input":"q"}]}})",
         {"assistant", {{std::nullopt, "AskUserQuestion", std::nullopt, std::nullopt}}, std::nullopt}},
        {"questions hold a non-object",
         R"({"type":"assistant","message":{"content":[{"input":{"questions":[{"question":"a"},2]}}]}})",
         {"assistant", {{}}, std::nullopt}},
        {"questions empty",
         R"({"type":"assistant","message":{"content":[{"input":{"questions":[]}}]}})",
         {"assistant", {{std::nullopt, std::nullopt, std::nullopt, AskedQuestions{}}}, std::nullopt}},
        {"first question not text",
         R"({"type":"assistant","message":{"content":[{"input":{"questions":[{"question":1},{"question":"b"}]}}]}})",
         {"assistant", {{std::nullopt, std::nullopt, std::nullopt, AskedQuestions{}}}, std::nullopt}},
        {"payload members of other kinds",
         R"({"type":"event_msg","payload":{"type":null,"cwd":{},"last_agent_message":7}})",
         {"event_msg", {}, AgentLogPayload{}}},
    };
    AgentFileReader reader;
    for (const Case& c : cases) {
        const auto record = reader.record(c.line);
        // ASSERT stops at a line rejected outright, because every case here is well-formed JSON
        // and must parse.
        ASSERT_TRUE(record) << c.label;
        EXPECT_EQ(*record, c.expected) << c.label;
    }
}

// When the window covers the whole file, every line is kept. Otherwise the first line of the
// window is always dropped. With 13-byte lines, a 29-byte window starts three bytes into a and
// keeps b and c. A 26-byte window starts exactly at b, yet b is still dropped. A 14-byte window
// starts on b's line feed and loses c as well.
TEST(AgentFileReader, TailReadsTheLastBytesAndDropsTheirFirstLine) {
    orlavo::test::TemporaryFolder folder;
    const auto file = folder / "log.jsonl";
    const std::string lineA = line("a");
    const std::string lineB = line("b");
    const std::string lineC = line("c");
    struct Case {
        const char* label;
        std::string content;
        std::size_t bytes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"shorter than the tail is read whole", lineA + lineB + lineC, 1000, {"a", "b", "c"}},
        {"exactly the tail is read whole",
         lineA + lineB + lineC,
         (lineA + lineB + lineC).size(),
         {"a", "b", "c"}},
        {"a cut first line is dropped", lineA + lineB + lineC, lineB.size() + lineC.size() + 3, {"b", "c"}},
        {"a whole first line is dropped too", lineA + lineB + lineC, lineB.size() + lineC.size(), {"c"}},
        {"a tail starting on a line feed drops the line after it",
         lineA + lineB + lineC,
         lineC.size() + 1,
         {}},
        {"empty lines and bad lines are skipped", lineA + "\n\nnot json\n[1]\n" + lineB, 1000, {"a", "b"}},
        {"a last line without a line feed counts", lineA + R"({"type":"z"})", 1000, {"a", "z"}},
        {"crlf lines", "{\"type\":\"a\"}\r\n{\"type\":\"b\"}\r\n", 1000, {"a", "b"}},
        {"empty file", "", 1000, {}},
    };
    AgentFileReader reader;
    for (const Case& c : cases) {
        // The same path is rewritten for each case, so a case sees only its own content.
        orlavo::test::writeFile(file, c.content);
        EXPECT_EQ(typesOf(reader.tail(file, c.bytes)), c.expected) << c.label;
    }
}

// Only regular files are read. A fifo, a folder or a missing path gives an empty tail and no head
// instead of blocking or failing, while a symlink to a regular file is followed. /dev/zero, a
// character device, returns no records and the call does not hang.
TEST(AgentFileReader, OnlyRegularFilesAreOpened) {
    orlavo::test::TemporaryFolder folder;
    const auto fifo = folder / "fifo.jsonl";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.jsonl");
    orlavo::test::writeFile(folder / "real.jsonl", line("a"));
    std::filesystem::create_symlink(folder / "real.jsonl", folder / "link.jsonl");
    AgentFileReader reader;
    for (const char* name : {"fifo.jsonl", "folder.jsonl", "missing.jsonl"}) {
        EXPECT_TRUE(reader.tail(folder / name, 1000).empty()) << name;
        EXPECT_FALSE(reader.head(folder / name, 1000)) << name;
    }
    EXPECT_EQ(typesOf(reader.tail(folder / "link.jsonl", 1000)), std::vector<std::string>{"a"});
    EXPECT_EQ(typesOf(reader.tail("/dev/zero", 1000)), std::vector<std::string>{});
}

// head needs the first line's line feed within the first limit bytes. With a limit equal to the
// line's length, the line feed is the byte just past it and the result is empty; one more byte
// reaches it. An empty or non-object first line gives nothing, and the second line is never tried.
TEST(AgentFileReader, HeadNeedsALineFeedWithinTheLimit) {
    orlavo::test::TemporaryFolder folder;
    const auto file = folder / "log.jsonl";
    const std::string first = R"({"type":"session_meta","payload":{"cwd":"/work/app"}})";
    // Longer than one read step, so the line feed is found in a later one.
    const std::string longFirst = R"({"type":"session_meta","pad":")" + std::string(200'000, 'x') + R"("})";
    struct Case {
        const char* label;
        std::string content;
        std::size_t limit;
        std::optional<std::string> type;
    };
    const std::vector<Case> cases = {
        {"first line", first + "\n" + line("b"), 1000, "session_meta"},
        {"no line feed", first, 1000, std::nullopt},
        {"line feed beyond the limit", first + "\n", first.size(), std::nullopt},
        {"line feed at the limit's last byte", first + "\n", first.size() + 1, "session_meta"},
        {"long first line", longFirst + "\n", 524'288, "session_meta"},
        {"empty first line", "\n" + first + "\n", 1000, std::nullopt},
        {"first line not an object", "[1]\n" + first + "\n", 1000, std::nullopt},
    };
    AgentFileReader reader;
    for (const Case& c : cases) {
        orlavo::test::writeFile(file, c.content);
        const auto head = reader.head(file, c.limit);
        // A head without a type and no head at all both compare as nullopt here.
        EXPECT_EQ(head ? head->type : std::nullopt, c.type) << c.label;
    }
    orlavo::test::writeFile(file, first + "\n");
    // The head record keeps payload members, so a session_meta cwd can be read from it.
    EXPECT_EQ(reader.head(file, 1000)->payload->cwd, "/work/app");
}

TEST(AgentFileReader, ThreadTitles) {
    AgentFileReader reader;
    // Lines split on line feeds and also on vertical tab, U+2028 and U+0085, as the b, c and
    // second a entries show. Pairs are kept in file order, repeats included. Lines that are not
    // JSON, lack an id or hold a non-text thread_name are skipped.
    const auto titles = reader.threadTitles("{\"id\":\"a\",\"thread_name\":\"One\"}\n"
                                            "not json\r\n"
                                            "{\"id\":\"b\",\"thread_name\":2}\n"
                                            "{\"id\":\"b\"}\v"
                                            "{\"id\":\"c\",\"thread_name\":\"Three\",\"updated_at\":1}\u2028"
                                            "{\"id\":\"a\",\"thread_name\":\"Uno\"}\u0085"
                                            "{\"thread_name\":\"No id\"}\u2029"
                                            "{\"id\":\"d\",\"thread_name\":\"D\u2028split\"}");
    using Titles = std::vector<std::pair<std::string, std::string>>;
    ASSERT_TRUE(titles);
    // A raw separator ends a line even inside a string, as it does for any newline.
    EXPECT_EQ(*titles, (Titles{{"a", "One"}, {"c", "Three"}, {"a", "Uno"}}));
    // Invalid UTF-8 anywhere fails the whole call, while empty text gives an empty list rather
    // than a failure.
    EXPECT_FALSE(reader.threadTitles("{\"id\":\"a\",\"thread_name\":\"\xFF\"}\n"));
    EXPECT_EQ(reader.threadTitles(""), Titles{});
}
