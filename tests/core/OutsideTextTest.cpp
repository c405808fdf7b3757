/*
 * Checks the two OutsideText functions that prepare outside text for display. isolated strips
 * bidirectional embedding, override and isolate controls, replaces invalid UTF-8, and wraps what
 * is left in one first strong isolate and pop directional isolate pair. capped shortens text to a
 * number of characters and ends it with an ellipsis. Each test walks a table of labelled cases, so
 * a failure names the case it came from.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/OutsideText.h"

using namespace orlavo;

namespace {

// UTF-8 for the first strong isolate and the pop directional isolate; every non-empty result of
// isolated must sit between them.
const std::string kFsi = "\u2068";
const std::string kPdi = "\u2069";

std::string repeated(const std::string& piece, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

// Code points of valid UTF-8.
std::size_t codePoints(const std::string& text) {
    // Counts every byte whose top two bits are not 10, that is each lead or ASCII byte, so the
    // total equals the code point count only when the input is valid UTF-8.
    std::size_t count = 0;
    for (const char byte : text) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

} // namespace

// Each case passes 120, which no input here reaches in length, so only stripping, replacement and
// wrapping decide the result. The neighbours case lists code points just outside the stripped
// ranges, plus the left-to-right and right-to-left marks, and all of them must survive. Text made
// only of controls yields an empty string with no isolate pair, just as empty text does. Each
// invalid piece, the lone 0xFF and the unfinished 0xC3, becomes its own U+FFFD.
TEST(OutsideText, DropsBidiControlsAndIsolatesTheRest) {
    const struct {
        const char* label;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain", "report.pdf", kFsi + "report.pdf" + kPdi},
        {"right-to-left override", "\u202Egnp.exe", kFsi + "gnp.exe" + kPdi},
        {"every embedding, override and isolate control",
         "a\u202Ab\u202Bc\u202Cd\u202De\u202Ef\u2066g\u2067h\u2068i\u2069j", kFsi + "abcdefghij" + kPdi},
        {"their neighbours and the marks stay", "\u2029\u202F\u2065\u206A\u200E\u200Fx",
         kFsi + "\u2029\u202F\u2065\u206A\u200E\u200Fx" + kPdi},
        {"right-to-left text keeps its own direction", "\u05E9\u05DC\u05D5\u05DD",
         kFsi + "\u05E9\u05DC\u05D5\u05DD" + kPdi},
        {"only controls", "\u202E\u2066\u2069", ""},
        {"empty", "", ""},
        {"invalid UTF-8 is replaced", "a\xFF\xC3", kFsi + "a\uFFFD\uFFFD" + kPdi},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OutsideText::isolated(c.text, 120), c.shown) << c.label;
    }
}

// The expected results fit a budget of four code points per allowed character, with the ellipsis
// taking one character and one code point. 121 x's at a cap of 120 keep 119 plus the ellipsis. The
// trimmed case cuts 12 characters to 9 and then drops the trailing space. The families case fits
// 71 whole five-code-point families, 355 code points, under the 359 left once the ellipsis takes
// one of 360.
TEST(OutsideText, CapsCharactersAndCodePoints) {
    // Three code points joined by two U+200D joiners make one displayed character.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // five code points
    // Forty thousand combining marks after one base letter make a single character far longer than
    // any code point budget.
    const std::string marks = repeated("\u0301", 40'000);
    const struct {
        const char* label;
        std::string text;
        std::size_t characters;
        std::string shown;
    } cases[] = {
        {"at the cap", std::string(120, 'x'), 120, std::string(120, 'x')},
        {"one over", std::string(121, 'x'), 120, std::string(119, 'x') + "\u2026"},
        {"a megabyte", std::string(1 << 20, 'x'), 120, std::string(119, 'x') + "\u2026"},
        {"cut piece is trimmed", std::string(8, 'x') + "  yy", 10, std::string(8, 'x') + "\u2026"},
        {"controls don't count", repeated("\u202E", 1000) + "abc", 3, "abc"},
        // One character of 40,001 code points keeps 359 of them and the ellipsis.
        {"combining marks", "a" + marks, 90, "a" + repeated("\u0301", 358) + "\u2026"},
        // Five code points a character: the cut falls after the last whole one within the code points.
        {"families", repeated(family, 90), 90, repeated(family, 71) + "\u2026"},
        {"families within the code points", repeated(family, 24), 30, repeated(family, 24)},
        {"a cap below one counts as one", "ab", 0, "\u2026"},
    };
    for (const auto& c : cases) {
        const std::string shown = OutsideText::capped(c.text, c.characters);
        EXPECT_EQ(shown, c.shown) << c.label;
        // The shown text may hold at most four code points per character of the cap, and a cap of
        // zero is bounded as a cap of one.
        EXPECT_LE(codePoints(shown), std::max<std::size_t>(c.characters, 1) * 4) << c.label;
    }
}
