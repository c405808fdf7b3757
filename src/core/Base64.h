#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlavo::Base64 {

// The standard alphabet with padding.
std::string encode(std::string_view bytes);

// Strict: the standard alphabet, padded to a multiple of four, no whitespace, no stray bits.
std::optional<std::string> decode(std::string_view text);

} // namespace orlavo::Base64
