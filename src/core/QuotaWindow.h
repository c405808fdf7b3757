#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Time.h"

namespace orlavo {

// One limit window of a coding tool.
struct QuotaWindow {
    std::optional<std::int64_t> minutes;
    std::optional<double> usedPercent;
    TimePoint resetsAt;
    // The system's own estimate (the Claude block from message times), without a percent.
    bool estimated = false;

    // The short name shown in the panel: "5h", "Week", "1d", "90m", "Limit".
    std::string label() const;

    friend bool operator==(const QuotaWindow&, const QuotaWindow&) = default;
};

class LimitLevel {
  public:
    enum Value : int { ok = 0, warning = 1, critical = 2 };

    constexpr LimitLevel(Value value) : value_(value) {}
    static std::optional<LimitLevel> fromRawValue(int raw);

    static LimitLevel of(std::optional<double> usedPercent);
    // The one window worth an alert: the highest level, then the later reset.
    static std::optional<QuotaWindow> mostUrgent(const std::vector<QuotaWindow>& windows, TimePoint now);

    constexpr int rawValue() const { return value_; }
    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

} // namespace orlavo
