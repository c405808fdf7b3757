/*
 * Tests how AgentsTileContent turns agent sessions into a panel tile: the title, tint, height and
 * tooltip, and which rows it keeps. They also test how each row is shown for each state, how texts
 * that come from the tools are cleaned, isolated and shortened, and how `share` splits a row's
 * width among the name, project and summary. Each test checks pure outputs of static builders. No
 * widget or shared state is involved, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include "panel/tiles/AgentsTileContent.h"

using namespace orlavo;

namespace {

// How a builder shows a text from outside: in a first-strong isolate.
std::string isolated(const std::string& text) {
    return "\u2068" + text + "\u2069";
}

// Builds a session with a zero start time. Only the id, state, tool, summary, name and project
// vary between cases.
AgentSession session(std::string id, AgentState state, AgentTool tool = AgentTool::claude,
                     std::optional<std::string> summary = std::nullopt,
                     std::string name = "Checkout redesign", std::string project = "shop-app") {
    return AgentSession{std::move(id), tool,        std::move(name),   std::move(project),
                        state,         TimePoint{}, std::move(summary)};
}

} // namespace

TEST(AgentsTileContent, TitleTintRowsHeightAndTooltip) {
    // The sessions are taken in order as a prefix of these five, so a case's `sessions` count
    // picks the first n.
    const std::vector<AgentSession> five = {
        session("a", AgentState::needsYou), session("b", AgentState::working),
        session("c", AgentState::finished), session("d", AgentState::question),
        session("e", AgentState::finished),
    };
    const std::string general =
        "Live Claude Code and Codex sessions on this computer, read from their local session files.";
    // The attention count is passed to `build` apart from the sessions and is not counted from
    // their states. That is why four sessions still read "2 waiting". At most three rows are kept.
    // Height grows by 24 per row from 43, so three rows give 43 + 72 = 115. Only sessions beyond
    // the third appear in the tooltip: five give "2 more" and four give "1 more".
    const struct {
        const char* name;
        std::size_t sessions;
        int attention;
        const char* title;
        ColorRole tint;
        std::vector<std::string> rows;
        double height;
        std::string tooltip;
    } cases[] = {
        {"five, two waiting",
         5,
         2,
         "Agents · 2 waiting",
         ColorRole::amber,
         {"a", "b", "c"},
         115,
         "2 more sessions are running."},
        {"four",
         4,
         2,
         "Agents · 2 waiting",
         ColorRole::amber,
         {"a", "b", "c"},
         115,
         "1 more sessions are running."},
        {"exactly three", 3, 1, "Agents · 1 waiting", ColorRole::amber, {"a", "b", "c"}, 115, general},
        {"one, nobody waiting", 1, 0, "Agents", ColorRole::blueDeep, {"a"}, 67, general},
        {"none", 0, 0, "Agents", ColorRole::blueDeep, {}, 43, general},
    };
    for (const auto& c : cases) {
        const std::vector<AgentSession> sessions(five.begin(),
                                                 five.begin() + static_cast<std::ptrdiff_t>(c.sessions));
        const AgentsTileContent tile = AgentsTileContent::build(sessions, c.attention);
        EXPECT_EQ(tile.title, c.title) << c.name;
        EXPECT_EQ(tile.tint, c.tint) << c.name;
        std::vector<std::string> ids;
        for (const AgentRowContent& row : tile.rows) {
            ids.push_back(row.id);
        }
        EXPECT_EQ(ids, c.rows) << c.name;
        EXPECT_EQ(tile.height, c.height) << c.name;
        EXPECT_EQ(tile.tooltip, c.tooltip) << c.name;
        EXPECT_EQ(tile.symbol, "bell.badge");
    }
}

TEST(AgentsTileContent, RowByState) {
    // A working row has no attention dot and hides its summary. Both waiting states get an amber
    // dot.
    const struct {
        AgentState state;
        bool attentionDot;
        ColorRole color;
        const char* label;
        bool summaryShown;
    } cases[] = {
        {AgentState::question, true, ColorRole::amber, "Question for you", true},
        {AgentState::needsYou, true, ColorRole::amber, "Needs you", true},
        {AgentState::working, false, ColorRole::blue, "Working", false},
        {AgentState::finished, false, ColorRole::secondary, "Finished", true},
    };
    for (const auto& c : cases) {
        const AgentRowContent row =
            AgentsTileContent::row(session("s", c.state, AgentTool::codex, "Tests pass. Ready for review."));
        EXPECT_EQ(row.attentionDot, c.attentionDot) << c.label;
        EXPECT_EQ(row.stateColor, c.color) << c.label;
        EXPECT_EQ(row.stateLabel, c.label);
        EXPECT_EQ(row.summary.has_value(), c.summaryShown) << c.label;
        // The spoken label keeps the summary whatever is shown.
        EXPECT_EQ(row.accessibleName, "Codex session " + isolated("Checkout redesign") + ", " + c.label +
                                          ". " + isolated("Tests pass. Ready for review."));
        // Codex gets toolBadge(false) and Claude gets toolBadge(true), as the next test shows.
        EXPECT_EQ(row.badge, toolBadge(false));
    }
}

TEST(AgentsTileContent, ProjectOnlyWhenItDiffersAndNoSummaryNoTail) {
    // The project is dropped only when it equals the name exactly. "api" and "API" differ, so that
    // pair keeps both. With no summary, the spoken label still ends in ". ".
    const AgentRowContent same = AgentsTileContent::row(
        session("s", AgentState::finished, AgentTool::claude, std::nullopt, "api", "api"));
    EXPECT_EQ(same.project, std::nullopt);
    EXPECT_EQ(same.summary, std::nullopt);
    EXPECT_EQ(same.accessibleName, "Claude Code session " + isolated("api") + ", Finished. ");
    EXPECT_EQ(same.badge, toolBadge(true));

    const AgentRowContent differs = AgentsTileContent::row(
        session("s", AgentState::finished, AgentTool::claude, std::nullopt, "api", "API"));
    EXPECT_EQ(differs.project, isolated("API"));
    EXPECT_EQ(differs.name, isolated("api"));
}

TEST(AgentsTileContent, TextsFromTheToolsAreIsolatedAndCapped) {
    // Each U+0301 combining mark is two bytes in UTF-8, which is why the expected texts below cut
    // `marks` at 2 × the count of marks kept.
    std::string marks;
    for (int i = 0; i < 40'000; ++i) {
        marks += "\u0301";
    }
    // Override and embedding controls are stripped, and so are isolates inside the summary, before
    // the builder adds its own isolate. A name or project over 120 characters becomes 119 plus an
    // ellipsis, and a summary over 90 becomes 89 plus one. For the run of marks, the name keeps
    // its base letter and 478 marks, and the summary keeps 358.
    const struct {
        const char* label;
        std::string name;
        std::string project;
        std::string summary;
        std::string shownName;
        std::string shownProject;
        std::string shownSummary;
    } cases[] = {
        {"overrides removed", "\u202Egnp.exe", "\u202Dapp\u202C", "Done \u2067\u05D0\u2069 ok",
         isolated("gnp.exe"), isolated("app"), isolated("Done \u05D0 ok")},
        {"right-to-left names keep their direction inside", "\u05E9\u05DC\u05D5\u05DD", "app", "ok",
         isolated("\u05E9\u05DC\u05D5\u05DD"), isolated("app"), isolated("ok")},
        {"a megabyte name", std::string(1 << 20, 'n'), std::string(121, 'p'), std::string(91, 's'),
         isolated(std::string(119, 'n') + "\u2026"), isolated(std::string(119, 'p') + "\u2026"),
         isolated(std::string(89, 's') + "\u2026")},
        {"one character with 40,000 marks", "a" + marks, "app", "b" + marks,
         isolated("a" + marks.substr(0, 2 * 478) + "\u2026"), isolated("app"),
         isolated("b" + marks.substr(0, 2 * 358) + "\u2026")},
    };
    for (const auto& c : cases) {
        const AgentRowContent row = AgentsTileContent::row(
            session("s", AgentState::needsYou, AgentTool::claude, c.summary, c.name, c.project));
        EXPECT_EQ(row.name, c.shownName) << c.label;
        EXPECT_EQ(row.project, c.shownProject) << c.label;
        EXPECT_EQ(row.summary, c.shownSummary) << c.label;
        EXPECT_EQ(row.accessibleName, "Claude Code session " + c.shownName + ", Needs you. " + c.shownSummary)
            << c.label;
    }
}

// A row of 372 with a state label of 60: the dot, badge, gaps and spacer leave 235 for three texts.
TEST(AgentsTileContent, TextsShareTheRowNarrowestFirst) {
    using W = AgentRowWidths;
    const std::optional<double> none;
    // Narrowest first: in the first case the project's 40 fits a third of 235, so it gets it
    // whole. The other 195 is split evenly, 97.5 each for name and summary. With no project, name
    // and summary share 243, as in the case where they get 121.5 each. A name alone gets 251. The
    // summary is capped at 170 even when room remains, and a width of 80 leaves nothing for any
    // text.
    struct Case {
        const char* name;
        double width;
        double nameWidth;
        std::optional<double> project;
        std::optional<double> summary;
        AgentRowWidths expected;
    } cases[] = {
        {"a long name leaves the others their share", 372, 400, 40, 150, W{97.5, 40, 97.5}},
        {"all fit", 372, 100, 40, 60, W{100, 40, 60}},
        {"a name alone takes what the row has", 372, 400, none, none, W{251, 0, 0}},
        {"the summary stops at 170", 372, 30, none, 300, W{30, 0, 170}},
        {"a long summary and a long name split it", 372, 300, none, 300, W{121.5, 0, 121.5}},
        {"no room at all", 80, 100, 40, 60, W{0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AgentsTileContent::share(c.width, 60, c.nameWidth, c.project, c.summary), c.expected)
            << c.name;
    }
}
