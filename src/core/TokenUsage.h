#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace orlavo {

// Token counts of one call or of a sum of calls. Sums saturate at the limits of the counts
// instead of overflowing; differences never go below zero.
struct TokenUsage {
    std::int64_t input = 0;
    std::int64_t output = 0;
    std::int64_t cacheRead = 0;
    std::int64_t cacheWrite = 0;

    std::int64_t total() const;

    TokenUsage& operator+=(const TokenUsage& other);
    friend TokenUsage operator+(TokenUsage a, const TokenUsage& b) { return a += b; }
    // Field by field, each max(0, a - b): a count that fell counts as zero.
    friend TokenUsage operator-(const TokenUsage& a, const TokenUsage& b);

    friend bool operator==(const TokenUsage&, const TokenUsage&) = default;

    nlohmann::json toJson() const;
    // All four members are required, each an integer.
    static std::optional<TokenUsage> fromJson(const nlohmann::json& json);
};

// Saturating arithmetic on counts.
std::int64_t addCounts(std::int64_t a, std::int64_t b);
std::int64_t subtractCounts(std::int64_t a, std::int64_t b);
// A count worked out in floating point (a rate, a sum of many), truncated toward zero; values past
// the limits of a count saturate there, and NaN gives 0.
std::int64_t countFromDouble(double value);

} // namespace orlavo
