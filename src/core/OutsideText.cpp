#include "core/OutsideText.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>

#include "core/Utf8.h"

namespace orlavo {

namespace {

// A character iterator per thread: making one loads rules, and texts are cut in batches.
icu::BreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) {
            made.reset();
        }
        return made;
    }();
    return iterator.get();
}

std::size_t nextCodePoint(std::u16string_view text, std::size_t offset) {
    const bool pair = offset + 1 < text.size() && U16_IS_LEAD(text[offset]) && U16_IS_TRAIL(text[offset + 1]);
    return offset + (pair ? 2 : 1);
}

} // namespace

bool OutsideText::isBlank(char32_t c) {
    return c == 0x09 || u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool OutsideText::isBidiControl(char32_t c) {
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::optional<std::size_t> OutsideText::cutOffset(std::u16string_view text, std::size_t characters,
                                                  std::size_t codePoints) {
    std::size_t end = 0;
    for (std::size_t counted = 0; counted < codePoints && end < text.size(); ++counted) {
        end = nextCodePoint(text, end);
    }
    const bool tooManyCodePoints = end < text.size();
    if (characters == 0) {
        return text.empty() ? std::nullopt : std::optional<std::size_t>(0);
    }
    // Characters are counted only within the code points kept: a longer text is cut anyway.
    const std::u16string_view kept = text.substr(0, end);
    const icu::UnicodeString alias(false, kept.data(), static_cast<int32_t>(kept.size()));
    icu::BreakIterator* breaks = characterBreaks();
    if (breaks) {
        breaks->setText(alias);
        breaks->first();
    }
    std::size_t offset = 0;
    std::size_t lastWhole = 0;
    for (std::size_t seen = 0; seen < characters && offset < kept.size(); ++seen) {
        lastWhole = offset;
        // Should ICU's rules fail to load, code points stand in for characters.
        const int32_t next = breaks ? breaks->next() : static_cast<int32_t>(nextCodePoint(kept, offset));
        offset = next == icu::BreakIterator::DONE ? kept.size() : static_cast<std::size_t>(next);
    }
    if (offset < kept.size()) {
        return offset;
    }
    if (!tooManyCodePoints) {
        return std::nullopt;
    }
    // Cut for code points after the last whole character, unless the first alone is too long.
    return lastWhole > 0 ? lastWhole : end;
}

std::string OutsideText::fitted(std::u16string_view text, std::size_t characters) {
    characters = std::max<std::size_t>(characters, 1);
    const std::size_t codePoints = characters * kCodePointsPerCharacter;
    icu::UnicodeString shown(false, text.data(), static_cast<int32_t>(text.size()));
    if (cutOffset(text, characters, codePoints)) {
        // Room for the ellipsis, which is one character and one code point.
        const auto cut = static_cast<int32_t>(cutOffset(text, characters - 1, codePoints - 1).value_or(0));
        int32_t start = 0;
        while (start < cut && isBlank(static_cast<char32_t>(shown.char32At(start)))) {
            start = shown.moveIndex32(start, 1);
        }
        int32_t end = cut;
        while (end > start && isBlank(static_cast<char32_t>(shown.char32At(shown.moveIndex32(end, -1))))) {
            end = shown.moveIndex32(end, -1);
        }
        shown = icu::UnicodeString(shown, start, end - start);
        shown.append(static_cast<UChar32>(0x2026));
    }
    std::string bytes;
    shown.toUTF8String(bytes);
    return bytes;
}

std::string OutsideText::capped(std::string_view text, std::size_t characters) {
    const std::size_t codePoints = std::max<std::size_t>(characters, 1) * kCodePointsPerCharacter;
    // One code point past the cap is enough to know the text must be cut.
    icu::UnicodeString kept;
    std::size_t count = 0;
    for (std::size_t offset = 0; offset < text.size() && count <= codePoints;) {
        const Utf8Step step = decodeUtf8At(text, offset);
        offset += step.length;
        if (!isBidiControl(step.codePoint)) {
            kept.append(static_cast<UChar32>(step.codePoint));
            ++count;
        }
    }
    return fitted(std::u16string_view(kept.getBuffer(), static_cast<std::size_t>(kept.length())), characters);
}

std::string OutsideText::isolated(std::string_view text, std::size_t characters) {
    std::string shown = capped(text, characters);
    if (shown.empty()) {
        return shown;
    }
    return "\u2068" + shown + "\u2069";
}

} // namespace orlavo
