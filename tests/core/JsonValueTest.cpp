/*
 * Checks the JSON helpers: when a parsed value counts as a 64-bit integer, when a double converts
 * to one, which documents parseJsonDocument refuses, when writesBackExactly holds, and the bounds
 * Time puts on epoch seconds.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/JsonValue.h"
#include "core/Time.h"

using namespace orlavo;

// Any number whose value is whole and fits a signed 64-bit integer passes however it is spelled,
// so "5.0" and "5e2" do; 2^63, with or without a fraction, and the larger unsigned maximum fail,
// as do strings, booleans and null.
TEST(JsonValue, IntegerRuleTakesWholeNumbersThatFitSixtyFourBits) {
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"5", 5},
        {"5.0", 5},
        {"-7", -7},
        {"5e2", 500},
        {"5.5", std::nullopt},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt},
        {"9223372036854775808.0", std::nullopt},
        {"18446744073709551615", std::nullopt},
        {"1e300", std::nullopt},
        {"\"5\"", std::nullopt},
        {"true", std::nullopt},
        {"null", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto value = parseJsonDocument(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(jsonInteger(*value), expected) << text;
    }
}

TEST(JsonValue, IntegerFromDoubleRejectsWhatDoesNotConvert) {
    // -2^63 is a double that converts exactly to INT64_MIN, while +2^63 is one past INT64_MAX and
    // is refused.
    EXPECT_EQ(integerFromDouble(-9223372036854775808.0), INT64_MIN);
    EXPECT_FALSE(integerFromDouble(9223372036854775808.0));
    EXPECT_FALSE(integerFromDouble(INFINITY));
    EXPECT_FALSE(integerFromDouble(NAN));
    EXPECT_FALSE(integerFromDouble(0.25));
}

TEST(JsonValue, DocumentsThatAreNotJsonOrTooDeepGiveNothing) {
    EXPECT_FALSE(parseJsonDocument(""));
    EXPECT_FALSE(parseJsonDocument("{\"a\":"));
    EXPECT_FALSE(parseJsonDocument("{\"a\":\"\xff\"}"));
    // 512 levels of nesting parse and 513 do not, so the limit is inclusive at 512.
    EXPECT_FALSE(parseJsonDocument(std::string(513, '[') + std::string(513, ']')));
    EXPECT_TRUE(parseJsonDocument(std::string(512, '[') + std::string(512, ']')));
    // Brackets inside strings don't count as nesting.
    EXPECT_TRUE(parseJsonDocument("[\"" + std::string(1000, '[') + "\\\"\"]"));
}

// Also false whenever parsing fails, as the last rows and the 600-level document after the table
// show.
TEST(JsonValue, WritesBackExactly) {
    const std::pair<const char*, bool> cases[] = {
        // Kept: every 64-bit integer, and numbers whose shortest double spelling is the same value.
        {R"({"a":18446744073709551615,"b":-9223372036854775808,"c":-0})", true},
        {R"({"a":0.1,"b":1.50,"c":1e5,"d":1E+2,"e":-0.0,"f":2.5e-3,"g":0.30000000000000004})", true},
        {R"({"a":1.7976931348623157e308,"b":5e-324,"c":123456789.125})", true},
        // The same key in different objects, and equal objects in an array.
        {R"({"a":{"k":1},"b":{"k":2},"c":[{"k":1},{"k":1}]})", true},
        {R"(["a","a"])", true},
        // Integers beyond 64 bits, even one a double holds exactly.
        {R"({"a":18446744073709551616})", false},
        {R"({"a":-9223372036854775809})", false},
        {R"({"a":123456789012345678901234567890})", false},
        {R"({"a":100000000000000000000})", false},
        // More significant digits than a double keeps, or out of its range.
        {R"({"a":3.14159265358979323846})", false},
        {R"({"a":0.30000000000000000001})", false},
        {R"({"a":4.9e-324})", false},
        {R"({"a":1e400})", false},
        {R"({"a":-1e400})", false},
        {R"({"a":1e-400})", false},
        {R"({"a":1e99999999999999999999})", false},
        // A key given twice: only one would survive.
        {R"({"a":1,"a":1})", false},
        {R"({"x":{"b":1,"c":2,"b":3}})", false},
        {R"([{"k":1,"k":2}])", false},
        {R"({"\u0061":1,"a":2})", false},
        // Not JSON at all.
        {R"({"a":)", false},
        {"", false},
    };
    for (const auto& [bytes, exact] : cases) {
        EXPECT_EQ(writesBackExactly(bytes), exact) << bytes;
    }
    EXPECT_FALSE(writesBackExactly(std::string(600, '[') + std::string(600, ']')));
}

TEST(Time, EpochSecondsBeyondACenturyOrNotFiniteAreNoTime) {
    // A fixed now, 1.8e9 seconds after the clock's epoch, keeps the test off the real clock.
    const TimePoint now = TimePoint{} + std::chrono::seconds(1'800'000'000);
    const double nowSeconds = epochSeconds(now);
    // Exactly kTimeHorizonSeconds either side of now is accepted; one second more either way is
    // refused.
    EXPECT_TRUE(timeFromEpochSeconds(nowSeconds + kTimeHorizonSeconds, now));
    EXPECT_TRUE(timeFromEpochSeconds(nowSeconds - kTimeHorizonSeconds, now));
    EXPECT_FALSE(timeFromEpochSeconds(nowSeconds + kTimeHorizonSeconds + 1, now));
    EXPECT_FALSE(timeFromEpochSeconds(nowSeconds - kTimeHorizonSeconds - 1, now));
    EXPECT_FALSE(timeFromEpochSeconds(INFINITY, now));
    EXPECT_FALSE(timeFromEpochSeconds(NAN, now));
    // A quarter second survives the round trip to within a microsecond.
    EXPECT_NEAR(epochSeconds(*timeFromEpochSeconds(1'700'000'000.25, now)), 1'700'000'000.25, 1e-6);
}
