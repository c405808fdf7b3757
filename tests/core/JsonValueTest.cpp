#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "core/JsonValue.h"
#include "core/Time.h"

using namespace orlavo;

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
    EXPECT_FALSE(parseJsonDocument(std::string(513, '[') + std::string(513, ']')));
    EXPECT_TRUE(parseJsonDocument(std::string(512, '[') + std::string(512, ']')));
    // Brackets inside strings don't count as nesting.
    EXPECT_TRUE(parseJsonDocument("[\"" + std::string(1000, '[') + "\\\"\"]"));
}

TEST(Time, EpochSecondsBeyondACenturyOrNotFiniteAreNoTime) {
    const TimePoint now = TimePoint{} + std::chrono::seconds(1'800'000'000);
    const double nowSeconds = epochSeconds(now);
    EXPECT_TRUE(timeFromEpochSeconds(nowSeconds + kTimeHorizonSeconds, now));
    EXPECT_TRUE(timeFromEpochSeconds(nowSeconds - kTimeHorizonSeconds, now));
    EXPECT_FALSE(timeFromEpochSeconds(nowSeconds + kTimeHorizonSeconds + 1, now));
    EXPECT_FALSE(timeFromEpochSeconds(nowSeconds - kTimeHorizonSeconds - 1, now));
    EXPECT_FALSE(timeFromEpochSeconds(INFINITY, now));
    EXPECT_FALSE(timeFromEpochSeconds(NAN, now));
    EXPECT_NEAR(epochSeconds(*timeFromEpochSeconds(1'700'000'000.25, now)), 1'700'000'000.25, 1e-6);
}
