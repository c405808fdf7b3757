/*
 * Checks UsageLedger, a map from day start times to DailyUsage totals of tokens, cost and calls.
 * Ledgers are built with add, combined with merge and summed over half-open ranges with total.
 * fromClaude builds one from parsed records, keeping one copy per dedupe key and pricing it by
 * model. fromCodex turns running totals into growth per day. Both ledgers and days are also
 * written to and read from JSON.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/Pricing.h"
#include "core/UsageLedger.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;

namespace {

// Days start at UTC midnight unless a test passes another calendar.
const Calendar kUtc = Calendar::utc();

// Builds a record from time, model, usage and dedupe key. TokenUsage here is always input, output,
// cache read, cache write.
ClaudeRecord claude(TimePoint at, std::string key, TokenUsage usage,
                    std::string model = "claude-sonnet-4-5") {
    return ClaudeRecord{at, std::move(model), usage, std::move(key)};
}

// Builds a record holding only a time and a running total, with every other field left empty.
CodexRecord codex(TimePoint at, TokenUsage total) {
    return CodexRecord{at, total, std::nullopt, std::nullopt, std::nullopt, {}};
}

} // namespace

TEST(UsageLedger, AddCreatesOrAccumulatesTheExactDay) {
    const TimePoint day = utcTime(2025, 3, 1);
    UsageLedger ledger;
    ledger.add(day, {1, 2, 3, 4}, 0.5, 1);
    EXPECT_EQ(ledger.days.at(day), (DailyUsage{{1, 2, 3, 4}, 0.5, 1}));
    // A second add on the same key sums every field: 1 plus 10 tokens, 0.5 plus 0.25 cost, 1 plus
    // 2 calls.
    ledger.add(day, {10, 20, 30, 40}, 0.25, 2);
    EXPECT_EQ(ledger.days.at(day), (DailyUsage{{11, 22, 33, 44}, 0.75, 3}));
    // The ledger never moves a key, even one that is not a midnight.
    ledger.add(day + std::chrono::hours(5), {1, 0, 0, 0}, 0, 1);
    // The key five hours later becomes a separate entry, so callers must pass a day start
    // themselves.
    EXPECT_EQ(ledger.days.size(), 2u);
}

TEST(UsageLedger, MergeAddsDayByDay) {
    const TimePoint first = utcTime(2025, 3, 1);
    const TimePoint second = utcTime(2025, 3, 2);
    UsageLedger ledger;
    ledger.add(first, {1, 0, 0, 0}, 1, 1);
    const UsageLedger before = ledger;
    // Merging an empty ledger changes nothing.
    ledger.merge(UsageLedger{});
    EXPECT_EQ(ledger, before);

    UsageLedger other;
    other.add(first, {0, 5, 0, 0}, 2, 3);
    other.add(second, {7, 0, 0, 0}, 0, 1);
    // Shared days sum field by field, 1 plus 3 calls giving 4, and days found only in the other
    // ledger are added unchanged.
    ledger.merge(other);
    EXPECT_EQ(ledger.days.at(first), (DailyUsage{{1, 5, 0, 0}, 3, 4}));
    EXPECT_EQ(ledger.days.at(second), (DailyUsage{{7, 0, 0, 0}, 0, 1}));
}

TEST(UsageLedger, TotalIncludesFromAndExcludesTo) {
    UsageLedger ledger;
    for (unsigned day = 1; day <= 4; ++day) {
        ledger.add(utcTime(2025, 3, day), {day, 0, 0, 0}, day, 1);
    }
    // From is included and to excluded: days 2 and 3 give 2 plus 3 tokens and two calls. An empty
    // or reversed range gives an all-zero DailyUsage, and so does an empty ledger over all time.
    EXPECT_EQ(ledger.total(utcTime(2025, 3, 2), utcTime(2025, 3, 4)), (DailyUsage{{5, 0, 0, 0}, 5, 2}));
    EXPECT_EQ(ledger.total(utcTime(2025, 3, 1), utcTime(2025, 3, 5)), (DailyUsage{{10, 0, 0, 0}, 10, 4}));
    EXPECT_EQ(ledger.total(utcTime(2025, 3, 4), utcTime(2025, 3, 4)), DailyUsage{});
    EXPECT_EQ(ledger.total(utcTime(2025, 3, 5), utcTime(2025, 3, 1)), DailyUsage{});
    EXPECT_EQ(UsageLedger{}.total(TimePoint::min(), TimePoint::max()), DailyUsage{});
}

TEST(UsageLedger, FromClaudeCountsEachKeyOnceAndPricesByModel) {
    const TimePoint morning = utcTime(2025, 3, 1, 9);
    // The repeated key counts once, so the first day has two calls. The unknown model's 1000
    // output tokens are expected at 20 per million, 0.02, on top of the default model's price.
    const std::vector<ClaudeRecord> records = {
        claude(morning, "msg_1:req_1", {100, 10, 0, 0}),
        claude(morning, "msg_1:req_1", {100, 10, 0, 0}),
        claude(morning, "msg_2:req_2", {0, 1000, 0, 0}, "unknown"),
        claude(utcTime(2025, 3, 2, 9), "msg_3:req_3", {1, 1, 1, 1}, "claude-haiku-4-5"),
    };
    const UsageLedger ledger = UsageLedger::fromClaude(records, kUtc);
    ASSERT_EQ(ledger.days.size(), 2u);
    const DailyUsage& first = ledger.days.at(utcTime(2025, 3, 1));
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(first.tokens, (TokenUsage{100, 1010, 0, 0}));
    EXPECT_DOUBLE_EQ(first.cost, Pricing::cost({100, 10, 0, 0}, "claude-sonnet-4-5") + 1000 * 20.0 / 1e6);
    EXPECT_EQ(ledger.days.at(utcTime(2025, 3, 2)).calls, 1);
}

TEST(UsageLedger, FromClaudeTakesTheCopyWithTheHighestOutput) {
    // A streamed reply: early copies carry a placeholder output count, the last one the real count.
    const TimePoint late = utcTime(2025, 3, 1, 23, 59, 59);
    const TimePoint next = utcTime(2025, 3, 2, 0, 0, 1);
    // All three copies share one key. The 420 copy has the highest output, so only its time, model
    // and usage count: one call, on the next day, priced with its own model.
    const std::vector<ClaudeRecord> streamed = {
        claude(late, "msg_1:req_1", {5, 1, 100, 0}),
        claude(late, "msg_1:req_1", {5, 1, 100, 0}),
        claude(next, "msg_1:req_1", {5, 420, 100, 0}, "claude-opus-4-5"),
    };
    const UsageLedger ledger = UsageLedger::fromClaude(streamed, kUtc);
    ASSERT_EQ(ledger.days.size(), 1u);
    const DailyUsage& day = ledger.days.at(utcTime(2025, 3, 2));
    EXPECT_EQ(day, (DailyUsage{{5, 420, 100, 0}, Pricing::cost({5, 420, 100, 0}, "claude-opus-4-5"), 1}));

    // A tie goes to the later copy; a lower count later on does not replace a higher one.
    const std::vector<ClaudeRecord> mixed = {
        claude(late, "k", {1, 50, 0, 0}),
        claude(late, "k", {2, 50, 0, 0}),
        claude(late, "k", {3, 10, 0, 0}),
    };
    // The input count shows which copy won. Input 2 comes from the later of the two copies tied at
    // 50 output, and the third copy's lower output of 10 is ignored.
    EXPECT_EQ(UsageLedger::fromClaude(mixed, kUtc).days.at(utcTime(2025, 3, 1)).tokens,
              (TokenUsage{2, 50, 0, 0}));
}

TEST(UsageLedger, FromClaudeBucketsInTheGivenCalendar) {
    // The assertion stops the test if the named zone is not available.
    const auto newYork = Calendar::named("America/New_York");
    ASSERT_TRUE(newYork);
    // 03:30 UTC is still the evening before in New York.
    const std::vector<ClaudeRecord> records = {claude(utcTime(2025, 3, 2, 3, 30), "a:b", {1, 0, 0, 0})};
    const UsageLedger ledger = UsageLedger::fromClaude(records, *newYork);
    ASSERT_EQ(ledger.days.size(), 1u);
    // The day key is New York's midnight, which falls at 05:00 UTC while that zone is five hours
    // behind.
    EXPECT_EQ(ledger.days.begin()->first, utcTime(2025, 3, 1, 5));
}

TEST(UsageLedger, FromCodexCountsGrowthOfTheRunningTotal) {
    const TimePoint t = utcTime(2025, 3, 1, 9);
    // s(n) is n seconds after t, so all records fall within one UTC day.
    const auto s = [t](int seconds) { return t + std::chrono::seconds(seconds); };
    const TimePoint day = utcTime(2025, 3, 1);

    // Growth is counted from zero: 100, then 150 more, gives 250 tokens. The third record adds
    // nothing and is not a call, so calls is 2.
    const std::vector<CodexRecord> growing = {codex(s(0), {100, 0, 0, 0}), codex(s(1), {250, 0, 0, 0}),
                                              codex(s(2), {250, 0, 0, 0})};
    EXPECT_EQ(UsageLedger::fromCodex(growing, kUtc).days.at(day), (DailyUsage{{250, 0, 0, 0}, 0, 2}));

    // Newest first is sorted before counting.
    const std::vector<CodexRecord> reversed(growing.rbegin(), growing.rend());
    EXPECT_EQ(UsageLedger::fromCodex(reversed, kUtc), UsageLedger::fromCodex(growing, kUtc));

    // A total that falls (a new session) counts nothing and becomes the new base.
    const std::vector<CodexRecord> restarted = {codex(s(0), {0, 100, 0, 0}), codex(s(1), {0, 250, 0, 0}),
                                                codex(s(2), {0, 250, 0, 0}), codex(s(3), {0, 90, 0, 0}),
                                                codex(s(4), {0, 140, 0, 0})};
    // The output series 100, 250, 250, 90, 140 grows by 100 and then 150, counts nothing at the
    // drop to 90, then grows by 50, for 300 over three calls.
    EXPECT_EQ(UsageLedger::fromCodex(restarted, kUtc).days.at(day), (DailyUsage{{0, 300, 0, 0}, 0, 3}));

    // Fields fall and grow independently; equal times keep their given order.
    const std::vector<CodexRecord> sameTime = {codex(s(0), {50, 10, 0, 0}), codex(s(0), {40, 30, 5, 0})};
    EXPECT_EQ(UsageLedger::fromCodex(sameTime, kUtc).days.at(day), (DailyUsage{{50, 30, 5, 0}, 0, 2}));
}

TEST(UsageLedger, JsonFormsRoundTrip) {
    UsageLedger ledger;
    ledger.add(utcTime(2025, 3, 1), {1, 2, 3, 4}, 0.125, 2);
    // A key 7 nanoseconds past midnight must survive the round trip, so the JSON has to keep full
    // time precision.
    ledger.add(utcTime(2025, 3, 2) + std::chrono::nanoseconds(7), {5, 0, 0, 0}, 0, 1);
    EXPECT_EQ(UsageLedger::fromJson(ledger.toJson()), ledger);
    EXPECT_EQ(UsageLedger::fromJson(UsageLedger{}.toJson()), UsageLedger{});

    const DailyUsage usage{{1, 2, 3, 4}, 0.5, 3};
    EXPECT_EQ(usage.toJson()["calls"], 3);
    EXPECT_EQ(DailyUsage::fromJson(usage.toJson()), usage);
    // Each text fails for one reason: calls missing, cost written as a string, or token members
    // missing.
    for (const char* text :
         {R"({"tokens":{"input":1,"output":2,"cacheRead":3,"cacheWrite":4},"cost":1})",
          R"({"tokens":{"input":1,"output":2,"cacheRead":3,"cacheWrite":4},"cost":"1","calls":1})",
          R"({"tokens":{},"cost":1,"calls":1})"}) {
        EXPECT_FALSE(DailyUsage::fromJson(nlohmann::json::parse(text))) << text;
    }
    // An object holding an empty days member is not a valid ledger.
    EXPECT_FALSE(UsageLedger::fromJson(nlohmann::json::parse(R"({"days":{}})")));
}
