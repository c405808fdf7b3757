/*
 * Tests fix how ClaudeWindow::resetsAt estimates the end of the current block from message times.
 * They also fix how ClaudeLimits trims a status document to its rate_limits member, parses the
 * five-hour and seven-day windows into QuotaWindow values relative to a given now, and sums them
 * up in a short status line. String helpers build the JSON from parts, so cases can slip in wrong
 * types or out-of-range numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/ClaudeLimits.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// 2026-12-16 00:00:00 UTC
const TimePoint kDay = TimePoint{} + 1'797'379'200s;

TimePoint at(int hours, int minutes, int seconds = 0) {
    return kDay + std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

// Inserts the two window texts verbatim, so a case may pass an array or an incomplete window in
// place of an object.
std::string limitsJson(const std::string& fiveHour, const std::string& sevenDay) {
    return R"({"rate_limits":{"five_hour":)" + fiveHour + R"(,"seven_day":)" + sevenDay + "}}";
}

// The used value is pasted unquoted, so a quoted string or an oversized literal can be tested, and
// std::to_string writes resetsAt with six decimals.
std::string windowJson(const std::string& used, double resetsAt) {
    return R"({"used_percentage":)" + used + R"(,"resets_at":)" + std::to_string(resetsAt) + "}";
}

const double kFuture = epochSeconds(kDay) + 3600;

} // namespace

TEST(ClaudeWindow, EstimatesTheCurrentFiveHourBlock) {
    struct Case {
        std::vector<TimePoint> times;
        TimePoint now;
        std::optional<TimePoint> expected;
    };
    // A block starts at the hour of its first message and runs the given hours, and a message
    // after a block's end opens a new block at its own hour. So 10:42:10 gives 15:00, and 17:50
    // after the 10:00 block gives 17:00 to 22:00; a block already over by now gives nothing.
    const Case cases[] = {
        {{}, at(12, 0), std::nullopt},
        {{at(10, 42, 10)}, at(12, 0), at(15, 0)},
        {{at(10, 42, 10)}, at(15, 0), std::nullopt},
        {{at(10, 42), at(15, 10)}, at(16, 0), at(20, 0)},
        {{at(10, 42), at(13, 0), at(17, 50)}, at(18, 0), at(22, 0)},
        // A message after now doesn't count, and order doesn't matter.
        {{at(16, 30), at(10, 42)}, at(12, 0), at(15, 0)},
        {{at(17, 50), at(10, 42), at(13, 0)}, at(18, 0), at(22, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClaudeWindow::resetsAt(c.times, c.now, 5), c.expected);
    }
}

TEST(ClaudeWindow, RejectsBlockLengthsThatAreNotTimes) {
    for (const double hours : {0.0, -5.0, std::nan(""), 1e300}) {
        EXPECT_FALSE(ClaudeWindow::resetsAt({at(10, 0)}, at(11, 0), hours)) << hours;
    }
}

TEST(ClaudeLimits, TrimmedKeepsOnlyTheRateLimits) {
    // Only an object root whose rate_limits is an object is kept, and the output holds that member
    // alone, written compactly with keys in sorted order.
    EXPECT_FALSE(ClaudeLimits::trimmed(R"({"model":"x"})"));
    EXPECT_FALSE(ClaudeLimits::trimmed(R"({"rate_limits":null})"));
    EXPECT_FALSE(ClaudeLimits::trimmed(R"({"rate_limits":[1]})"));
    EXPECT_FALSE(ClaudeLimits::trimmed("not json"));
    EXPECT_FALSE(ClaudeLimits::trimmed(R"([{"rate_limits":{}}])"));
    EXPECT_EQ(ClaudeLimits::trimmed(R"({"rate_limits":{}})"), R"({"rate_limits":{}})");
    EXPECT_EQ(
        ClaudeLimits::trimmed(
            R"({"session_id":"s","rate_limits":{"zeta":true,"five_hour":{"used_percentage":5,"resets_at":1.5}},"cwd":"/x"})"),
        R"({"rate_limits":{"five_hour":{"resets_at":1.5,"used_percentage":5},"zeta":true}})");
}

TEST(ClaudeLimits, ParseReadsBothWindowsAndClampsPercents) {
    // The five-hour window becomes 300 minutes and the seven-day one 10080, and used percents of
    // 120 and -3 clamp to 100 and 0.
    const auto windows =
        ClaudeLimits::parse(limitsJson(windowJson("120", kFuture), windowJson("-3", kFuture + 86400)), kDay);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[0].minutes, 300);
    EXPECT_EQ(windows[0].usedPercent, 100);
    EXPECT_EQ(windows[1].minutes, 10080);
    EXPECT_EQ(windows[1].usedPercent, 0);
    for (const QuotaWindow& w : windows) {
        EXPECT_FALSE(w.estimated);
    }
    EXPECT_NEAR(epochSeconds(windows[0].resetsAt), kFuture, 1e-3);
}

TEST(ClaudeLimits, ParseDropsWindowsItCannotUse) {
    struct Case {
        std::string json;
        std::vector<std::int64_t> minutes;
    };
    const double past = epochSeconds(kDay) - 1;
    // A window is dropped when its used percent is not a number, when its reset is at or before
    // now or beyond a century, or when it is missing or not an object. The whole result is empty
    // when the text is unreadable; otherwise the remaining window is kept.
    const Case cases[] = {
        {limitsJson(windowJson("42", kFuture), windowJson("\"60\"", kFuture)), {300}},
        {limitsJson(windowJson("42", past), windowJson("60", kFuture)), {10080}},
        {limitsJson(windowJson("42", epochSeconds(kDay)), windowJson("60", kFuture)), {10080}},
        {R"({"rate_limits":{"seven_day":)" + windowJson("1", kFuture) + "}}", {10080}},
        {limitsJson("[]", R"({"used_percentage":1})"), {}},
        {R"({"rate_limits":"x"})", {}},
        {"", {}},
        {"{\"rate_limits\":{\"five_hour\":{\"used_percentage\":1e400,\"resets_at\":1e400}}}", {}},
        // Reset times beyond a century are not times.
        {limitsJson(windowJson("1", 1e18), windowJson("1", -1e18)), {}},
    };
    for (const Case& c : cases) {
        std::vector<std::int64_t> minutes;
        for (const QuotaWindow& w : ClaudeLimits::parse(c.json, kDay)) {
            minutes.push_back(*w.minutes);
        }
        EXPECT_EQ(minutes, c.minutes) << c.json;
    }
}

TEST(ClaudeLimits, ParseReadsTheStoredRecordBackToTheSameWindows) {
    const std::string status = R"({"model":{"id":"m"},"rate_limits":{"five_hour":)" +
                               windowJson("23.25", kFuture) + R"(,"seven_day":)" +
                               windowJson("60", kFuture + 0.5) + "}}";
    const auto record = ClaudeLimits::trimmed(status);
    ASSERT_TRUE(record);
    EXPECT_EQ(ClaudeLimits::parse(*record, kDay), ClaudeLimits::parse(status, kDay));
    EXPECT_EQ(ClaudeLimits::parse(*record, kDay).size(), 2u);
}

TEST(ClaudeLimits, DeepNestingIsUnreadable) {
    // 600 levels of nesting make the text unreadable to both calls.
    const std::string deep = R"({"rate_limits":{"x":)" + std::string(600, '[') + std::string(600, ']') + "}}";
    EXPECT_FALSE(ClaudeLimits::trimmed(deep));
    EXPECT_TRUE(ClaudeLimits::parse(deep, kDay).empty());
}

TEST(ClaudeLimits, StatusTextSummarisesWhatIsLeft) {
    // Each window has a fixed reset time and is never estimated, so only minutes and used percent
    // vary.
    const auto w = [](std::optional<double> used, std::optional<std::int64_t> minutes) {
        return QuotaWindow{minutes, used, kDay, false};
    };
    EXPECT_EQ(ClaudeLimits::statusText({}), "Orlavo");
    EXPECT_EQ(ClaudeLimits::statusText({w(std::nullopt, 300)}), "Orlavo");
    // Left is 100 minus used, rounded: 23 used shows 77, 0.5 shows 100 and 99.5 shows 1. Windows
    // without a used percent are skipped, one without minutes is labelled Limit, and parts are
    // joined with a middle dot.
    EXPECT_EQ(ClaudeLimits::statusText({w(23, 300), w(60, 10080)}), "5h 77% left \u00B7 week 40% left");
    EXPECT_EQ(ClaudeLimits::statusText({w(std::nullopt, 300), w(60, 10080)}), "week 40% left");
    EXPECT_EQ(ClaudeLimits::statusText({w(0.5, 300)}), "5h 100% left");
    EXPECT_EQ(ClaudeLimits::statusText({w(99.5, 300)}), "5h 1% left");
    EXPECT_EQ(ClaudeLimits::statusText({w(100, 300)}), "5h 0% left");
    EXPECT_EQ(ClaudeLimits::statusText({w(10, std::nullopt)}), "Limit 90% left");
}
