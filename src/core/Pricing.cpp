/*
 * Prices token usage from per-million-token rates. Pricing::rate takes the first table row whose
 * prefix starts the model name, so row order decides between overlapping prefixes, and fallback is
 * used when none matches.
 */
#include "core/Pricing.h"

#include <algorithm>

namespace orlavo {

double ModelRate::cost(const TokenUsage& usage, std::int64_t hourCacheWrite) const {
    // The hour-long cache writes are held between 0 and the total cache writes.
    const std::int64_t hour =
        std::clamp<std::int64_t>(hourCacheWrite, 0, std::max<std::int64_t>(usage.cacheWrite, 0));
    double sum = static_cast<double>(usage.input) * input + static_cast<double>(usage.output) * output +
                 static_cast<double>(usage.cacheRead) * cacheRead +
                 static_cast<double>(usage.cacheWrite - hour) * cacheWrite;
    if (hour > 0) {
        // Hour-long writes are billed at twice the input rate instead of cacheWrite; for example,
        // 1,000 tokens at input 3 add 0.006.
        sum += static_cast<double>(hour) * (2 * input);
    }
    return sum / 1'000'000;
}

ModelRate Pricing::rate(std::string_view model) {
    for (const Row& row : table) {
        if (model.starts_with(row.prefix)) {
            return row.rate;
        }
    }
    return fallback;
}

double Pricing::cost(const TokenUsage& usage, std::string_view model, std::int64_t hourCacheWrite) {
    return rate(model).cost(usage, hourCacheWrite);
}

} // namespace orlavo
