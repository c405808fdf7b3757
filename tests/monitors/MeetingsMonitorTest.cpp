/*
 * Tests MeetingsMonitor in two ways: the static nextMeeting choice is checked against tables of
 * events at a fixed instant, and a live monitor runs over a MemoryCalendarStore. The test drives
 * the store's change announcements, deferred queries and permission answers by hand. The fixture
 * gives the monitor a clock fixed at kNow and a chosen refresh interval, and collects each report
 * with its authorization status. The tests pin down when reports happen: never at construction, at
 * once on start and on each timer tick, on every store change even after stop, once per permission
 * answer, and only for the newest outstanding query. A last test checks that GLib sources run on
 * the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QTimer>
#include <glib.h>

#include "monitors/GlibMainContext.h"
#include "monitors/MeetingsMonitor.h"
#include "platform/MemoryCalendarStore.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

const TimePoint kNow = TimePoint{} + 1'772'452'800s;

// Only the title and times are set; every other field keeps CalendarEvent's defaults, so tests
// change status, allDay or links themselves.
CalendarEvent timed(const char* title, TimePoint start, TimePoint end) {
    CalendarEvent event;
    event.title = title;
    event.start = start;
    event.end = end;
    return event;
}

struct Report {
    std::optional<Meeting> meeting;
    CalendarAuthorization status;
};

// A monitor over the in-memory store, with a fixed clock and its reports collected.
class MeetingsMonitorTest : public ::testing::Test {
  protected:
    void SetUp() override { orlavo::test::ensureWidgetApplication(); }

    // Each call replaces both the store and the monitor, so loops get a fresh pair. The store is
    // seeded with one event, "Standup", from ten to twenty-five minutes after kNow.
    MeetingsMonitor& makeMonitor(CalendarAuthorization status = CalendarAuthorization::fullAccess,
                                 std::chrono::milliseconds interval = MeetingsMonitor::kRefreshInterval) {
        auto owned = std::make_unique<MemoryCalendarStore>();
        // The monitor takes ownership of the store, so this raw pointer is valid only as long as
        // the current monitor lives.
        store = owned.get();
        store->status = status;
        store->storedEvents = {timed("Standup", kNow + 10min, kNow + 25min)};
        // Assigning a new monitor destroys the previous one together with the store it owned.
        monitor = std::make_unique<MeetingsMonitor>(
            std::move(owned),
            [this](const std::optional<Meeting>& meeting, CalendarAuthorization reported) {
                reports.push_back({meeting, reported});
            },
            MeetingsMonitor::Options{[] { return kNow; }, interval});
        return *monitor;
    }

    // Requires at least one report; returns nullopt when the last report carries no meeting.
    std::optional<std::string> lastTitle() const {
        return reports.back().meeting ? std::optional(reports.back().meeting->title) : std::nullopt;
    }

    MemoryCalendarStore* store = nullptr;
    std::unique_ptr<MeetingsMonitor> monitor;
    std::vector<Report> reports;
};

} // namespace

TEST(MeetingsMonitorChoice, PicksTheEarliestTimedEventThatIsNotOver) {
    auto allDay = timed("Holiday", kNow - 12h, kNow + 12h);
    allDay.allDay = true;
    auto canceled = timed("Canceled", kNow + 5min, kNow + 35min);
    canceled.status = CalendarEventStatus::canceled;
    auto tentative = timed("Tentative", kNow + 5min, kNow + 35min);
    tentative.status = CalendarEventStatus::tentative;
    const auto ended = timed("Ended", kNow - 1h, kNow - 1min);
    // An end equal to now counts as over, so "Ends now" is never chosen.
    const auto endsNow = timed("Ends now", kNow - 1h, kNow);
    const auto running = timed("Running", kNow - 30min, kNow + 30min);
    const auto soon = timed("Soon", kNow + 10min, kNow + 40min);
    const auto soonToo = timed("Soon too", kNow + 10min, kNow + 20min);
    // A zero-length event still counts while its instant is ahead of now, but not once it is
    // behind, as "Old reminder" shows.
    const auto noEndAhead = timed("Reminder", kNow + 2min, kNow + 2min);
    const auto noEndBehind = timed("Old reminder", kNow - 2min, kNow - 2min);
    const auto earlierOverlap = timed("Long workshop", kNow - 2h, kNow + 1h);
    // Instances of one recurring event: yesterday's is over, today's is next.
    const auto yesterday = timed("Daily", kNow - 24h + 5min, kNow - 24h + 20min);
    const auto today = timed("Daily", kNow + 5min, kNow + 20min);

    struct Case {
        const char* name;
        std::vector<CalendarEvent> events;
        std::optional<std::string> title;
        std::optional<TimePoint> start;
    };
    // Ties on start go to whichever event the store listed first, whatever their ends: Soon (ends
    // +40min) and Soon too (ends +20min) swap winners when swapped. Among running and upcoming
    // events, the earliest start wins.
    const Case cases[] = {
        {"nothing", {}, std::nullopt, std::nullopt},
        {"never all-day, canceled or ended",
         {allDay, canceled, ended, endsNow, noEndBehind},
         std::nullopt,
         std::nullopt},
        {"in progress wins over later", {soon, running}, "Running", kNow - 30min},
        {"same start: the store's first", {soon, soonToo}, "Soon", kNow + 10min},
        {"same start, other order", {soonToo, soon}, "Soon too", kNow + 10min},
        {"overlapping: the earlier start", {running, earlierOverlap}, "Long workshop", kNow - 2h},
        {"tentative counts", {soon, tentative}, "Tentative", kNow + 5min},
        {"an event without an end ahead", {soon, noEndAhead}, "Reminder", kNow + 2min},
        {"recurring instances", {yesterday, soon, today}, "Daily", kNow + 5min},
        {"after skipped ones", {allDay, canceled, ended, soon}, "Soon", kNow + 10min},
    };
    for (const Case& c : cases) {
        const auto meeting = MeetingsMonitor::nextMeeting(c.events, kNow);
        EXPECT_EQ(meeting ? std::optional(meeting->title) : std::nullopt, c.title) << c.name;
        EXPECT_EQ(meeting ? std::optional(meeting->start) : std::nullopt, c.start) << c.name;
    }
}

// In the first check, the url field holds no recognised meeting link, so the link is taken from
// the location, ahead of the one in the notes.
TEST(MeetingsMonitorChoice, BuildsTheMeetingFromTheEvent) {
    auto event = timed("Planning", kNow + 5min, kNow + 50min);
    event.url = "https://example.com/agenda";
    event.location = "Room 4, or https://acme.zoom.us/j/77";
    event.notes = "Backup: https://meet.google.com/abc-defg-hij";
    event.calendarColor = CalendarColor{0x62, 0xa0, 0xea};
    EXPECT_EQ(MeetingsMonitor::nextMeeting({event}, kNow),
              (Meeting{"Planning", kNow + 5min, kNow + 50min, "https://acme.zoom.us/j/77", "Zoom",
                       CalendarColor{0x62, 0xa0, 0xea}}));

    // The link field wins over the notes.
    event.url = "meet.google.com/xyz-abcd-efg";
    event.location.reset();
    EXPECT_EQ(MeetingsMonitor::nextMeeting({event}, kNow)->joinURL, "https://meet.google.com/xyz-abcd-efg");

    // Without a recognised link it is still the meeting; without a title it is "Untitled".
    for (const std::optional<std::string>& title :
         {std::optional<std::string>(), std::optional<std::string>("")}) {
        auto plain = timed("", kNow + 5min, kNow + 50min);
        plain.title = title;
        // A link with a non-web scheme is not recognised, even on a known meeting host, so joinURL
        // and provider stay empty.
        plain.notes = "Bring snacks. file://acme.zoom.us/j/1";
        EXPECT_EQ(MeetingsMonitor::nextMeeting({plain}, kNow),
                  (Meeting{"Untitled", kNow + 5min, kNow + 50min, std::nullopt, std::nullopt, std::nullopt}));
    }
}

// Construction alone reports nothing and creates no timer; the authorization status can still be
// read.
TEST_F(MeetingsMonitorTest, ReportsNothingUntilStartedOrChanged) {
    makeMonitor();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(monitor->timer(), nullptr);
    EXPECT_EQ(monitor->authorizationStatus(), CalendarAuthorization::fullAccess);

    // A change refreshes even before any start, and starts no timer.
    store->announceChange();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastTitle(), "Standup");
    EXPECT_EQ(monitor->timer(), nullptr);
}

// The query window runs from one hour before now to twelve hours after, and the timer repeats
// every 60'000 ms, matching kRefreshInterval.
TEST_F(MeetingsMonitorTest, StartReportsAtOnceAndEveryMinute) {
    makeMonitor().start();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastTitle(), "Standup");
    EXPECT_EQ(reports.back().status, CalendarAuthorization::fullAccess);
    ASSERT_EQ(store->queries.size(), 1u);
    EXPECT_EQ(store->queries[0].from, kNow - 1h);
    EXPECT_EQ(store->queries[0].to, kNow + 12h);

    ASSERT_NE(monitor->timer(), nullptr);
    EXPECT_TRUE(monitor->timer()->isActive());
    EXPECT_FALSE(monitor->timer()->isSingleShot());
    EXPECT_EQ(monitor->timer()->interval(), 60'000);

    // A second start replaces the timer rather than adding one.
    monitor->start();
    EXPECT_EQ(reports.size(), 2u);
    EXPECT_TRUE(monitor->timer()->isActive());
}

// With a 5 ms interval, three reports need at least two timer ticks after the initial one.
TEST_F(MeetingsMonitorTest, TheTimerRefreshesUntilStop) {
    makeMonitor(CalendarAuthorization::fullAccess, 5ms).start();
    ASSERT_TRUE(orlavo::test::runEventsUntil([&] { return reports.size() >= 3; }));

    // stop itself reports once more, with no meeting and the unchanged status, and destroys the
    // timer.
    monitor->stop();
    const std::size_t afterStop = reports.size();
    EXPECT_EQ(reports.back().meeting, std::nullopt);
    EXPECT_EQ(reports.back().status, CalendarAuthorization::fullAccess);
    EXPECT_EQ(monitor->timer(), nullptr);
    // No report within 50 ms, ten of the old interval.
    orlavo::test::runEventsFor(50);
    EXPECT_EQ(reports.size(), afterStop);
}

TEST_F(MeetingsMonitorTest, ChangesStillReportAfterStop) {
    makeMonitor().start();
    monitor->stop();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().meeting, std::nullopt);

    // After stop, a store change still refreshes and reports the new earliest event, "Call" at one
    // minute, but does not restart the timer.
    store->storedEvents.push_back(timed("Call", kNow + 1min, kNow + 5min));
    store->announceChange();
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(lastTitle(), "Call");
    EXPECT_EQ(monitor->timer(), nullptr);
}

// For each status that is neither full access nor undecided, start reports the status with no
// meeting, never asks for access and never queries, yet still starts the timer.
TEST_F(MeetingsMonitorTest, WithoutFullAccessReportsTheStatusAndReadsNothing) {
    for (const auto status : {CalendarAuthorization::restricted, CalendarAuthorization::denied,
                              CalendarAuthorization::writeOnly}) {
        reports.clear();
        makeMonitor(status).start();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].meeting, std::nullopt);
        EXPECT_EQ(reports[0].status, status);
        EXPECT_EQ(store->accessRequests, 0);
        EXPECT_TRUE(store->queries.empty());
        EXPECT_NE(monitor->timer(), nullptr);
    }
}

TEST_F(MeetingsMonitorTest, AnUndecidedPermissionIsAskedForOnce) {
    for (const bool granted : {false, true}) {
        reports.clear();
        // Calling start twice while the question is open makes only one access request, and there
        // is no report or timer until the answer arrives.
        makeMonitor(CalendarAuthorization::notDetermined).start();
        monitor->start();
        EXPECT_EQ(store->accessRequests, 1);
        EXPECT_TRUE(reports.empty());
        EXPECT_EQ(monitor->timer(), nullptr);

        // The answer gives exactly one report. On a grant it queries and finds Standup; on a
        // denial it reports no meeting. In both cases a timer starts.
        store->answerAccess(granted ? CalendarAuthorization::fullAccess : CalendarAuthorization::denied);
        ASSERT_EQ(reports.size(), 1u) << granted;
        EXPECT_EQ(reports[0].status,
                  granted ? CalendarAuthorization::fullAccess : CalendarAuthorization::denied);
        EXPECT_EQ(lastTitle(), granted ? std::optional<std::string>("Standup") : std::nullopt);
        EXPECT_NE(monitor->timer(), nullptr);
    }
}

// Stopped while the permission question is open: the answer is reported, but the stopped
// monitor gets no timer.
TEST_F(MeetingsMonitorTest, AnAnswerAfterStopStartsNoTimer) {
    makeMonitor(CalendarAuthorization::notDetermined).start();
    monitor->stop();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].status, CalendarAuthorization::notDetermined);

    store->answerAccess(CalendarAuthorization::fullAccess);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(lastTitle(), "Standup");
    EXPECT_EQ(monitor->timer(), nullptr);
}

// Answers that come late are dropped when a newer refresh or a stop came after them.
TEST_F(MeetingsMonitorTest, OnlyTheNewestQueryIsReported) {
    makeMonitor();
    store->deferQueries = true;
    monitor->start();
    // Two queries are now outstanding, one from start and one from the change. The answer shows
    // only the newest, a single report of "Moved".
    store->announceChange();
    EXPECT_TRUE(reports.empty());
    store->storedEvents = {timed("Moved", kNow + 3min, kNow + 9min)};
    store->answerQueries();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(lastTitle(), "Moved");

    store->announceChange();
    monitor->stop();
    // The stop adds a report with no meeting; the query from the change, answered after it, is
    // dropped, which leaves two reports.
    store->answerQueries();
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports.back().meeting, std::nullopt);
}

TEST(GlibMainContext, SourcesRunOnTheQtLoop) {
    orlavo::test::ensureWidgetApplication();
    serveGlibMainContext();
    // QT_NO_GLIB turns off Qt's GLib event dispatcher, and then serveGlibMainContext has to drive
    // GLib's default context itself.
    if (qEnvironmentVariableIsSet("QT_NO_GLIB")) {
        EXPECT_FALSE(qtServesGlibMainContext());
    } else {
        // Qt on Linux serves GLib's default context itself; nothing else is needed.
        EXPECT_TRUE(qtServesGlibMainContext());
    }
    bool ran = false;
    // A 1 ms timeout on GLib's default context that returns G_SOURCE_REMOVE, so it runs once and
    // only sets the flag.
    g_timeout_add(
        1,
        [](gpointer data) -> gboolean {
            *static_cast<bool*>(data) = true;
            return G_SOURCE_REMOVE;
        },
        &ran);
    EXPECT_TRUE(orlavo::test::runEventsUntil([&] { return ran; }));
}
