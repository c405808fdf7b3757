#pragma once

#include <optional>
#include <string>

#include <QColor>
#include <QLocale>
#include <QTimeZone>
#include <QUrl>

#include "core/Time.h"
#include "monitors/Meeting.h"
#include "panel/controls/ColorRole.h"
#include "platform/CalendarStore.h"

namespace orlavo {

struct MeetingButtonContent {
    enum class Kind {
        none,
        // Opens the meeting's join link (http or https only).
        join,
        // Opens the desktop's calendar application.
        openCalendar,
        // Opens the desktop's calendar accounts settings, else the calendar application.
        openCalendarSettings,
    };

    Kind kind = Kind::none;
    std::string label;
    // Only the join button has a symbol; it is also the only prominent one.
    std::string symbol;
    std::string accessibleName;
    // The join link, set only for a join button.
    QUrl link;

    friend bool operator==(const MeetingButtonContent&, const MeetingButtonContent&) = default;
};

struct MeetingTileInputs;

struct MeetingTileContent {
    // start ≤ systemNow < end.
    static bool inProgress(const Meeting& meeting, TimePoint systemNow);
    // "Now · ends 10:30", "in 7 min · 10:00–10:30", or the range alone an hour or more ahead; empty
    // without a meeting.
    static std::string timeText(const MeetingTileInputs& inputs);
    // The link when it is a well-formed http or https link with a host; nothing otherwise.
    static std::optional<QUrl> joinLink(const Meeting& meeting);
    static MeetingTileContent build(const MeetingTileInputs& inputs);

    static constexpr double kHeight = 84;
    static constexpr double kPadding = 14;
    static constexpr double kSpacing = 14;
    static constexpr double kRadius = 16;
    static constexpr double kDotSize = 7;

    std::string symbol = "calendar";
    ColorRole symbolColor = ColorRole::blue;
    // "In progress" or "Next meeting", shown in capitals.
    std::string caption;
    // The meeting's calendar colour, before its title.
    std::optional<QColor> calendarColor;
    std::string headline;
    // The line under the headline; empty when there is none.
    std::string detail;
    MeetingButtonContent button;

    friend bool operator==(const MeetingTileContent&, const MeetingTileContent&) = default;
};

// What the tile reads. `now` is the model's clock; `systemNow` the current time, read only for
// whether the meeting is in progress.
struct MeetingTileInputs {
    const std::optional<Meeting>& meeting;
    CalendarAuthorization status = CalendarAuthorization::notDetermined;
    TimePoint now;
    TimePoint systemNow;
    QLocale locale = QLocale::system();
    QTimeZone zone = QTimeZone::systemTimeZone();
};

} // namespace orlavo
