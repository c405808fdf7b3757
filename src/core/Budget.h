#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Calendar.h"
#include "core/Time.h"

namespace orlavo {

class BudgetStatus {
  public:
    enum Value { none, onTrack, warning, over };

    constexpr BudgetStatus(Value value) : value_(value) {}
    static std::optional<BudgetStatus> fromRawValue(std::string_view raw);

    std::string_view rawValue() const;
    // Compares and switches as its case.
    constexpr operator Value() const { return value_; }

  private:
    Value value_;
};

// A monthly spending budget in US dollars; 0 means none.
struct Budget {
    double monthlyUSD = 0;

    Budget() = default;
    // A negative amount or one that is not a number becomes 0.
    explicit Budget(double monthlyUSD);

    bool isSet() const { return monthlyUSD > 0; }
    // Spent share of the budget, 0 to 1; 0 without a budget.
    double fraction(double spent) const;
    BudgetStatus status(double spent, TimePoint now, const Calendar& calendar) const;

    // What spending at this month's average pace so far reaches by the month's end.
    static double projectedMonth(double spent, TimePoint now, const Calendar& calendar);

    friend bool operator==(const Budget&, const Budget&) = default;

    nlohmann::json toJson() const;
    // Takes the stored number unchanged.
    static std::optional<Budget> fromJson(const nlohmann::json& json);
};

namespace BurnRate {
// The per-hour rate of the amounts whose time t satisfies now - window < t <= now (seconds).
double perHour(std::span<const std::pair<TimePoint, double>> samples, TimePoint now, double windowSeconds);
} // namespace BurnRate

} // namespace orlavo
