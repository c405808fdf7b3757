#include <gtest/gtest.h>

#include <string>

#include "core/Utf8.h"

using namespace orlavo;

TEST(Utf8, ReplacesEachMaximalIllFormedSequence) {
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"", ""},
        {"plain ascii", "plain ascii"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
        {"a\xFF"
         "b",
         "a" + r + "b"},
        // A truncated sequence is one replacement; the byte that broke it is read afresh.
        {"\xE2\x82"
         "b",
         r + "b"},
        {"\xF0\x9F\x98", r},
        {"\xE2\x82\xC3\xA9", r + "\xC3\xA9"},
        // Lead bytes that never start a sequence, and stray continuation bytes, one each.
        {"\xC0\xAF", r + r},
        {"\x80\xBF", r + r},
        {"\xF5\x80", r + r},
        // Overlong, surrogate and beyond-U+10FFFF forms break at their second byte.
        {"\xE0\x80\x80", r + r + r},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xED\x9F\xBF", "\xED\x9F\xBF"},
        {"\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUtf8Lossy(c.bytes), c.text) << c.bytes;
    }
}

TEST(Utf8, StepsGiveCodePointsAndTheBytesTheyTook) {
    const struct {
        std::string bytes;
        char32_t codePoint;
        std::size_t length;
    } cases[] = {
        {"A", U'A', 1},
        {"\xC3\xA9", U'\u00E9', 2},
        {"\xE2\x80\xAE", U'\u202E', 3},
        {"\xF0\x9F\x98\x80", U'\U0001F600', 4},
        {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
        {"\xE2\x82"
         "b",
         U'\uFFFD', 2},
        {"\xED\xA0\x80", U'\uFFFD', 1},
        {"\xFF", U'\uFFFD', 1},
    };
    for (const auto& c : cases) {
        const Utf8Step step = decodeUtf8At(c.bytes, 0);
        EXPECT_EQ(step.codePoint, c.codePoint) << c.bytes;
        EXPECT_EQ(step.length, c.length) << c.bytes;
    }
}
