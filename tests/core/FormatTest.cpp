/*
 * Pins the exact text that Format gives for countdowns, token counts and dollar amounts, row by
 * row, and checks that the decimal point stays a dot under a comma locale.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <string>

#include "core/Format.h"
#include "support/CivilTime.h"

using namespace orlavo;
using orlavo::test::utcTime;
using namespace std::chrono_literals;

// Under 31 s ahead, and any past time, reads "now"; from 31 s up minutes truncate, so 119 s is
// still "1m"; from an hour on, hours and minutes show, and from 24 h on, days and hours.
TEST(Format, Countdown) {
    const TimePoint from = utcTime(2025, 4, 2, 12);
    const struct {
        TimePoint to;
        const char* expected;
    } cases[] = {
        {from + 30900ms, "now"},      {from + 31s, "1m"},
        {from + 45s, "1m"},           {from + 119s, "1m"},
        {from + 120s, "2m"},          {from + 59min + 59s, "59m"},
        {from + 1h, "1h 0m"},         {from + 1h + 59min + 59999ms, "1h 59m"},
        {from + 24h - 1s, "23h 59m"}, {from + 24h, "1d 0h"},
        {from + 25h, "1d 1h"},        {from + 24h * 9 + 23h + 59min, "9d 23h"},
        {from - 1h, "now"},           {TimePoint::min(), "now"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::countdown(c.to, from), c.expected) << c.expected;
    }
    EXPECT_EQ(Format::countdown(TimePoint::max(), TimePoint::min()), "106751d 23h");
}

// Negatives and counts under 1000 print plainly; up to 9999 they get one decimal and "k" (9999
// rounds to "10.0k"); then whole thousands, so 999999 gives "1000k"; from a million, one decimal
// and "M".
TEST(Format, Tokens) {
    const struct {
        std::int64_t count;
        const char* expected;
    } cases[] = {
        {0, "0"},
        {-42, "-42"},
        {999, "999"},
        {1000, "1.0k"},
        {1234, "1.2k"},
        // The exact binary value, rounded as the C library does.
        {1250, "1.2k"},
        {1350, "1.4k"},
        {9999, "10.0k"},
        {10000, "10k"},
        {45000, "45k"},
        {999999, "1000k"},
        {1000000, "1.0M"},
        {1260000, "1.3M"},
        {std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854.8M"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::tokens(c.count), c.expected) << c.count;
    }
}

// Under $10 there are two decimals, from $10 whole dollars (250.4 gives "$250"); a minus sign
// comes after the dollar sign.
TEST(Format, Usd) {
    const struct {
        double amount;
        const char* expected;
    } cases[] = {
        {0, "$0.00"}, {9.99, "$9.99"}, {9.999, "$10.00"}, {0.125, "$0.12"},  {0.135, "$0.14"},
        {10, "$10"},  {250.4, "$250"}, {-3, "$-3.00"},    {1e6, "$1000000"}, {std::nan(""), "$nan"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Format::usd(c.amount), c.expected) << c.amount;
    }
}

TEST(Format, KeepsThePointUnderACommaLocale) {
    // Copied into a string because a later setlocale call may overwrite the text this pointer
    // shows.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "de_DE.UTF-8"))
        << "the de_DE.UTF-8 locale is missing: run scripts/install-deps.sh";
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    const std::string tokens = Format::tokens(1234);
    const std::string millions = Format::tokens(1'260'000);
    const std::string dollars = Format::usd(9.99);
    // Restored before any check, so the values come from the comma locale and later tests keep the
    // old one.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(tokens, "1.2k");
    EXPECT_EQ(millions, "1.3M");
    EXPECT_EQ(dollars, "$9.99");
}
