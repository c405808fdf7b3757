/*
 * Implements the saturating arithmetic behind TokenUsage. addCounts and subtractCounts clamp to
 * the 64-bit limits instead of wrapping, and total, += and - are built field by field from them,
 * with - also flooring each field at zero. toJson and fromJson map the four counts to and from an
 * object with keys input, output, cacheRead and cacheWrite. fromJson rejects the whole object if
 * any key is missing or not an integer. countFromDouble brings floating-point counts into the same
 * range.
 */
#include "core/TokenUsage.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "core/JsonValue.h"

namespace orlavo {

std::int64_t addCounts(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    // A sum can only overflow in the direction of b's sign, so b picks the limit: max + 1 gives
    // max, min + (-1) gives min.
    if (__builtin_add_overflow(a, b, &sum)) {
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return sum;
}

std::int64_t subtractCounts(std::int64_t a, std::int64_t b) {
    std::int64_t difference = 0;
    // a - b overflows upward only when b is negative (0 - min) and downward only when b is
    // positive (min - 1), so b's sign picks the limit.
    if (__builtin_sub_overflow(a, b, &difference)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return difference;
}

std::int64_t TokenUsage::total() const {
    // Saturates at each step, so one field at max makes the total max rather than wrapping to a
    // negative value.
    return addCounts(addCounts(addCounts(input, output), cacheRead), cacheWrite);
}

TokenUsage& TokenUsage::operator+=(const TokenUsage& other) {
    input = addCounts(input, other.input);
    output = addCounts(output, other.output);
    cacheRead = addCounts(cacheRead, other.cacheRead);
    cacheWrite = addCounts(cacheWrite, other.cacheWrite);
    return *this;
}

TokenUsage operator-(const TokenUsage& a, const TokenUsage& b) {
    const auto clamped = [](std::int64_t x, std::int64_t y) {
        // A difference that saturated at min, as in min - 1, is lifted to 0 here like any other
        // negative result.
        return std::max<std::int64_t>(0, subtractCounts(x, y));
    };
    return {clamped(a.input, b.input), clamped(a.output, b.output), clamped(a.cacheRead, b.cacheRead),
            clamped(a.cacheWrite, b.cacheWrite)};
}

nlohmann::json TokenUsage::toJson() const {
    return {{"input", input}, {"output", output}, {"cacheRead", cacheRead}, {"cacheWrite", cacheWrite}};
}

std::optional<TokenUsage> TokenUsage::fromJson(const nlohmann::json& json) {
    const auto count = [&json](const char* key) -> std::optional<std::int64_t> {
        const nlohmann::json* member = jsonMember(json, key);
        return member ? jsonInteger(*member) : std::nullopt;
    };
    const auto in = count("input");
    const auto out = count("output");
    const auto read = count("cacheRead");
    const auto write = count("cacheWrite");
    if (!in || !out || !read || !write) {
        return std::nullopt;
    }
    return TokenUsage{*in, *out, *read, *write};
}

std::int64_t countFromDouble(double value) {
    // 2^63 is the first double past the largest count; converting it or anything above is undefined.
    constexpr double kLimit = 9'223'372'036'854'775'808.0;
    if (std::isnan(value)) {
        return 0;
    }
    // -kLimit is exactly -2^63, which int64 can hold, so this branch returns the same value the
    // cast would give.
    if (value >= kLimit) {
        return INT64_MAX;
    }
    if (value <= -kLimit) {
        return INT64_MIN;
    }
    return static_cast<std::int64_t>(value);
}

} // namespace orlavo
