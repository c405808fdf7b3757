#include "core/Pricing.h"

namespace orlavo {

double ModelRate::cost(const TokenUsage& usage) const {
    const double sum = static_cast<double>(usage.input) * input + static_cast<double>(usage.output) * output +
                       static_cast<double>(usage.cacheRead) * cacheRead +
                       static_cast<double>(usage.cacheWrite) * cacheWrite;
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

double Pricing::cost(const TokenUsage& usage, std::string_view model) {
    return rate(model).cost(usage);
}

} // namespace orlavo
