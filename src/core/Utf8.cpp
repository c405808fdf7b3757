#include "core/Utf8.h"

#include <cstdint>

namespace orlavo {

namespace {

// The lead bytes that start a well-formed sequence: its length and the range its second byte
// must lie in (narrower after E0, ED, F0 and F4, which rules out overlong forms, surrogates and
// code points beyond U+10FFFF).
struct Lead {
    std::uint8_t first;
    std::uint8_t last;
    std::size_t length;
    std::uint8_t low;
    std::uint8_t high;
};

constexpr Lead kLeads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

} // namespace

Utf8Step decodeUtf8At(std::string_view bytes, std::size_t offset) {
    static constexpr char32_t replacement = 0xFFFD;
    const auto lead = static_cast<std::uint8_t>(bytes[offset]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const Lead* found = nullptr;
    for (const Lead& candidate : kLeads) {
        if (lead >= candidate.first && lead <= candidate.last) {
            found = &candidate;
        }
    }
    if (found == nullptr) {
        return {replacement, 1};
    }
    // The lead keeps 5, 4 or 3 bits of the code point for a sequence of 2, 3 or 4 bytes.
    char32_t codePoint = lead & (0x7Fu >> found->length);
    std::size_t valid = 1;
    while (valid < found->length && offset + valid < bytes.size()) {
        const auto next = static_cast<std::uint8_t>(bytes[offset + valid]);
        const bool fits =
            valid == 1 ? (next >= found->low && next <= found->high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) {
            break;
        }
        codePoint = (codePoint << 6) | (next & 0x3Fu);
        ++valid;
    }
    return {valid == found->length ? codePoint : replacement, valid};
}

std::string decodeUtf8Lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string text;
    text.reserve(bytes.size() + 16);
    std::size_t i = 0;
    while (i < bytes.size()) {
        const Utf8Step step = decodeUtf8At(bytes, i);
        if (step.codePoint == 0xFFFD) {
            text += replacement;
        } else {
            text.append(bytes.substr(i, step.length));
        }
        i += step.length;
    }
    return text;
}

} // namespace orlavo
