#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orlavo {

// One step of decoding: the code point at an offset and how many bytes it took. A maximal
// ill-formed subsequence reads as U+FFFD over its bytes.
struct Utf8Step {
    char32_t codePoint = 0;
    std::size_t length = 1;
};

// The step at `offset`, which must lie inside `bytes`.
Utf8Step decodeUtf8At(std::string_view bytes, std::size_t offset);

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD (the Unicode
// standard's recommended practice, which the platform's text decoding follows).
std::string decodeUtf8Lossy(std::string_view bytes);

} // namespace orlavo
