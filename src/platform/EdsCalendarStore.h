#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/CalendarStore.h"

namespace orlavo {

// The calendars of Evolution Data Server, which GNOME Calendar and the online accounts feed.
// Everything runs on the GLib default main context, which must be the main thread's loop.
// Access is "full" once the calendar service answers and "denied" when it can't be reached.
class EdsCalendarStore final : public CalendarStore {
  public:
    EdsCalendarStore();
    ~EdsCalendarStore() override;
    EdsCalendarStore(const EdsCalendarStore&) = delete;
    EdsCalendarStore& operator=(const EdsCalendarStore&) = delete;

    CalendarAuthorization authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    void events(TimePoint from, TimePoint to, std::function<void(std::vector<CalendarEvent>)> done) override;
    void setChangeHandler(std::function<void()> handler) override;

    // A calendar's colour as the desktop stores it: "#rgb", "#rrggbb", "#rrrrggggbbbb",
    // "rgb(r,g,b)" or "rgba(r,g,b,a)".
    static std::optional<CalendarColor> colorFromText(std::string_view text);

    // The events of iCalendar text that overlap [from, to], read as a calendar of the service is
    // read, without the service.
    static std::vector<CalendarEvent> eventsFromText(std::string_view icalendar, TimePoint from,
                                                     TimePoint to);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace orlavo
