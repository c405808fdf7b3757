/*
 * Tests MeetingTileContent, which builds the next-meeting tile from a MeetingTileInputs snapshot:
 * the text of the time, the headline, the caption, the colour and the button. Each snapshot
 * carries two clocks. The model's now drives the countdown, and the system's now decides whether a
 * meeting is in progress. Locale and zone shape every time of day. Further cases cover each
 * calendar permission state, which links may become a Join button, the isolating and capping of
 * titles, and DisplayNumbers::shortTimeFormat across every locale Qt knows.
 */
#include <gtest/gtest.h>

#include "panel/controls/DisplayNumbers.h"
#include "panel/tiles/MeetingTileContent.h"

using namespace orlavo;
using namespace std::chrono_literals;
using Kind = MeetingButtonContent::Kind;

namespace {

// 2024-05-14 10:00:00 UTC.
const TimePoint kNow = TimePoint(1'715'680'800s);

// The title is always "Design review" and there is no calendar colour, unless a test sets one
// afterwards.
Meeting meeting(TimePoint start, TimePoint end, std::optional<std::string> link = std::nullopt,
                std::optional<std::string> provider = std::nullopt) {
    return Meeting{"Design review", start, end, std::move(link), std::move(provider), std::nullopt};
}

// The model clock is pinned to kNow, and only the system clock varies. Times print in German
// format in UTC, which gives 24-hour "HH:mm".
MeetingTileInputs inputs(const std::optional<Meeting>& next, TimePoint systemNow = kNow,
                         CalendarAuthorization status = CalendarAuthorization::fullAccess) {
    return MeetingTileInputs{
        next, status, kNow, systemNow, QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()};
}

} // namespace

TEST(MeetingTileContent, TimeTextReadsTheModelClockUnlessInProgress) {
    // Minutes are rounded up, so 6 min + 1 ns reads "in 7 min". The countdown is shown only while
    // the rounded value is at most 59: 59 min + 1 s rounds to 60 and shows only the range. A start
    // behind the model clock gives a negative count, for example −2000 h = −120000 min. In
    // progress means start ≤ system now < end, so a meeting is not in progress at its end instant.
    const struct {
        const char* name;
        TimePoint start;
        TimePoint end;
        TimePoint systemNow;
        const char* expected;
    } cases[] = {
        {"59 minutes ahead", kNow + 59min, kNow + 90min, kNow, "in 59 min · 10:59–11:30"},
        {"59 minutes and a second", kNow + 59min + 1s, kNow + 90min, kNow, "10:59–11:30"},
        {"a part minute rounds up", kNow + 6min + 1ns, kNow + 30min, kNow, "in 7 min · 10:06–10:30"},
        {"the model clock, not the system's", kNow + 10min, kNow + 30min, kNow + 3min,
         "in 10 min · 10:10–10:30"},
        {"starting at the model's now", kNow, kNow + 30min, kNow - 1s, "in 0 min · 10:00–10:30"},
        {"behind the model clock, not in progress", kNow - 5min, kNow + 30min, kNow - 10min,
         "in -5 min · 09:55–10:30"},
        {"far behind", kNow - 2000h, kNow - 1999h, kNow, "in -120000 min · 02:00–03:00"},
        {"in progress by the system clock", kNow + 30min, kNow + 90min, kNow + 45min, "Now · ends 11:30"},
        {"in progress from its first instant", kNow + 30min, kNow + 90min, kNow + 30min, "Now · ends 11:30"},
        {"over at its end", kNow - 30min, kNow, kNow, "in -30 min · 09:30–10:00"},
    };
    for (const auto& c : cases) {
        const std::optional<Meeting> next = meeting(c.start, c.end);
        EXPECT_EQ(MeetingTileContent::timeText(inputs(next, c.systemNow)), c.expected) << c.name;
    }
    // With no meeting the time text is empty.
    EXPECT_EQ(MeetingTileContent::timeText(inputs(std::nullopt)), "");
}

TEST(MeetingTileContent, TimesFollowTheLocaleAndZone) {
    const std::optional<Meeting> next = meeting(kNow + 90min, kNow + 120min);
    MeetingTileInputs american = inputs(next);
    american.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    american.zone = QTimeZone("America/New_York");
    const std::string text = MeetingTileContent::timeText(american);
    // 07:30 and 08:00 in New York, in the American short form.
    EXPECT_NE(text.find("7:30"), std::string::npos) << text;
    EXPECT_NE(text.find("AM"), std::string::npos) << text;
    // The absent "07:30" shows that the American short form drops the leading zero of the hour.
    EXPECT_EQ(text.find("07:30"), std::string::npos) << text;
}

TEST(MeetingTileContent, TimesAreHoursAndMinutesUnderTheCLocale) {
    // Seconds affect the countdown but not the times shown. 46 min 30 s rounds up to 47, while
    // 10:46:30 and 11:47:10 print as 10:46 and 11:47.
    const std::optional<Meeting> next = meeting(kNow + 46min + 30s, kNow + 107min + 10s);
    MeetingTileInputs c = inputs(next);
    c.locale = QLocale::c();
    EXPECT_EQ(MeetingTileContent::timeText(c), "in 47 min · 10:46–11:47");
    EXPECT_EQ(MeetingTileContent::timeText(inputs(next, kNow + 50min)), "Now · ends 11:47");
}

// A short time of day is hours and minutes in every locale Qt knows: whatever the locale's short
// format, seconds and their fractions are gone, hours and minutes stay.
TEST(ShortTimeFormat, HoursAndMinutesInEveryLocale) {
    for (const QLocale& locale :
         QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        const QString format = DisplayNumbers::shortTimeFormat(locale);
        // Characters between apostrophes are literal text in a Qt format, so they are skipped
        // before the letters are checked. A doubled apostrophe toggles twice and leaves the state
        // as it was.
        QString unquoted;
        bool quoted = false;
        for (const QChar c : format) {
            if (c == QLatin1Char('\'')) {
                quoted = !quoted;
            } else if (!quoted) {
                unquoted += c;
            }
        }
        const std::string name = locale.name().toStdString();
        EXPECT_FALSE(unquoted.contains(QLatin1Char('s'))) << name << " " << format.toStdString();
        EXPECT_FALSE(unquoted.contains(QLatin1Char('z'))) << name << " " << format.toStdString();
        EXPECT_TRUE(unquoted.contains(QLatin1Char('m'))) << name << " " << format.toStdString();
        EXPECT_TRUE(unquoted.contains(QLatin1Char('h')) || unquoted.contains(QLatin1Char('H')))
            << name << " " << format.toStdString();
    }
    EXPECT_EQ(DisplayNumbers::shortTimeFormat(QLocale::c()), "HH:mm");
    EXPECT_EQ(DisplayNumbers::shortTimeFormat(QLocale(QLocale::German, QLocale::Germany)), "HH:mm");
}

TEST(MeetingTileContent, ContentAndButtonByStatus) {
    const std::optional<Meeting> none;
    const std::optional<Meeting> later = meeting(kNow + 7min, kNow + 37min);
    const std::string off = "Add a calendar in your calendar app, or start the desktop's calendar service.";
    // `meeting` holds a reference to `none` or `later`, which outlive the array. Restricted and
    // denied offer the settings button, but write-only shows the same text with no button. A
    // status value outside the enum falls back to the not-determined text. No button here carries
    // a link, because `later` has none.
    const struct {
        const char* name;
        CalendarAuthorization status;
        const std::optional<Meeting>& meeting;
        const char* headline;
        std::string detail;
        Kind button;
        const char* buttonLabel;
    } cases[] = {
        {"not determined", CalendarAuthorization::notDetermined, later, "Connecting to your calendars…", "",
         Kind::none, ""},
        {"restricted", CalendarAuthorization::restricted, later, "Calendar access is off", off,
         Kind::openCalendarSettings, "Open Calendar Settings"},
        {"denied", CalendarAuthorization::denied, none, "Calendar access is off", off,
         Kind::openCalendarSettings, "Open Calendar Settings"},
        {"write only", CalendarAuthorization::writeOnly, later, "Calendar access is off", off, Kind::none,
         ""},
        {"full, no meeting", CalendarAuthorization::fullAccess, none, "No more meetings today",
         "Enjoy the quiet.", Kind::none, ""},
        {"full, a meeting without a link", CalendarAuthorization::fullAccess, later,
         "\u2068Design review\u2069", "in 7 min · 10:07–10:37", Kind::openCalendar, "Open Calendar"},
        {"an unknown status", static_cast<CalendarAuthorization>(9), later, "Connecting to your calendars…",
         "", Kind::none, ""},
    };
    for (const auto& c : cases) {
        const MeetingTileContent tile = MeetingTileContent::build(inputs(c.meeting, kNow, c.status));
        EXPECT_EQ(tile.caption, "Next meeting") << c.name;
        EXPECT_EQ(tile.headline, c.headline) << c.name;
        EXPECT_EQ(tile.detail, c.detail) << c.name;
        EXPECT_EQ(tile.button.kind, c.button) << c.name;
        EXPECT_EQ(tile.button.label, c.buttonLabel) << c.name;
        EXPECT_TRUE(tile.button.link.isEmpty()) << c.name;
        EXPECT_EQ(tile.symbol, "calendar");
    }
}

TEST(MeetingTileContent, JoinOnlyForWebLinks) {
    // A link becomes Join only if its scheme is http or https, matched in any case, and it has a
    // host without spaces. Any other link falls back to Open Calendar with an empty link. The
    // spoken name uses the provider if one is given and "meeting" otherwise.
    const struct {
        const char* link;
        std::optional<std::string> provider;
        Kind kind;
        const char* accessibleName;
    } cases[] = {
        {"https://meet.example.com/abc-defg", "Google Meet", Kind::join, "Join Google Meet"},
        {"http://zoom.example.com/j/1", std::nullopt, Kind::join, "Join meeting"},
        {"HTTPS://meet.example.com/x", std::nullopt, Kind::join, "Join meeting"},
        {"javascript:alert(1)", std::nullopt, Kind::openCalendar, "Open Calendar"},
        {"file:///etc/passwd", std::nullopt, Kind::openCalendar, "Open Calendar"},
        {"zoommtg://zoom.us/join?confno=1", "Zoom", Kind::openCalendar, "Open Calendar"},
        {"https:///no-host", std::nullopt, Kind::openCalendar, "Open Calendar"},
        {"https://exa mple.com/", std::nullopt, Kind::openCalendar, "Open Calendar"},
    };
    for (const auto& c : cases) {
        const std::optional<Meeting> next = meeting(kNow + 7min, kNow + 37min, c.link, c.provider);
        const MeetingTileContent tile = MeetingTileContent::build(inputs(next));
        EXPECT_EQ(tile.button.kind, c.kind) << c.link;
        EXPECT_EQ(tile.button.accessibleName, c.accessibleName) << c.link;
        if (c.kind == Kind::join) {
            EXPECT_EQ(tile.button.label, "Join");
            EXPECT_EQ(tile.button.symbol, "video.fill");
            // The button keeps the link as QUrl parsed it from the meeting's text.
            EXPECT_EQ(tile.button.link, QUrl(QString::fromUtf8(c.link))) << c.link;
        } else {
            EXPECT_TRUE(tile.button.link.isEmpty()) << c.link;
        }
    }
}

TEST(MeetingTileContent, TitleIsIsolatedAndCapped) {
    // Override characters are removed and the title is wrapped in one isolate. A title over 120
    // characters keeps 119 plus an ellipsis, as agent names do.
    const struct {
        const char* label;
        std::string title;
        std::string headline;
    } cases[] = {
        {"an override stays inside the title", "Standup \u202Egnp.exe", "\u2068Standup gnp.exe\u2069"},
        {"right-to-left title", "\u05E4\u05D2\u05D9\u05E9\u05D4",
         "\u2068\u05E4\u05D2\u05D9\u05E9\u05D4\u2069"},
        {"a megabyte title", std::string(1 << 20, 'm'), "\u2068" + std::string(119, 'm') + "\u2026\u2069"},
    };
    for (const auto& c : cases) {
        std::optional<Meeting> next = meeting(kNow + 7min, kNow + 37min);
        next->title = c.title;
        const MeetingTileContent tile = MeetingTileContent::build(inputs(next));
        EXPECT_EQ(tile.headline, c.headline) << c.label;
        EXPECT_EQ(tile.detail, "in 7 min · 10:07–10:37") << c.label;
    }
}

TEST(MeetingTileContent, InProgressCaptionProviderAndColour) {
    // Started 10 minutes before the model's now and ending 20 after, so the system clock at kNow
    // puts it in progress.
    std::optional<Meeting> now = meeting(kNow - 10min, kNow + 20min, "https://zoom.example.com/j/1", "Zoom");
    now->calendarColor = CalendarColor{200, 30, 40};
    const MeetingTileContent tile = MeetingTileContent::build(inputs(now));
    EXPECT_EQ(tile.caption, "In progress");
    EXPECT_EQ(tile.detail, "Now · ends 10:20 · Zoom");
    EXPECT_EQ(tile.calendarColor, QColor(200, 30, 40));
    EXPECT_EQ(tile.button.accessibleName, "Join Zoom");

    // The caption reads the system clock in every permission state.
    EXPECT_EQ(MeetingTileContent::build(inputs(now, kNow, CalendarAuthorization::notDetermined)).caption,
              "In progress");
    // At the meeting's end instant the caption goes back to "Next meeting", because the end is
    // exclusive.
    EXPECT_EQ(MeetingTileContent::build(inputs(now, kNow + 20min)).caption, "Next meeting");
    EXPECT_EQ(MeetingTileContent::build(inputs(meeting(kNow, kNow + 1min))).calendarColor, std::nullopt);
    EXPECT_EQ(MeetingTileContent::kHeight, 84);
}
