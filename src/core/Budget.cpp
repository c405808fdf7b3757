/*
 * Budget turns a month's spending into a status and a clamped share of the monthly amount, and
 * projects the month's total from the average pace since the local month began, using the Calendar
 * for that month's start and length. status runs its checks in a fixed order: no budget, then
 * over, then the 80% mark, then the projection. BurnRate sums the amounts that fall in a trailing
 * window and scales the sum to one hour.
 */
#include "core/Budget.h"

#include <algorithm>
#include <cmath>

#include "core/JsonValue.h"

namespace orlavo {

std::optional<BudgetStatus> BudgetStatus::fromRawValue(std::string_view raw) {
    // Matches raw text against each case's rawValue, so the names live in one place; unknown text
    // gives nothing.
    for (const Value value : {none, onTrack, warning, over}) {
        if (BudgetStatus(value).rawValue() == raw) {
            return BudgetStatus(value);
        }
    }
    return std::nullopt;
}

std::string_view BudgetStatus::rawValue() const {
    switch (value_) {
    case none:
        return "none";
    case onTrack:
        return "onTrack";
    case warning:
        return "warning";
    case over:
        return "over";
    }
    // Reached only when value_ holds a number outside the enum's cases.
    return "none";
}

// NaN needs its own test, since NaN < 0 is false and would otherwise be kept.
Budget::Budget(double amount) : monthlyUSD(std::isnan(amount) || amount < 0 ? 0 : amount) {}

double Budget::fraction(double spent) const {
    if (!isSet()) {
        return 0;
    }
    const double quotient = spent / monthlyUSD;
    // The quotient is NaN when spent is NaN; the clamp caps spending 120 of 100 at 1.
    return std::isnan(quotient) ? 0 : std::clamp(quotient, 0.0, 1.0);
}

double Budget::projectedMonth(double spent, TimePoint now, const Calendar& calendar) {
    const int days = calendar.daysInMonth(now);
    const TimePoint start = calendar.startOfMonth(now);
    const double elapsedDays = (epochSeconds(now) - epochSeconds(start)) / 86400;
    // Spent 50 after 10 days of a 30-day month projects 50 / 10 * 30 = 150. The one-hour floor
    // keeps the month's first moments from dividing by zero or a tiny span.
    return spent / std::max(elapsedDays, 1.0 / 24) * days;
}

BudgetStatus Budget::status(double spent, TimePoint now, const Calendar& calendar) const {
    // Negated so that NaN also counts as no budget: fromJson stores its number without the
    // constructor's check.
    if (!(monthlyUSD > 0)) {
        return BudgetStatus::none;
    }
    if (spent >= monthlyUSD) {
        return BudgetStatus::over;
    }
    // For example 85 spent of 100 is a warning.
    if (spent >= 0.8 * monthlyUSD) {
        return BudgetStatus::warning;
    }
    // Below 80%, a pace that would pass the budget by the month's end still warns.
    if (projectedMonth(spent, now, calendar) > monthlyUSD) {
        return BudgetStatus::warning;
    }
    return BudgetStatus::onTrack;
}

nlohmann::json Budget::toJson() const {
    return {{"monthlyUSD", monthlyUSD}};
}

std::optional<Budget> Budget::fromJson(const nlohmann::json& json) {
    const nlohmann::json* amount = jsonMember(json, "monthlyUSD");
    const auto value = amount ? jsonNumber(*amount) : std::nullopt;
    if (!value) {
        return std::nullopt;
    }
    Budget budget;
    budget.monthlyUSD = *value;
    return budget;
}

double BurnRate::perHour(std::span<const std::pair<TimePoint, double>> samples, TimePoint now,
                         double windowSeconds) {
    if (!(windowSeconds > 0)) {
        return 0;
    }
    // The window's start, or the clock's earliest point for a window longer than the clock holds.
    TimePoint start = TimePoint::min();
    // The window in clock ticks, derived from the clock's period.
    const double windowTicks = windowSeconds * TimePoint::period::den / TimePoint::period::num;
    // A window past this many ticks skips the cast and keeps the clock's earliest point as its
    // start.
    if (windowTicks < 9.0e18) {
        const auto window = TimePoint::duration(static_cast<TimePoint::rep>(windowTicks));
        TimePoint::rep first = 0;
        // On overflow the start stays at the clock's earliest point.
        if (!__builtin_sub_overflow(now.time_since_epoch().count(), window.count(), &first)) {
            start = TimePoint(TimePoint::duration(first));
        }
    }
    double sum = 0;
    bool any = false;
    for (const auto& [time, amount] : samples) {
        // The start is excluded and now is included; samples after now never count.
        if (start < time && time <= now) {
            sum += amount;
            any = true;
        }
    }
    // Example: 6 within an 1800-second window gives 6 * 3600 / 1800 = 12 an hour; no sample inside
    // gives 0.
    return any ? sum * 3600 / windowSeconds : 0;
}

} // namespace orlavo
