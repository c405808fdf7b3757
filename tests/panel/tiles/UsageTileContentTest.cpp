/*
 * Tests how the usage tile's content is built from a usage snapshot, and the number helpers it
 * relies on. Small helpers at the top make quota windows, per-tool usage and snapshots, all
 * relative to one fixed kNow, so that reset times turn into stable texts such as "2h 29m". tile()
 * passes a snapshot, an empty quota list, the three tracking flags and the scanning flag to
 * UsageTileContent::build. claudeRow() reads back the only row of a tile that tracks Claude alone.
 * The tests cover window choice, row texts and colours, status rows, which rows appear, the
 * accessible name, the help text, DisplayNumbers, and the token cell width.
 */
#include <gtest/gtest.h>

#include <limits>

#include "panel/controls/DisplayNumbers.h"
#include "panel/tiles/UsageTileContent.h"

using namespace orlavo;
using namespace std::chrono_literals;
using Status = UsageRowContent::Status;

namespace {

// Every helper and build call uses this same instant, so each offset below is an exact distance
// from now.
const TimePoint kNow = TimePoint(1'715'680'800s);

// resetsIn is counted from kNow, so 0s or a negative value gives a window that has already reset.
// The default 300-minute length is what the help text shows as "5h".
QuotaWindow window(std::optional<double> used, std::chrono::seconds resetsIn, std::int64_t minutes = 300,
                   bool estimated = false) {
    return QuotaWindow{minutes, used, kNow + resetsIn, estimated};
}

// The tool is marked available, and only the first token count of the day is set. The default
// 5,800,000 tokens and 11.2 cost are what later tests expect to see as "5.8M" and "$11".
ProviderUsage tool(std::vector<QuotaWindow> windows, std::int64_t todayTokens = 5'800'000,
                   double todayCost = 11.2) {
    ProviderUsage usage;
    usage.available = true;
    usage.today = DailyUsage{{todayTokens, 0, 0, 0}, todayCost, 40};
    usage.windows = std::move(windows);
    return usage;
}

// scannedAt is set to kNow, so rows built from this snapshot count as scanned. Codex defaults to
// an available tool with no windows, and Gemini to a default-constructed ProviderUsage.
UsageSnapshot scanned(ProviderUsage claude, ProviderUsage codex = tool({}), ProviderUsage gemini = {}) {
    UsageSnapshot snapshot;
    snapshot.claude = std::move(claude);
    snapshot.codex = std::move(codex);
    snapshot.gemini = std::move(gemini);
    snapshot.scannedAt = kNow;
    return snapshot;
}

UsageTileContent tile(const UsageSnapshot& usage, bool claude = true, bool codex = true, bool gemini = true,
                      bool scanning = false) {
    // No quotas are passed here. The list is a function-local static, so it lives for the whole
    // test run.
    static const std::vector<Quota> none;
    return UsageTileContent::build({usage, none, claude, codex, gemini, scanning, kNow});
}

UsageRowContent claudeRow(std::vector<QuotaWindow> windows) {
    // Only Claude is tracked, so exactly one row is expected.
    const UsageTileContent content = tile(scanned(tool(std::move(windows))), true, false, false);
    EXPECT_EQ(content.rows.size(), 1U);
    // EXPECT_EQ does not stop the test, so an empty result is guarded here rather than calling
    // front() on it.
    return content.rows.empty() ? UsageRowContent{} : content.rows.front();
}

} // namespace

// The Gemini flag decides first: claude=true with gemini=true still gives the diamond badge.
TEST(ToolBadgeContent, EachToolHasItsSymbolAndSquare) {
    const struct {
        bool claude;
        bool gemini;
        const char* symbol;
        double glyphSize;
        QColor square;
    } cases[] = {
        {false, true, "diamond.fill", 8, QColor::fromRgbF(0.29f, 0.47f, 0.93f)},
        {true, true, "diamond.fill", 8, QColor::fromRgbF(0.29f, 0.47f, 0.93f)},
        {true, false, "sparkle", 9, QColor::fromRgbF(0.85f, 0.47f, 0.34f)},
        {false, false, "chevron.left.forwardslash.chevron.right", 7, QColor::fromRgbF(0.06f, 0.64f, 0.50f)},
    };
    for (const auto& c : cases) {
        const ToolBadgeContent badge = toolBadge(c.claude, c.gemini);
        EXPECT_EQ(badge.symbol, c.symbol);
        EXPECT_EQ(badge.glyphSize, c.glyphSize) << c.symbol;
        EXPECT_EQ(badge.square, c.square) << c.symbol;
    }
    // toolBadge(true) equals toolBadge(true, false), so the Gemini flag defaults to false.
    EXPECT_EQ(toolBadge(true), toolBadge(true, false));
}

// A window counts only if its reset is after kNow, so resets at 0s and -1s drop out. The highest
// used percent wins, and a tie keeps the earlier window. Any window with a percent beats those
// without one; with no percents at all, the first live window is chosen.
TEST(UsageTileContent, TightestIsTheMostUsedLiveWindow) {
    const struct {
        const char* name;
        std::vector<QuotaWindow> windows;
        std::optional<std::size_t> expected;
    } cases[] = {
        {"no windows", {}, std::nullopt},
        {"resets at now are gone", {window(50, 0s), window(std::nullopt, -1s)}, std::nullopt},
        {"40 and 70 used", {window(40, 60s), window(70, 120s, 10080)}, 1},
        {"a tie keeps the earlier", {window(70, 60s, 10080), window(70, 120s)}, 0},
        {"an expired fuller window", {window(99, 0s), window(30, 60s)}, 1},
        {"a percent beats none", {window(std::nullopt, 60s, 300, true), window(10, 120s, 10080)}, 1},
        {"without percents the first live",
         {window(std::nullopt, -5s), window(std::nullopt, 60s, 300, true), window(std::nullopt, 90s, 600)},
         1},
    };
    for (const auto& c : cases) {
        const std::optional<QuotaWindow> found = UsageTileContent::tightest(tool(c.windows), kNow);
        if (c.expected) {
            EXPECT_EQ(found, c.windows[*c.expected]) << c.name;
        } else {
            EXPECT_EQ(found, std::nullopt) << c.name;
        }
    }
}

// The left percent is 100 minus used, rounded half away from zero: 79.6 used leaves 20.4, shown as
// "20% left", and 97.5 leaves 2.5, shown as "3%". The tint is blue above 20 left, orange from 20
// down to just above 5, and red at 5 or less. The fill is the left share clamped to [0, 1], so -4
// used reads "104% left" yet fills 1.
TEST(UsageTileContent, ShareLeftTintAndTexts) {
    const struct {
        const char* name;
        double used;
        const char* leftText;
        ColorRole tint;
        ColorRole leftColor;
        double fill;
    } cases[] = {
        {"20.4 left rounds down, stays blue", 79.6, "20% left", ColorRole::blue, ColorRole::secondary, 0.204},
        {"20.5 left rounds up, stays blue", 79.5, "21% left", ColorRole::blue, ColorRole::secondary, 0.205},
        {"exactly 20 left is orange", 80, "20% left", ColorRole::orange, ColorRole::orange, 0.20},
        {"5.4 left is orange", 94.6, "5% left", ColorRole::orange, ColorRole::orange, 0.054},
        {"exactly 5 left is red", 95, "5% left", ColorRole::red, ColorRole::red, 0.05},
        {"2.5 left rounds away from zero", 97.5, "3% left", ColorRole::red, ColorRole::red, 0.025},
        {"over 100 used reads 0", 112, "0% left", ColorRole::red, ColorRole::red, 0},
        {"negative used has no cap", -4, "104% left", ColorRole::blue, ColorRole::secondary, 1},
        {"nothing used", 0, "100% left", ColorRole::blue, ColorRole::secondary, 1},
    };
    for (const auto& c : cases) {
        // 8940s is 149 minutes, which shows as " · 2h 29m" in every case.
        const UsageRowContent row = claudeRow({window(c.used, 8940s)});
        EXPECT_EQ(row.status, Status::bar) << c.name;
        EXPECT_EQ(row.leftText, c.leftText) << c.name;
        EXPECT_EQ(row.tint, c.tint) << c.name;
        EXPECT_EQ(row.leftColor, c.leftColor) << c.name;
        EXPECT_NEAR(row.fillFraction, c.fill, 1e-12) << c.name;
        EXPECT_EQ(row.resetRun, " · 2h 29m") << c.name;
        EXPECT_TRUE(row.showCells) << c.name;
    }
}

TEST(UsageTileContent, StatusBeforeScansWithoutLogsAndWithoutPercents) {
    UsageSnapshot waiting = scanned(tool({window(40, 60s)}));
    // Dropping scannedAt makes the snapshot look as if no scan has finished yet.
    waiting.scannedAt.reset();
    ProviderUsage missing = tool({window(40, 60s)});
    // An unavailable tool stands for a log folder that was not found.
    missing.available = false;

    const struct {
        const char* name;
        UsageSnapshot usage;
        Status status;
        const char* statusText;
        ColorRole statusColor;
        bool cells;
    } cases[] = {
        {"before the first scan", waiting, Status::waiting, "…", ColorRole::tertiary, false},
        {"no log folder", scanned(missing), Status::noLogs, "No logs found", ColorRole::tertiary, false},
        {"estimated window without a percent", scanned(tool({window(std::nullopt, 8940s, 300, true)})),
         Status::reset, "resets ~2h 29m", ColorRole::secondary, true},
        {"no live window", scanned(tool({window(40, -60s)})), Status::reset, "", ColorRole::secondary, true},
    };
    for (const auto& c : cases) {
        const UsageTileContent content = tile(c.usage, true, false, false);
        ASSERT_EQ(content.rows.size(), 1U) << c.name;
        const UsageRowContent& row = content.rows.front();
        EXPECT_EQ(row.name, "Claude Code") << c.name;
        EXPECT_EQ(row.status, c.status) << c.name;
        EXPECT_EQ(row.statusText, c.statusText) << c.name;
        EXPECT_EQ(row.statusColor, c.statusColor) << c.name;
        EXPECT_EQ(row.showCells, c.cells) << c.name;
        EXPECT_TRUE(row.leftText.empty()) << c.name;
        if (c.cells) {
            // 5,800,000 tokens read "5.8M"; the cost of 11.2 shows in whole dollars, "$11".
            EXPECT_EQ(row.tokens, "5.8M") << c.name;
            EXPECT_EQ(row.cost, "$11") << c.name;
        }
    }
}

// The reading text appears only while a scan runs and the snapshot has no scannedAt yet.
TEST(UsageTileContent, ReadingTextOnlyWhileTheFirstScanRuns) {
    UsageSnapshot none;
    EXPECT_EQ(tile(none, true, true, true, true).readingText, "Reading local logs…");
    EXPECT_EQ(tile(none, true, true, true, false).readingText, "");
    EXPECT_EQ(tile(scanned(tool({})), true, true, true, true).readingText, "");
}

TEST(UsageTileContent, RowsFollowTrackingAndGeminiNeedsLogs) {
    ProviderUsage gemini = tool({}, 65'000, 0);
    const UsageSnapshot withGemini = scanned(tool({}), tool({}, 1'200'000, 0), gemini);
    // scanned() takes its arguments by value, so withGemini already holds the available copy
    // before this line changes the local.
    gemini.available = false;
    const UsageSnapshot withoutGemini = scanned(tool({}), tool({}, 1'200'000, 0), gemini);

    const struct {
        const char* name;
        // These are references to the two snapshots above, which outlive the loop.
        const UsageSnapshot& usage;
        bool claude, codex, gemini;
        std::vector<std::string> rows;
        // Three rows give a height of 118, while one or two rows both give 96.
        double height;
    } cases[] = {
        {"all three", withGemini, true, true, true, {"Claude Code", "ChatGPT Codex", "Gemini CLI"}, 118},
        {"gemini without logs", withoutGemini, true, true, true, {"Claude Code", "ChatGPT Codex"}, 96},
        {"gemini untracked", withGemini, true, true, false, {"Claude Code", "ChatGPT Codex"}, 96},
        {"only codex", withGemini, false, true, false, {"ChatGPT Codex"}, 96},
    };
    for (const auto& c : cases) {
        const UsageTileContent content = tile(c.usage, c.claude, c.codex, c.gemini);
        std::vector<std::string> names;
        for (const UsageRowContent& row : content.rows) {
            names.push_back(row.name);
        }
        EXPECT_EQ(names, c.rows) << c.name;
        EXPECT_EQ(content.height, c.height) << c.name;
    }

    const UsageTileContent all = tile(withGemini);
    EXPECT_EQ(all.rows[0].badge, toolBadge(true));
    EXPECT_EQ(all.rows[1].badge, toolBadge(false));
    EXPECT_EQ(all.rows[2].badge, toolBadge(false, true));
    // Only Claude Code has a cost.
    EXPECT_EQ(all.rows[0].cost, "$11");
    EXPECT_EQ(all.rows[1].cost, "");
    EXPECT_EQ(all.rows[2].cost, "");
    // 65,000 tokens are shortened to "65k".
    EXPECT_EQ(all.rows[2].tokens, "65k");
    EXPECT_EQ(all.title, "AI usage today");
    EXPECT_EQ(all.symbol, "chart.bar.xaxis");
    EXPECT_EQ(all.tint, ColorRole::blueDeep);
}

// The tracking flags do not change this text. Claude and Codex are always named and Gemini never
// is, and Claude's 4.5 cost keeps its cents here ("about $4.50"), unlike the row's whole dollars.
TEST(UsageTileContent, AccessibleNameAlwaysNamesClaudeCodeAndCodex) {
    const UsageSnapshot usage =
        scanned(tool({}, 5'800'000, 4.5), tool({}, 1'200'000, 0), tool({}, 65'000, 0));
    const std::string expected =
        "AI usage today. Claude Code 5.8M tokens, about $4.50. ChatGPT Codex 1.2M tokens.";
    EXPECT_EQ(tile(usage).accessibleName, expected);
    EXPECT_EQ(tile(usage, false, false, false).accessibleName, expected);
    EXPECT_EQ(tile(usage, false, false, true).accessibleName, expected);
}

TEST(UsageTileContent, HelpHasTheWeekAndEveryLimit) {
    const UsageSnapshot usage = AppModel::sampleUsage(kNow);
    // In the expected text, entries with true read as Claude limits and entries with false as
    // Codex limits. The estimated window adds "about", 198,000s shows as "2d 7h", 2880s as "48m",
    // and 10080 minutes as "Week".
    const std::vector<Quota> quotas = {
        {true, window(std::nullopt, 8940s, 300, true)},
        {true, window(46, 198'000s, 10080)},
        {false, window(86, 2880s)},
    };
    EXPECT_EQ(UsageTileContent::usageHelp(usage, quotas, true, kNow),
              "Read from local transcripts; nothing is uploaded.\n"
              "Claude this week: 31.0M tokens · $58 est.\n"
              "Codex this week: 9.4M tokens\n"
              "Gemini this week: 410k tokens\n"
              "Claude 5h limit resets in about 2h 29m\n"
              "Claude Week limit resets in 2d 7h\n"
              "Codex 5h limit resets in 48m");
    // Gemini's line needs it tracked and its logs; the others are always there.
    EXPECT_EQ(UsageTileContent::usageHelp(usage, {}, false, kNow),
              "Read from local transcripts; nothing is uploaded.\n"
              "Claude this week: 31.0M tokens · $58 est.\n"
              "Codex this week: 9.4M tokens");
    // A Gemini with no logs gives the same help as an untracked Gemini.
    UsageSnapshot noGemini = usage;
    noGemini.gemini.available = false;
    EXPECT_EQ(UsageTileContent::usageHelp(noGemini, {}, true, kNow),
              UsageTileContent::usageHelp(usage, {}, false, kNow));
}

// whole() rounds half away from zero and clamps to ±1e15, infinities included, and NaN gives 0.
// fillFraction() divides by 100 and clamps to [0, 1], so 104 gives 1 and NaN gives 0.
TEST(DisplayNumbers, WholeNumbersAndFills) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        std::int64_t whole;
        double fraction;
    } cases[] = {
        {2.5, 3, 0.025},
        {-2.5, -3, 0},
        {20.4, 20, 0.204},
        {0.49, 0, 0.0049},
        {104, 104, 1},
        {1e300, 1'000'000'000'000'000, 1},
        {-1e300, -1'000'000'000'000'000, 0},
        {inf, 1'000'000'000'000'000, 1},
        {-inf, -1'000'000'000'000'000, 0},
        {nan, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DisplayNumbers::whole(c.value), c.whole) << c.value;
        EXPECT_DOUBLE_EQ(DisplayNumbers::fillFraction(c.value), c.fraction) << c.value;
    }
    // The fill is at least the minimum and never leaves its track.
    EXPECT_EQ(DisplayNumbers::fillWidth(0, 200, 3), 3);
    // The fill width is the fraction times the track, here 0.5 × 200 = 100.
    EXPECT_EQ(DisplayNumbers::fillWidth(0.5, 200, 3), 100);
    // 1.04 × 200 = 208, which is capped at the 200-wide track.
    EXPECT_EQ(DisplayNumbers::fillWidth(1.04, 200, 3), 200);
    // When the track is narrower than the minimum, the track wins: 2, not 3.
    EXPECT_EQ(DisplayNumbers::fillWidth(0.5, 2, 3), 2);
    EXPECT_EQ(DisplayNumbers::fillWidth(nan, 200, 3), 3);
}

TEST(UsageTileContent, TokenCellsTakeTheWidestTextShown) {
    // The test rows carry only a token text and whether their cells are shown.
    const auto rows = [](std::vector<std::pair<std::string, bool>> cells) {
        std::vector<UsageRowContent> list;
        for (auto& [tokens, shown] : cells) {
            UsageRowContent row;
            row.tokens = tokens;
            row.showCells = shown;
            list.push_back(row);
        }
        return list;
    };
    // Seven points a character stands in for the font.
    const auto measure = [](const std::string& text) { return 7.0 * static_cast<double>(text.size()); };
    struct Case {
        const char* name;
        std::vector<UsageRowContent> rows;
        double width;
    } cases[] = {
        {"short figures keep the 40 asked for", rows({{"5.8M", true}, {"65k", true}}), 40},
        {"the widest shown figure", rows({{"150.0M", true}, {"530.5M", true}, {"8k", true}}), 42},
        {"a row without cells doesn't count", rows({{"1234.5M", false}, {"5.8M", true}}), 40},
        {"rounded up to whole points", rows({{"99.99M", true}, {"1234.5M", true}}), 49},
        {"no rows", rows({}), 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UsageTileContent::tokenCellWidth(c.rows, measure), c.width) << c.name;
    }
    // A measure of 40.2 is rounded up to 41, not down to 40.
    EXPECT_EQ(
        UsageTileContent::tokenCellWidth(rows({{"150.0M", true}}), [](const std::string&) { return 40.2; }),
        41);
}
