/*
 * Checks the agent model and the attention rules. AgentTool and AgentState must map to fixed raw
 * values, titles and JSON, and AgentState must order question, needsYou, working, finished and be
 * hashable. AgentSession equality must cover every field. AgentAttention must derive a state from
 * Claude's status, tools and last message type, or from Codex's last event, and that event's age
 * against given limits. It must also build a one-line summary by stripping markdown marks and
 * cutting by user-perceived characters, name a project from a working directory and sort sessions.
 * Every time is relative to a fixed kNow, so nothing depends on the clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/AgentAttention.h"
#include "core/AgentSession.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// A fixed instant, so each case's update time is an exact offset such as kNow - 7201s.
const TimePoint kNow = TimePoint(std::chrono::seconds(1'750'000'000));

} // namespace

// The raw values and titles are exact strings, and JSON round trips are checked.
TEST(AgentSession, CasesHaveTheirRawValuesTitlesAndOrder) {
    struct ToolRow {
        AgentTool tool;
        const char* raw;
        const char* title;
    };
    for (const ToolRow& row :
         {ToolRow{AgentTool::claude, "claude", "Claude Code"}, ToolRow{AgentTool::codex, "codex", "Codex"}}) {
        EXPECT_EQ(row.tool.rawValue(), row.raw);
        EXPECT_EQ(row.tool.title(), row.title);
        EXPECT_EQ(AgentTool::fromRawValue(row.raw), row.tool);
        EXPECT_EQ(row.tool.toJson(), nlohmann::json(row.raw));
        EXPECT_EQ(AgentTool::fromJson(row.tool.toJson()), row.tool);
    }
    struct StateRow {
        AgentState state;
        const char* raw;
        const char* title;
        bool needsAttention;
    };
    const std::vector<StateRow> states = {
        {AgentState::question, "question", "Question for you", true},
        {AgentState::needsYou, "needsYou", "Needs you", true},
        {AgentState::working, "working", "Working", false},
        {AgentState::finished, "finished", "Finished", false},
    };
    for (std::size_t i = 0; i < states.size(); ++i) {
        const StateRow& row = states[i];
        EXPECT_EQ(row.state.rawValue(), row.raw);
        EXPECT_EQ(row.state.title(), row.title);
        EXPECT_EQ(row.state.needsAttention(), row.needsAttention) << row.raw;
        EXPECT_EQ(AgentState::fromRawValue(row.raw), row.state);
        EXPECT_EQ(AgentState::fromJson(row.state.toJson()), row.state);
        // Each state must compare below the next, giving question < needsYou < working < finished.
        if (i > 0) {
            EXPECT_LT(states[i - 1].state, row.state);
        }
    }
    // The duplicate question collapses, leaving two elements.
    std::unordered_set<AgentState> hashed = {AgentState::question, AgentState::question, AgentState::working};
    EXPECT_EQ(hashed.size(), 2u);
}

// Matching is exact in case and whitespace, and JSON that isn't a string yields nothing.
TEST(AgentSession, OtherTextsAreNoCase) {
    for (const char* raw : {"", "Claude", "claude ", "gemini", "needsyou", "Working", "waiting"}) {
        EXPECT_FALSE(AgentTool::fromRawValue(raw)) << raw;
        EXPECT_FALSE(AgentState::fromRawValue(raw)) << raw;
    }
    EXPECT_FALSE(AgentTool::fromJson(nlohmann::json(1)));
    EXPECT_FALSE(AgentState::fromJson(nlohmann::json::array({"working"})));
}

TEST(AgentSession, EqualOnlyWhenEveryFieldIs) {
    const AgentSession base{"claude:1", AgentTool::claude, "fix", "app", AgentState::working,
                            kNow,       "Reading"};
    EXPECT_EQ(base, base);
    // Each copy differs from base in exactly one field, and resetting summary to nothing also
    // breaks equality.
    std::vector<AgentSession> changed(7, base);
    changed[0].id = "claude:2";
    changed[1].tool = AgentTool::codex;
    changed[2].name = "other";
    changed[3].project = "lib";
    changed[4].state = AgentState::needsYou;
    changed[5].updatedAt = kNow + 1ms;
    changed[6].summary.reset();
    for (const AgentSession& other : changed) {
        EXPECT_NE(base, other);
    }
}

// An exact "busy" status is working at any age. Idle with AskUserQuestion among the tools and an
// assistant last message is a question at any age. Any other idle session is needsYou up to the
// limit inclusive (7200s) and finished past it (7201s). The tool name must match exactly, "Busy"
// is not busy, and a future update counts as recent.
TEST(AgentAttention, ClaudeState) {
    struct Case {
        const char* label;
        std::string status;
        std::vector<std::string> tools;
        std::optional<std::string_view> lastType;
        std::chrono::seconds idle;
        AgentState expected;
    };
    const std::vector<std::string> asks = {"Read", "AskUserQuestion"};
    const std::vector<Case> cases = {
        {"busy even when asking", "busy", asks, "assistant", 0s, AgentState::working},
        {"busy long ago", "busy", {}, std::nullopt, 100'000s, AgentState::working},
        {"asking while idle", "idle", asks, "assistant", 10s, AgentState::question},
        {"asking, however old", "idle", asks, "assistant", 100'000s, AgentState::question},
        {"question answered, recent", "idle", asks, "user", 10s, AgentState::needsYou},
        {"question answered, old", "idle", asks, "user", 7201s, AgentState::finished},
        {"no last type", "idle", asks, std::nullopt, 10s, AgentState::needsYou},
        {"other tools", "idle", {"Bash", "AskUserQuestions"}, "assistant", 10s, AgentState::needsYou},
        {"idle exactly the limit", "idle", {}, "assistant", 7200s, AgentState::needsYou},
        {"idle one second more", "idle", {}, "assistant", 7201s, AgentState::finished},
        {"capital Busy", "Busy", {}, "assistant", 10s, AgentState::needsYou},
        {"updated in the future", "idle", {}, "assistant", -500s, AgentState::needsYou},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentAttention::claudeState(c.status, c.tools, c.lastType, kNow - c.idle, kNow, 7200s),
                  c.expected)
            << c.label;
    }
}

// task_started stays working below the first limit, so 599s is working and 600s finished.
// task_complete is needsYou below 7200s. An absent, other or differently cased event is finished,
// and negative ages count as fresh.
TEST(AgentAttention, CodexState) {
    struct Case {
        std::optional<std::string_view> event;
        std::chrono::seconds age;
        AgentState expected;
    };
    const std::vector<Case> cases = {
        {"task_started", 0s, AgentState::working},      {"task_started", 599s, AgentState::working},
        {"task_started", 600s, AgentState::finished},   {"task_complete", 7199s, AgentState::needsYou},
        {"task_complete", 7200s, AgentState::finished}, {"task_complete", -60s, AgentState::needsYou},
        {std::nullopt, 0s, AgentState::finished},       {"turn_aborted", 0s, AgentState::finished},
        {"Task_started", 0s, AgentState::finished},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentAttention::codexState(c.event, kNow - c.age, kNow, 600s, 7200s), c.expected)
            << c.event.value_or("(none)") << " " << c.age.count();
    }
}

// Spanning the whole time range must not overflow. The oldest update seen at the latest now is
// finished, and an update after now is treated as recent.
TEST(AgentAttention, StatesSurviveTimesFarApart) {
    const TimePoint earliest = TimePoint::min();
    const TimePoint latest = TimePoint::max();
    EXPECT_EQ(AgentAttention::claudeState("idle", {}, std::nullopt, earliest, latest, 7200s),
              AgentState::finished);
    EXPECT_EQ(AgentAttention::claudeState("idle", {}, std::nullopt, latest, earliest, 7200s),
              AgentState::needsYou);
    EXPECT_EQ(AgentAttention::codexState("task_started", earliest, latest, 600s, 7200s),
              AgentState::finished);
    EXPECT_EQ(AgentAttention::codexState("task_complete", latest, earliest, 600s, 7200s),
              AgentState::needsYou);
}

// The summary is the first line with visible text after leading marks, blanks, ** pairs and
// backticks are removed. CR, LF, VT, FF, NEL and the Unicode line and paragraph separators end a
// line, and Unicode spaces are trimmed but a zero-width space is not. Over the limit, the text
// keeps limit - 1 characters, trims them and adds an ellipsis. For example, 88 y's, a space and
// "tail" is 93 characters, so it cuts to 88 y's and a space, trims to 88 y's and adds the
// ellipsis.
TEST(AgentAttention, Summary) {
    const std::string ninety(90, 'x');
    const std::string eightyNine(89, 'y');
    struct Case {
        const char* label;
        std::optional<std::string> text;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"absent", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt},
        {"only blank lines", "  \n\t\n\r\n \u00A0 \n", std::nullopt},
        {"heading", "## Plan", "Plan"},
        {"bold and code in a list", "- **Fixed** the `parser` bug", "Fixed the parser bug"},
        {"quote then bullet", "> • Done", "Done"},
        {"marks in any order with blanks", " *\t# > -  `x`", "x"},
        {"code fence first", "```\nlet a = 1\n```", "let a = 1"},
        {"a fence's language is a line of its own", "```swift\nlet a = 1", "swift"},
        {"fence alone then text", "```\n\n  Second line  ", "Second line"},
        {"bold inside a word", "a**b", "ab"},
        {"three asterisks", "a***b", "a*b"},
        {"marks only lines skipped", "---\n***\n> \nReal", "Real"},
        {"later marks stay", "Use a-b # c > d", "Use a-b # c > d"},
        {"carriage return", "\r\rFirst\rSecond", "First"},
        {"crlf", "\r\nFirst\r\nSecond", "First"},
        {"vertical tab and form feed", "\v\fFirst\fSecond", "First"},
        {"next line", "\u0085First\u0085Second", "First"},
        {"line and paragraph separators", "\u2028\u2029First\u2028Second", "First"},
        {"unicode spaces trimmed", "\u3000\u2003 Word\u00A0\u202F", "Word"},
        {"zero-width space is not a blank", "\u200BWord", "\u200BWord"},
        {"exactly the limit", ninety, ninety},
        {"one over the limit", ninety + "z", std::string(89, 'x') + "\u2026"},
        {"cut piece is trimmed", eightyNine.substr(0, 88) + " " + "tail",
         eightyNine.substr(0, 88) + "\u2026"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentAttention::summary(c.text, 90), c.expected) << c.label;
    }
}

// Limits count grapheme clusters. The expected results fit a cap of four code points per allowed
// character. At limit 4, three five-point families (15 points, cap 16) fit. At limit 3 they are
// only three characters but exceed the cap of 12, so two families and the ellipsis remain.
TEST(AgentAttention, SummaryCountsUserPerceivedCharacters) {
    const std::string family =
        "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // one character, five code points
    const std::string accented = "e\u0301";           // one character, two code points
    const std::string flag = "\U0001F1E9\U0001F1EA";  // one character, two code points
    struct Case {
        std::string text;
        std::size_t limit;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {family + family + family, 4, family + family + family},
        {family + family + family + family, 3, family + family + "\u2026"},
        // Five code points a character are more than the four a character may take.
        {family + family + family, 3, family + family + "\u2026"},
        {accented + accented + accented, 3, accented + accented + accented},
        {flag + "ab" + accented, 3, flag + "a\u2026"},
        {"\u65E5\u672C\u8A9E\u306E\u6587", 4, "\u65E5\u672C\u8A9E\u2026"},
        {"ab", 1, "\u2026"},
        {"ab", 0, "\u2026"},
        {"a", 1, "a"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentAttention::summary(c.text, c.limit), c.expected) << c.text << " / " << c.limit;
    }
}

TEST(AgentAttention, SummaryOfHostileTextsStaysShort) {
    std::string marks;
    for (int i = 0; i < 40'000; ++i) {
        marks += "\u0301";
    }
    // One character of 40,001 code points: 359 of them and the ellipsis.
    const auto accented = AgentAttention::summary("a" + marks, 90);
    ASSERT_TRUE(accented);
    // Each U+0301 takes two UTF-8 bytes, so 358 marks are 716 bytes. With the "a", that is 359
    // code points plus the ellipsis, 360 in all, which is four for each of the 90 allowed
    // characters.
    EXPECT_EQ(*accented, "a" + marks.substr(0, 358 * 2) + "\u2026");

    struct Case {
        const char* label;
        std::string text;
        std::string expected;
    };
    // Runs of hundreds of thousands of marks, blanks or newlines, and a megabyte line, must still
    // reduce to the short expected result.
    const std::vector<Case> cases = {
        {"a long run of leading marks", std::string(200'000, '#') + " x", "x"},
        {"marks and blanks mixed", std::string(100'000, '>') + std::string(100'000, ' ') + "- x", "x"},
        {"a long run of bold marks", "a" + std::string(200'000, '*') + "b", "ab"},
        {"a long run of backticks", "a" + std::string(200'000, '`') + "b", "ab"},
        {"a megabyte line", std::string(1 << 20, 'y'), std::string(89, 'y') + "\u2026"},
        {"many empty lines first", std::string(200'000, '\n') + "z", "z"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentAttention::summary(c.text, 90), c.expected) << c.label;
    }
}

// Each invalid byte, including a lone lead byte at the end, becomes U+FFFD while the valid text
// around it is kept.
TEST(AgentAttention, SummaryOfInvalidUtf8KeepsTheRest) {
    EXPECT_EQ(AgentAttention::summary(std::string("ok \xFF\xFE end"), 90), "ok \uFFFD\uFFFD end");
    EXPECT_EQ(AgentAttention::summary(std::string("\xC3"), 90), "\uFFFD");
}

// The last non-empty path component is the name, so trailing slashes are ignored and spaces are
// kept. An empty path or one made only of slashes gives "Home".
TEST(AgentAttention, ProjectName) {
    struct Case {
        const char* cwd;
        const char* expected;
    };
    for (const Case& c : {Case{"/Users/me/code/app", "app"}, Case{"/Users/me/code/app/", "app"},
                          Case{"/srv/app//", "app"}, Case{"/", "Home"}, Case{"//", "Home"}, Case{"", "Home"},
                          Case{"app", "app"}, Case{"/home/me/my project", "my project"}}) {
        EXPECT_EQ(AgentAttention::projectName(c.cwd), c.expected) << c.cwd;
    }
}

// Sessions are ordered by state, then newest first. tie-a and tie-b have equal state and time and
// keep their input order, and an empty input gives an empty result.
TEST(AgentAttention, SortedByStateThenNewestKeepingTies) {
    auto session = [](std::string id, AgentState state, std::chrono::seconds age) {
        AgentSession s;
        s.id = std::move(id);
        s.state = state;
        s.updatedAt = kNow - age;
        return s;
    };
    const std::vector<AgentSession> given = {
        session("finished-recent", AgentState::finished, 1s),
        session("working-old", AgentState::working, 3600s),
        session("needs-old", AgentState::needsYou, 600s),
        session("tie-a", AgentState::working, 60s),
        session("needs-new", AgentState::needsYou, 5s),
        session("tie-b", AgentState::working, 60s),
        session("question", AgentState::question, 9000s),
    };
    std::vector<std::string> order;
    for (const AgentSession& s : AgentAttention::sorted(given)) {
        order.push_back(s.id);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"question", "needs-new", "needs-old", "tie-a", "tie-b",
                                               "working-old", "finished-recent"}));
    EXPECT_TRUE(AgentAttention::sorted({}).empty());
}
