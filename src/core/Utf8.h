#pragma once

#include <string>
#include <string_view>

namespace orlavo {

// The bytes as UTF-8, each maximal ill-formed subsequence replaced by U+FFFD (the Unicode
// standard's recommended practice, which the platform's text decoding follows).
std::string decodeUtf8Lossy(std::string_view bytes);

} // namespace orlavo
