#include "core/Utf8.h"

#include <cstdint>

namespace orlavo {

Utf8Step decodeUtf8At(std::string_view bytes, std::size_t offset) {
    static constexpr char32_t replacement = 0xFFFD;
    const auto lead = static_cast<std::uint8_t>(bytes[offset]);
    if (lead < 0x80) {
        return {lead, 1};
    }
    // Length of the sequence and the range its second byte must lie in.
    std::size_t length = 0;
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    char32_t codePoint = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
    } else if (lead == 0xE0) {
        length = 3;
        low = 0xA0;
        codePoint = lead & 0x0F;
    } else if ((lead >= 0xE1 && lead <= 0xEC) || lead == 0xEE || lead == 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
    } else if (lead == 0xED) {
        length = 3;
        high = 0x9F;
        codePoint = lead & 0x0F;
    } else if (lead == 0xF0) {
        length = 4;
        low = 0x90;
        codePoint = lead & 0x07;
    } else if (lead >= 0xF1 && lead <= 0xF3) {
        length = 4;
        codePoint = lead & 0x07;
    } else if (lead == 0xF4) {
        length = 4;
        high = 0x8F;
        codePoint = lead & 0x07;
    } else {
        return {replacement, 1};
    }
    std::size_t valid = 1;
    while (valid < length && offset + valid < bytes.size()) {
        const auto next = static_cast<std::uint8_t>(bytes[offset + valid]);
        const bool fits = valid == 1 ? (next >= low && next <= high) : (next >= 0x80 && next <= 0xBF);
        if (!fits) {
            break;
        }
        codePoint = (codePoint << 6) | (next & 0x3F);
        ++valid;
    }
    return {valid == length ? codePoint : replacement, valid};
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
