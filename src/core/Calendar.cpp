#include "core/Calendar.h"

#include <algorithm>

#include <date/tz.h>

namespace orlavo {

namespace {

using std::chrono::seconds;

TimePoint fromSeconds(date::sys_seconds time) {
    using Duration = TimePoint::duration;
    constexpr auto earliest = std::chrono::ceil<seconds>(Duration::min());
    constexpr auto latest = std::chrono::floor<seconds>(Duration::max());
    const auto sinceEpoch = time.time_since_epoch();
    if (sinceEpoch < earliest) {
        return TimePoint::min();
    }
    if (sinceEpoch > latest) {
        return TimePoint::max();
    }
    return TimePoint(std::chrono::duration_cast<Duration>(sinceEpoch));
}

} // namespace

Calendar Calendar::utc() {
    return Calendar(nullptr);
}

std::optional<Calendar> Calendar::named(std::string_view zoneName) {
    if (zoneName.empty()) {
        return std::nullopt;
    }
    try {
        const date::time_zone* zone = date::locate_zone(zoneName);
        // Loads the zone's rules now, so that no later conversion can fail on a missing file.
        zone->get_info(date::sys_seconds{});
        return Calendar(zone);
    } catch (...) {
        // An unknown name, or no database on this system.
        return std::nullopt;
    }
}

std::string_view Calendar::zoneName() const {
    return zone_ ? zone_->name() : std::string_view("UTC");
}

TimePoint Calendar::startOfDay(TimePoint t) const {
    return startOfDay(t, 0);
}

TimePoint Calendar::startOfDay(TimePoint t, int days) const {
    // Any offset past the clock's range saturates the same way; this keeps the day count in range.
    constexpr int limit = 1'000'000;
    days = std::clamp(days, -limit, limit);
    const auto instant = std::chrono::floor<seconds>(t);
    const auto local = zone_ ? zone_->to_local(instant) : date::local_seconds(instant.time_since_epoch());
    const date::local_days day = std::chrono::floor<date::days>(local) + date::days(days);
    if (!zone_) {
        return fromSeconds(date::sys_seconds(day.time_since_epoch()));
    }
    // A midnight skipped by a DST gap resolves to the end of the gap.
    return fromSeconds(zone_->to_sys(day, date::choose::earliest));
}

TimePoint Calendar::startOfMonth(TimePoint t) const {
    const auto instant = std::chrono::floor<seconds>(t);
    const auto local = zone_ ? zone_->to_local(instant) : date::local_seconds(instant.time_since_epoch());
    const date::year_month_day ymd{std::chrono::floor<date::days>(local)};
    const date::local_days first{ymd.year() / ymd.month() / date::day(1)};
    if (!zone_) {
        return fromSeconds(date::sys_seconds(first.time_since_epoch()));
    }
    return fromSeconds(zone_->to_sys(first, date::choose::earliest));
}

int Calendar::daysInMonth(TimePoint t) const {
    const auto instant = std::chrono::floor<seconds>(t);
    const auto local = zone_ ? zone_->to_local(instant) : date::local_seconds(instant.time_since_epoch());
    const date::year_month_day ymd{std::chrono::floor<date::days>(local)};
    const date::year_month_day_last last{ymd.year() / ymd.month() / date::last};
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

} // namespace orlavo
