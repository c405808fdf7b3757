#include "core/JsonValue.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace orlavo {

namespace {

// Counts bracket depth outside strings; only called on bytes the parser is about to read,
// so unbalanced input is left for the parser to reject.
bool nestsDeeperThan(std::string_view bytes, int limit) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : bytes) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            if (++depth > limit) {
                return true;
            }
            break;
        case ']':
        case '}':
            --depth;
            break;
        default:
            break;
        }
    }
    return false;
}

// A decimal number as sign, significant digits and the power of ten of the first digit, so two
// spellings of one value compare equal ("1.50" and "1.5", "1e5" and "100000.0").
struct Decimal {
    bool negative = false;
    std::string digits; // no leading or trailing zeros; empty for zero
    long long exponent = 0;

    friend bool operator==(const Decimal&, const Decimal&) = default;
};

// Reads a number in JSON's grammar; nothing for anything else (the "null" a writer puts for a
// number that overflowed to infinity).
std::optional<Decimal> decimalOf(std::string_view text) {
    Decimal decimal;
    std::size_t at = 0;
    if (at < text.size() && text[at] == '-') {
        decimal.negative = true;
        ++at;
    }
    std::string digits;
    long long point = 0;
    auto isDigit = [&](std::size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    if (!isDigit(at)) {
        return std::nullopt;
    }
    for (; isDigit(at); ++at) {
        digits += text[at];
        ++point;
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; isDigit(at); ++at) {
            digits += text[at];
        }
    }
    long long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
            negativeExponent = text[at] == '-';
            ++at;
        }
        if (!isDigit(at)) {
            return std::nullopt;
        }
        // Far beyond any double's range, and small enough that nothing below overflows.
        constexpr long long kSaturated = 1'000'000'000'000LL;
        for (; isDigit(at); ++at) {
            exponent = std::min(kSaturated, exponent * 10 + (text[at] - '0'));
        }
        if (negativeExponent) {
            exponent = -exponent;
        }
    }
    if (at != text.size()) {
        return std::nullopt;
    }
    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return decimal;
    }
    const std::size_t last = digits.find_last_not_of('0');
    decimal.digits = digits.substr(first, last - first + 1);
    decimal.exponent = point - static_cast<long long>(first) + exponent;
    return decimal;
}

bool isIntegerText(std::string_view text) {
    return text.find_first_of(".eE") == std::string_view::npos;
}

// Stops at the first value that wouldn't come back as it was written.
class ExactnessCheck final : public nlohmann::json_sax<nlohmann::json> {
  public:
    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t value, const string_t& text) override {
        // The parser reads an integer too large for 64 bits as a double.
        if (isIntegerText(text)) {
            return false;
        }
        const auto read = decimalOf(text);
        const auto written = decimalOf(nlohmann::json(value).dump());
        return read && written && *read == *written;
    }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override {
        keys_.emplace_back();
        return true;
    }
    bool key(string_t& key) override { return keys_.back().insert(key).second; }
    bool end_object() override {
        keys_.pop_back();
        return true;
    }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

  private:
    std::vector<std::set<std::string>> keys_;
};

} // namespace

bool writesBackExactly(std::string_view bytes) {
    if (nestsDeeperThan(bytes, kMaxJsonDepth)) {
        return false;
    }
    ExactnessCheck check;
    return nlohmann::json::sax_parse(bytes.begin(), bytes.end(), &check);
}

std::optional<nlohmann::json> parseJsonDocument(std::string_view bytes) {
    if (nestsDeeperThan(bytes, kMaxJsonDepth)) {
        return std::nullopt;
    }
    auto document = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, /*allow_exceptions=*/false);
    if (document.is_discarded()) {
        return std::nullopt;
    }
    return document;
}

std::optional<std::int64_t> integerFromDouble(double value) {
    // 2^63 is exactly representable; every double below it and at or above -2^63 converts.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value != std::trunc(value) || value >= limit || value < -limit) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> jsonInteger(const nlohmann::json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue > static_cast<std::uint64_t>(INT64_MAX)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(unsignedValue);
    }
    if (value.is_number_float()) {
        return integerFromDouble(value.get<double>());
    }
    return std::nullopt;
}

std::optional<double> jsonNumber(const nlohmann::json& value) {
    if (!value.is_number()) {
        return std::nullopt;
    }
    return value.get<double>();
}

const nlohmann::json* jsonMember(const nlohmann::json& object, std::string_view key) {
    if (!object.is_object()) {
        return nullptr;
    }
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

} // namespace orlavo
