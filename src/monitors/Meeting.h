#pragma once

#include <optional>
#include <string>

#include "core/Time.h"
#include "platform/CalendarStore.h"

namespace orlavo {

// The next or current calendar meeting, as the panel shows it.
struct Meeting {
    static constexpr const char* kUntitled = "Untitled";

    std::string title;
    TimePoint start;
    TimePoint end;
    // An http or https link only.
    std::optional<std::string> joinURL;
    std::optional<std::string> provider;
    std::optional<CalendarColor> calendarColor;

    friend bool operator==(const Meeting&, const Meeting&) = default;
};

} // namespace orlavo
