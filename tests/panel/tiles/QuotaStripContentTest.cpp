/*
 * Checks QuotaView's id and tints and the text that QuotaStripContent and LimitAlertStripContent
 * build from a Quota, against one fixed instant, so every reset duration is exact. The quota
 * helper makes a window from a tool flag (true for Claude Code), its length in minutes, the
 * percent used, the time left until reset and whether the figures are estimated. Rows, spoken
 * sentences, the whole strip and the alert each reuse the same window and share wording, which the
 * tables trace case by case.
 */
#include <gtest/gtest.h>

#include "panel/tiles/QuotaStripContent.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// Every reset time is kNow plus an offset, and the builders are passed kNow, so durations never
// depend on the real clock.
const TimePoint kNow = TimePoint(1'715'680'800s);

// The default 8940 s is 2 h 29 min, the "2h 29m" most cases expect.
Quota quota(bool claude, std::optional<std::int64_t> minutes, std::optional<double> used,
            std::chrono::seconds resetsIn = 8940s, bool estimated = false) {
    return Quota{claude, QuotaWindow{minutes, used, kNow + resetsIn, estimated}};
}

} // namespace

// The id is "c-" for Claude Code or "x-" otherwise, then the window minutes; missing minutes give
// 0 and the used share plays no part.
TEST(QuotaView, IdNamesToolAndMinutes) {
    EXPECT_EQ(QuotaView::id(quota(true, 300, 10)), "c-300");
    EXPECT_EQ(QuotaView::id(quota(false, 10080, 10)), "x-10080");
    EXPECT_EQ(QuotaView::id(quota(true, std::nullopt, 10)), "c-0");
    EXPECT_EQ(QuotaView::id(quota(false, std::nullopt, std::nullopt)), "x-0");
}

// leftTint is blue below 80 % used, orange from 80 and red from 95; tint is orange below 95 and
// red from 95. Missing or negative usage counts as low.
TEST(QuotaView, LeftTintAndWarningTint) {
    const struct {
        std::optional<double> used;
        ColorRole leftTint;
        ColorRole tint;
    } cases[] = {
        {std::nullopt, ColorRole::blue, ColorRole::orange},
        {0, ColorRole::blue, ColorRole::orange},
        {-4, ColorRole::blue, ColorRole::orange},
        {79.6, ColorRole::blue, ColorRole::orange},
        {80, ColorRole::orange, ColorRole::orange},
        {94.9, ColorRole::orange, ColorRole::orange},
        {95, ColorRole::red, ColorRole::red},
        {130, ColorRole::red, ColorRole::red},
    };
    for (const auto& c : cases) {
        const Quota q = quota(false, 10080, c.used);
        EXPECT_EQ(QuotaView::leftTint(q), c.leftTint) << c.used.value_or(-1);
        EXPECT_EQ(QuotaView::tint(q), c.tint) << c.used.value_or(-1);
    }
}

// The share is what is left, 100 minus used, shown whole: 79.6 used leaves 20.4, shown "20% left"
// with a 0.204 fill, yet still blueDeep because used is under 80. Usage above 100 shows 0 and
// negative usage 100. An estimated window with no figure shows "estimate", no fill and "~" before
// its reset. Window names: 10080 is "Weekly", 300 "5-hour", 1440 "1d", 90 "90m", none "Limit"; 284
// 400 s reads "3d 7h" and 45 s reads "1m".
TEST(QuotaStripContent, RowNamesShareAndReset) {
    const struct {
        const char* name;
        Quota quota;
        const char* windowName;
        const char* share;
        ColorRole shareColor;
        bool fill;
        double fillFraction;
        ColorRole fillColor;
        const char* reset;
    } cases[] = {
        {"weekly", quota(false, 10080, 82, 284'400s), "Weekly", "18% left", ColorRole::orange, true, 0.18,
         ColorRole::orange, "resets 3d 7h"},
        {"five hours", quota(true, 300, 13), "5-hour", "87% left", ColorRole::blueDeep, true, 0.87,
         ColorRole::blue, "resets 2h 29m"},
        {"20.4 left", quota(true, 300, 79.6), "5-hour", "20% left", ColorRole::blueDeep, true, 0.204,
         ColorRole::blue, "resets 2h 29m"},
        {"exactly 20 left", quota(true, 300, 80), "5-hour", "20% left", ColorRole::orange, true, 0.2,
         ColorRole::orange, "resets 2h 29m"},
        {"exactly 5 left", quota(true, 300, 95), "5-hour", "5% left", ColorRole::red, true, 0.05,
         ColorRole::red, "resets 2h 29m"},
        {"over 100 used", quota(false, 300, 104), "5-hour", "0% left", ColorRole::red, true, 0,
         ColorRole::red, "resets 2h 29m"},
        {"negative used is capped", quota(false, 300, -4), "5-hour", "100% left", ColorRole::blueDeep, true,
         1, ColorRole::blue, "resets 2h 29m"},
        {"estimate", quota(true, 300, std::nullopt, 8940s, true), "5-hour", "estimate", ColorRole::secondary,
         false, 0, ColorRole::blue, "resets ~2h 29m"},
        {"a day", quota(false, 1440, 50, 45s), "1d", "50% left", ColorRole::blueDeep, true, 0.5,
         ColorRole::blue, "resets 1m"},
        {"ninety minutes", quota(false, 90, 50), "90m", "50% left", ColorRole::blueDeep, true, 0.5,
         ColorRole::blue, "resets 2h 29m"},
        {"no minutes", quota(false, std::nullopt, 50), "Limit", "50% left", ColorRole::blueDeep, true, 0.5,
         ColorRole::blue, "resets 2h 29m"},
    };
    for (const auto& c : cases) {
        const QuotaRowContent row = QuotaStripContent::row(c.quota, kNow);
        EXPECT_EQ(row.id, QuotaView::id(c.quota)) << c.name;
        EXPECT_EQ(row.badge, toolBadge(c.quota.claude)) << c.name;
        EXPECT_EQ(row.windowName, c.windowName) << c.name;
        EXPECT_EQ(row.share, c.share) << c.name;
        EXPECT_EQ(row.shareColor, c.shareColor) << c.name;
        EXPECT_EQ(row.showFill, c.fill) << c.name;
        // Fractions are compared with a floating-point tolerance, since 100 − 79.6 is not exactly
        // 20.4 in double.
        EXPECT_DOUBLE_EQ(row.fillFraction, c.fillFraction) << c.name;
        EXPECT_EQ(row.fillColor, c.fillColor) << c.name;
        EXPECT_EQ(row.reset, c.reset) << c.name;
    }
}

// Spoken sentences use "weekly" and "5h" rather than the row's "Weekly" and "5-hour". 198 000 s
// reads "2d 7h" and 2880 s "48m"; 10 s reads "now". An estimate says "about" and gives no percent.
TEST(QuotaStripContent, SpokenSentences) {
    const struct {
        Quota quota;
        const char* spoken;
    } cases[] = {
        {quota(true, 10080, 46, 198'000s), "Claude Code weekly limit resets in 2d 7h, 54 percent left"},
        {quota(false, 300, 41, 2880s), "ChatGPT Codex 5h limit resets in 48m, 59 percent left"},
        {quota(true, 300, std::nullopt, 8940s, true), "Claude Code 5h limit resets in about 2h 29m"},
        {quota(false, 1440, 104, 60s), "ChatGPT Codex 1d limit resets in 1m, 0 percent left"},
        {quota(false, std::nullopt, 79.6, 10s), "ChatGPT Codex Limit limit resets in now, 20 percent left"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(QuotaStripContent::spoken(c.quota, kNow), c.spoken);
    }
}

// Height starts at 67 for one row and grows by 24 per extra row. Rows keep the input order, and
// the accessible name is "Limits. " followed by each row's spoken sentence, joined by ". ".
TEST(QuotaStripContent, HeightFollowsTheCountAndTheLabelJoinsTheRows) {
    const std::vector<Quota> all = {quota(true, 300, 13), quota(true, 10080, 46, 198'000s),
                                    quota(false, 10080, 82, 284'400s)};
    for (std::size_t count : {1U, 2U, 3U}) {
        // Each pass builds from the first count quotas only.
        const std::vector<Quota> some(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count));
        const QuotaStripContent strip = QuotaStripContent::build(some, kNow);
        EXPECT_EQ(strip.rows.size(), count);
        EXPECT_EQ(strip.height, count == 1 ? 67 : count == 2 ? 91 : 115);
    }
    const QuotaStripContent strip = QuotaStripContent::build(all, kNow);
    EXPECT_EQ(strip.rows[2].id, "x-10080");
    EXPECT_EQ(strip.accessibleName,
              "Limits. Claude Code 5h limit resets in 2h 29m, 87 percent left. Claude Code "
              "weekly limit resets in 2d 7h, 54 percent left. ChatGPT Codex weekly limit "
              "resets in 3d 7h, 18 percent left");
    EXPECT_EQ(strip.header, "Limits");
    EXPECT_EQ(strip.symbol, "arrow.clockwise.circle");
    EXPECT_EQ(
        strip.tooltip,
        "How much of each subscription limit is used and when it resets. Codex figures come from the Codex "
        "CLI's own logs. Claude Code shows real figures once you connect its limits in Settings → Monitors; "
        "until then its 5-hour window (~) is an estimate from your session times.");
}

// The message is the tool name, the window name and the share left. 95.4 used leaves 4.6, shown as
// 5%, and 79.5 leaves 20.5, shown as 21%. A window with no usage figure reads 0% left yet stays
// orange; red starts at 95 used.
TEST(LimitAlertStripContent, MessageTintAndLabel) {
    const struct {
        Quota quota;
        const char* message;
        ColorRole tint;
    } cases[] = {
        {quota(false, 10080, 82), "ChatGPT Codex weekly limit: 18% left", ColorRole::orange},
        {quota(true, 300, 95.4), "Claude Code 5-hour limit: 5% left", ColorRole::red},
        {quota(true, 1440, 120), "Claude Code 1d limit: 0% left", ColorRole::red},
        {quota(false, std::nullopt, std::nullopt), "ChatGPT Codex Limit limit: 0% left", ColorRole::orange},
        {quota(false, 90, 79.5), "ChatGPT Codex 90m limit: 21% left", ColorRole::orange},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LimitAlertStripContent::message(c.quota), c.message);
        const LimitAlertStripContent alert = LimitAlertStripContent::build(c.quota, kNow);
        EXPECT_EQ(alert.headline, c.message);
        EXPECT_EQ(alert.tint, c.tint) << c.message;
        EXPECT_EQ(alert.reset, "resets in 2h 29m") << c.message;
        // The spoken form adds "Warning. " before and the reset after the message.
        EXPECT_EQ(alert.accessibleName, std::string("Warning. ") + c.message + ", resets in 2h 29m.");
    }
    // No "~" on the alert, even for an estimated window.
    const LimitAlertStripContent estimated =
        LimitAlertStripContent::build(quota(true, 300, 96, 600s, true), kNow);
    EXPECT_EQ(estimated.reset, "resets in 10m");
    EXPECT_EQ(estimated.symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(LimitAlertStripContent::kHeight, 36);
}
