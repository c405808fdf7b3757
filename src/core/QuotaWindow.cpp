/*
 * Names quota windows and ranks their use. label turns minutes into short text, of maps a percent
 * to a level, and mostUrgent ranks windows with of.
 */
#include "core/QuotaWindow.h"

#include <tuple>

namespace orlavo {

std::string QuotaWindow::label() const {
    if (!minutes || *minutes < 1) {
        return "Limit";
    }
    const std::int64_t m = *minutes;
    // Seven days is checked first, or it would read "7d".
    if (m == 10080) {
        return "Week";
    }
    // For example, 2880 gives "2d", 300 gives "5h", and 90 gives "90m".
    if (m % 1440 == 0) {
        return std::to_string(m / 1440) + "d";
    }
    if (m % 60 == 0) {
        return std::to_string(m / 60) + "h";
    }
    return std::to_string(m) + "m";
}

std::optional<LimitLevel> LimitLevel::fromRawValue(int raw) {
    switch (raw) {
    case ok:
    case warning:
    case critical:
        return LimitLevel(static_cast<Value>(raw));
    default:
        return std::nullopt;
    }
}

LimitLevel LimitLevel::of(std::optional<double> usedPercent) {
    if (!usedPercent) {
        return ok;
    }
    if (*usedPercent >= 95) {
        return critical;
    }
    if (*usedPercent >= 80) {
        return warning;
    }
    return ok;
}

std::optional<QuotaWindow> LimitLevel::mostUrgent(const std::vector<QuotaWindow>& windows, TimePoint now) {
    std::optional<QuotaWindow> best;
    for (const QuotaWindow& window : windows) {
        // Windows that have already reset, or that carry no percent, are skipped.
        if (!(window.resetsAt > now) || !window.usedPercent) {
            continue;
        }
        const LimitLevel level = of(window.usedPercent);
        // Windows below 80% are never returned, so the result is empty when nothing has reached
        // that level.
        if (level == ok) {
            continue;
        }
        // The tuple compares the level first and then the reset time. A full tie keeps the window
        // that came first.
        if (!best || std::tuple(level, window.resetsAt) > std::tuple(of(best->usedPercent), best->resetsAt)) {
            best = window;
        }
    }
    return best;
}

} // namespace orlavo
