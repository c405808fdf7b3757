#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

namespace orlavo {

// Documents nested deeper than this are treated as unreadable: writing one back out
// recurses, and no file this system reads comes near it.
inline constexpr int kMaxJsonDepth = 512;

// Reads a whole JSON document: nothing on a syntax error, invalid UTF-8 or excessive depth.
std::optional<nlohmann::json> parseJsonDocument(std::string_view bytes);

// Whether writing the parsed document out again keeps every value as the bytes hold it: false
// for a key given twice in one object (only one would survive), an integer beyond 64 bits, or a
// number with more significant digits than a double keeps. Also false when the bytes don't parse.
bool writesBackExactly(std::string_view bytes);

// The one integer rule: a JSON number counts as an integer when its value is whole and fits
// a signed 64-bit integer (5 and 5.0 count; 5.5 and 2^63 do not).
std::optional<std::int64_t> integerFromDouble(double value);
std::optional<std::int64_t> jsonInteger(const nlohmann::json& value);

// Any JSON number as a double; nothing for other types.
std::optional<double> jsonNumber(const nlohmann::json& value);

// A member of an object, or nothing when the value is not an object or lacks the key.
const nlohmann::json* jsonMember(const nlohmann::json& object, std::string_view key);

} // namespace orlavo
