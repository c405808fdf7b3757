/*
 * Works out the meeting tile's texts and button from the meeting, the calendar authorization and
 * two clocks. build first handles calendar access, then the case with no meeting, and only then
 * fills the headline, detail and button from the meeting. timeText uses the system clock to decide
 * whether the meeting is in progress and the model clock to count the minutes to its start.
 */
#include "panel/tiles/MeetingTileContent.h"

#include <chrono>
#include <cmath>
#include <limits>

#include <QDateTime>

#include "core/OutsideText.h"
#include "panel/controls/DisplayNumbers.h"

namespace orlavo {

namespace {

std::string timeOfDay(TimePoint time, const MeetingTileInputs& inputs) {
    return DisplayNumbers::timeOfDay(time, inputs.locale, inputs.zone);
}

// Seconds from `from` to `to`, exact for any two time points: a difference too large for the
// clock's ticks saturates instead of wrapping.
double secondsBetween(TimePoint from, TimePoint to) {
    TimePoint::rep ticks = 0;
    // __builtin_sub_overflow is a GCC and Clang builtin that reports when the tick difference does
    // not fit the representation.
    if (__builtin_sub_overflow(to.time_since_epoch().count(), from.time_since_epoch().count(), &ticks)) {
        ticks = to > from ? std::numeric_limits<TimePoint::rep>::max()
                          : std::numeric_limits<TimePoint::rep>::min();
    }
    return std::chrono::duration_cast<Seconds>(TimePoint::duration(ticks)).count();
}

} // namespace

bool MeetingTileContent::inProgress(const Meeting& meeting, TimePoint systemNow) {
    return meeting.start <= systemNow && systemNow < meeting.end;
}

std::string MeetingTileContent::timeText(const MeetingTileInputs& inputs) {
    if (!inputs.meeting) {
        return {};
    }
    const Meeting& meeting = *inputs.meeting;
    const std::string end = timeOfDay(meeting.end, inputs);
    if (inProgress(meeting, inputs.systemNow)) {
        return "Now · ends " + end;
    }
    const std::string range = timeOfDay(meeting.start, inputs) + "–" + end;
    // Minutes round up: a start 430 seconds away gives 7.17, shown as "in 8 min". A start 60
    // minutes or more away shows the range alone.
    const std::int64_t minutes =
        DisplayNumbers::whole(std::ceil(secondsBetween(inputs.now, meeting.start) / 60.0));
    if (minutes > 59) {
        return range;
    }
    return "in " + std::to_string(minutes) + " min · " + range;
}

std::optional<QUrl> MeetingTileContent::joinLink(const Meeting& meeting) {
    if (!meeting.joinURL) {
        return std::nullopt;
    }
    // StrictMode rejects malformed input instead of repairing it; the scheme is compared
    // case-insensitively, and a link without a host is refused.
    const QUrl url(QString::fromStdString(*meeting.joinURL), QUrl::StrictMode);
    const QString scheme = url.scheme();
    const bool web = scheme.compare(QLatin1String("http"), Qt::CaseInsensitive) == 0 ||
                     scheme.compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (!url.isValid() || !web || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url;
}

MeetingTileContent MeetingTileContent::build(const MeetingTileInputs& inputs) {
    MeetingTileContent tile;
    const std::optional<Meeting>& meeting = inputs.meeting;
    tile.caption = meeting && inProgress(*meeting, inputs.systemNow) ? "In progress" : "Next meeting";
    switch (inputs.status) {
    case CalendarAuthorization::restricted:
    case CalendarAuthorization::denied:
        tile.button = {MeetingButtonContent::Kind::openCalendarSettings,
                       "Open Calendar Settings",
                       "",
                       "Open Calendar Settings",
                       {}};
        // Restricted and denied add the settings button, then share the write-only headline and
        // detail; write-only gets no button.
        [[fallthrough]];
    case CalendarAuthorization::writeOnly:
        tile.headline = "Calendar access is off";
        tile.detail = "Add a calendar in your calendar app, or start the desktop's calendar service.";
        return tile;
    case CalendarAuthorization::fullAccess:
        break;
    case CalendarAuthorization::notDetermined:
    // Any status not listed, such as notDetermined, shows only the connecting headline with no
    // button.
    default:
        tile.headline = "Connecting to your calendars…";
        return tile;
    }
    if (!meeting) {
        tile.headline = "No more meetings today";
        tile.detail = "Enjoy the quiet.";
        return tile;
    }
    if (meeting->calendarColor) {
        const CalendarColor& color = *meeting->calendarColor;
        tile.calendarColor = QColor(color.red, color.green, color.blue);
    }
    tile.headline = OutsideText::isolated(meeting->title, OutsideText::kNameLength);
    tile.detail = timeText(inputs);
    if (meeting->provider) {
        // The provider is appended after the time text and also names the join button, falling
        // back to "meeting".
        tile.detail += " · " + *meeting->provider;
    }
    if (const std::optional<QUrl> link = joinLink(*meeting)) {
        tile.button = {MeetingButtonContent::Kind::join, "Join", "video.fill",
                       "Join " + meeting->provider.value_or("meeting"), *link};
    } else {
        // A meeting without a usable join link still gets a button, and that button opens the
        // calendar.
        tile.button = {MeetingButtonContent::Kind::openCalendar, "Open Calendar", "", "Open Calendar", {}};
    }
    return tile;
}

} // namespace orlavo
