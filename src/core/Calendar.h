#pragma once

#include <optional>
#include <string_view>

#include "core/Time.h"

namespace date {
class time_zone;
}

namespace orlavo {

// The user's calendar: the Gregorian calendar in one time zone. Days and months are those of
// the zone's local clock. Results that would fall outside what a time point holds saturate.
class Calendar {
  public:
    static Calendar utc();
    // A zone of the system's time-zone database by name, such as "Europe/Berlin".
    static std::optional<Calendar> named(std::string_view zoneName);

    std::string_view zoneName() const;

    // The earliest instant of the local day that holds t (midnight, or the end of a DST gap
    // that swallowed midnight).
    TimePoint startOfDay(TimePoint t) const;
    // The start of the local day that lies `days` calendar days after the day of t.
    TimePoint startOfDay(TimePoint t, int days) const;
    // The start of the first day of the local month that holds t.
    TimePoint startOfMonth(TimePoint t) const;
    // The number of days of the month that holds t, 28 to 31.
    int daysInMonth(TimePoint t) const;

    friend bool operator==(const Calendar&, const Calendar&) = default;

  private:
    explicit Calendar(const date::time_zone* zone) : zone_(zone) {}

    // Null is UTC, which needs no database.
    const date::time_zone* zone_ = nullptr;
};

} // namespace orlavo
