#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/Time.h"

namespace orlavo {

// Permission to read the user's events, numbered as the model and the settings show it.
enum class CalendarAuthorization : int {
    notDetermined = 0,
    restricted = 1,
    denied = 2,
    fullAccess = 3,
    writeOnly = 4,
};

enum class CalendarEventStatus { none, confirmed, tentative, canceled };

struct CalendarColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const CalendarColor&, const CalendarColor&) = default;
};

// One event, or one instance of a recurring event.
struct CalendarEvent {
    // Absent or empty when the event has none.
    std::optional<std::string> title;
    TimePoint start;
    // Equal to the start for an event written without an end.
    TimePoint end;
    bool allDay = false;
    CalendarEventStatus status = CalendarEventStatus::none;
    std::optional<std::string> url;
    std::optional<std::string> location;
    std::optional<std::string> notes;
    std::optional<CalendarColor> calendarColor;

    friend bool operator==(const CalendarEvent&, const CalendarEvent&) = default;
};

// The user's calendars, read only. Used on the main thread, and every callback runs there, never
// after the store is destroyed.
class CalendarStore {
  public:
    virtual ~CalendarStore() = default;

    virtual CalendarAuthorization authorizationStatus() const = 0;

    // Asks for access; `answer` runs later, once the status is known.
    virtual void requestAccess(std::function<void(bool granted)> answer) = 0;

    // The events of every calendar that overlap [from, to], recurring events expanded into
    // instances, in the store's order. `done` runs once, possibly before this returns.
    virtual void events(TimePoint from, TimePoint to,
                        std::function<void(std::vector<CalendarEvent>)> done) = 0;

    // Runs after any change of the calendars or of their events, for the store's whole life.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

} // namespace orlavo
