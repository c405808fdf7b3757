/*
 * Checks the calendar store's text reading and its behaviour without a calendar service on the
 * bus. iCalendar text is built from `calendar` and `event` pieces and read through
 * `eventsFromText` over a fixed window from `kNoon - 12h` to `kNoon + 36h`, so every expected time
 * is an offset from `kNoon`. Time-zone cases set TZ for their scope with `ScopedTimeZone`. The
 * access tests point the session bus at a path that does not exist, then turn the default GLib
 * main context with `iterateUntil`, because the store gives its answers there and not from inside
 * the call.
 */
#include <gtest/gtest.h>

#include <glib.h>

#include <cstdlib>
#include <string>

#include "platform/EdsCalendarStore.h"
#include "support/Waiting.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

// 2026-03-02 12:00:00 UTC, a Monday.
const TimePoint kNoon = TimePoint{} + 1'772'452'800s;

// Lines end in CRLF as iCalendar writes them; the text between the header and `END:VCALENDAR` is
// whatever events are passed.
std::string calendar(const std::string& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orlavo tests//EN\r\n" + events + "END:VCALENDAR\r\n";
}

std::string event(const std::string& uid, const std::string& lines) {
    // The fixed DTSTAMP gives every event the same stamp, so only the lines passed in differ
    // between cases.
    return "BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260301T000000Z\r\n" + lines + "END:VEVENT\r\n";
}

std::vector<CalendarEvent> read(const std::string& text) {
    // The window runs from 2 March 00:00 UTC to 4 March 00:00 UTC.
    return EdsCalendarStore::eventsFromText(text, kNoon - 12h, kNoon + 36h);
}

class ScopedTimeZone {
  public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) {
            old_ = old;
        }
        // The zone is set with overwrite on; the destructor brings back the old TZ, or removes TZ
        // when there was none.
        setenv("TZ", zone, 1);
    }
    ~ScopedTimeZone() {
        if (old_) {
            setenv("TZ", old_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
    }

  private:
    std::optional<std::string> old_;
};

// Runs the default main context, where the store delivers its answers, until `done` or a deadline.
template <typename Predicate> bool iterateUntil(Predicate done) {
    return test::pollUntil(done, [] {
        // Each turn handles at most one pending source without blocking and then sleeps a
        // millisecond, until `done` holds or `pollUntil` gives up.
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    });
}

} // namespace

TEST(EdsCalendarStore, ReadsTheFieldsOfAnEvent) {
    const auto events = read(calendar(event("a", "DTSTART:20260302T130000Z\r\n"
                                                 "DTEND:20260302T133000Z\r\n"
                                                 "SUMMARY:Design review\r\n"
                                                 "URL:https://acme.zoom.us/j/1\r\n"
                                                 "LOCATION:Room 4\r\n"
                                                 "DESCRIPTION:Agenda\\nhttps://meet.google.com/abc\r\n"
                                                 "STATUS:TENTATIVE\r\n")));
    ASSERT_EQ(events.size(), 1u);
    // 13:00Z and 13:30Z are `kNoon + 1h` and `kNoon + 90min`; the escaped `\n` in DESCRIPTION
    // comes back as a real line break.
    const CalendarEvent expected{"Design review",
                                 kNoon + 1h,
                                 kNoon + 90min,
                                 false,
                                 CalendarEventStatus::tentative,
                                 "https://acme.zoom.us/j/1",
                                 "Room 4",
                                 "Agenda\nhttps://meet.google.com/abc",
                                 std::nullopt};
    EXPECT_EQ(events[0], expected);
}

TEST(EdsCalendarStore, ReadsTimesAsTheCalendarWritesThem) {
    const ScopedTimeZone zone("America/New_York");
    struct Case {
        const char* name;
        std::string lines;
        TimePoint start;
        TimePoint end;
        bool allDay;
    };
    // In New York on 2 March (UTC-5), floating 09:00 is 14:00Z, that is `kNoon + 2h`; Berlin's
    // 14:00 (UTC+1) is 13:00Z; and the whole day runs from local midnight, 05:00Z or `kNoon - 7h`,
    // to the next, `kNoon + 17h`.
    const Case cases[] = {
        {"zone of the event",
         "DTSTART;TZID=Europe/Berlin:20260302T140000\r\nDTEND;TZID=Europe/Berlin:20260302T150000\r\n",
         kNoon + 1h, kNoon + 2h, false},
        {"floating time in the user's zone", "DTSTART:20260302T090000\r\nDTEND:20260302T100000\r\n",
         kNoon + 2h, kNoon + 3h, false},
        {"duration instead of an end", "DTSTART:20260302T130000Z\r\nDURATION:PT45M\r\n", kNoon + 1h,
         kNoon + 1h + 45min, false},
        {"no end at all", "DTSTART:20260302T130000Z\r\n", kNoon + 1h, kNoon + 1h, false},
        {"a whole day", "DTSTART;VALUE=DATE:20260302\r\nDTEND;VALUE=DATE:20260303\r\n", kNoon - 7h,
         kNoon + 17h, true},
    };
    for (const Case& c : cases) {
        const auto events = read(calendar(event("a", c.lines)));
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_EQ(events[0].start, c.start) << c.name;
        EXPECT_EQ(events[0].end, c.end) << c.name;
        EXPECT_EQ(events[0].allDay, c.allDay) << c.name;
    }
}

TEST(EdsCalendarStore, ExpandsRecurringEventsIntoInstances) {
    const auto events = read(calendar(event("daily", "DTSTART:20260301T140000Z\r\n"
                                                     "DTEND:20260301T141500Z\r\n"
                                                     "RRULE:FREQ=DAILY;COUNT=5\r\n"
                                                     "EXDATE:20260303T140000Z\r\n"
                                                     "SUMMARY:Standup\r\n")));
    // The range holds 2 March noon - 12 h to 4 March 00:00; 3 March is excluded.
    ASSERT_EQ(events.size(), 1u);
    // Of the five 14:00Z instances, 1 March falls before the window, 3 March is excluded and 4 and
    // 5 March fall after it, so only 2 March stays.
    EXPECT_EQ(events[0].start, kNoon + 2h);
    EXPECT_EQ(events[0].end, kNoon + 2h + 15min);
    EXPECT_EQ(events[0].title, "Standup");
}

TEST(EdsCalendarStore, KeepsStatusesAndInvitationsAsTheyAre) {
    const auto events =
        read(calendar(event("a", "DTSTART:20260302T130000Z\r\nSTATUS:CANCELLED\r\nSUMMARY:Off\r\n") +
                      event("b", "DTSTART:20260302T130000Z\r\nSTATUS:CONFIRMED\r\n") +
                      event("c", "DTSTART:20260302T130000Z\r\nSUMMARY:Declined\r\n"
                                 "ORGANIZER:mailto:boss@example.com\r\n"
                                 "ATTENDEE;PARTSTAT=DECLINED:mailto:me@example.com\r\n") +
                      event("d", "DTSTART:20260302T130000Z\r\nSUMMARY:\r\n")));
    // Events come back in the order written; a CANCELLED status and a declined attendee are both
    // kept and not filtered out.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].status, CalendarEventStatus::canceled);
    EXPECT_EQ(events[1].status, CalendarEventStatus::confirmed);
    // An event with no SUMMARY, or an empty one, has no title, not an empty title.
    EXPECT_EQ(events[1].title, std::nullopt);
    EXPECT_EQ(events[2].status, CalendarEventStatus::none);
    EXPECT_EQ(events[2].title, "Declined");
    EXPECT_EQ(events[3].title, std::nullopt);
    EXPECT_EQ(events[3].url, std::nullopt);
    EXPECT_EQ(events[3].notes, std::nullopt);
}

TEST(EdsCalendarStore, TextThatIsNoCalendarGivesNoEvents) {
    EXPECT_TRUE(read("").empty());
    EXPECT_TRUE(read("not a calendar").empty());
    EXPECT_TRUE(read(calendar("")).empty());
    // A single event on 10 March falls outside the window.
    EXPECT_TRUE(read(calendar(event("late", "DTSTART:20260310T130000Z\r\n"))).empty());
}

TEST(EdsCalendarStore, ReadsCalendarColours) {
    const std::pair<const char*, std::optional<CalendarColor>> cases[] = {
        {"#62a0ea", CalendarColor{0x62, 0xa0, 0xea}},
        {"#62A0EA", CalendarColor{0x62, 0xa0, 0xea}},
        {" #fa0 ", CalendarColor{0xff, 0xaa, 0x00}},
        {"#6262a0a0eaea", CalendarColor{0x62, 0xa0, 0xea}},
        {"rgb(246,97,81)", CalendarColor{246, 97, 81}},
        {"rgb( 246, 97 ,81 )", CalendarColor{246, 97, 81}},
        {"rgba(246,97,81,0.5)", CalendarColor{246, 97, 81}},
        {"#62a0e", std::nullopt},
        {"#62a0eg", std::nullopt},
        {"#", std::nullopt},
        {"rgb(256,0,0)", std::nullopt},
        {"rgb(-1,0,0)", std::nullopt},
        {"rgb(1,2)", std::nullopt},
        {"rgb(1,2,3,4)", std::nullopt},
        {"rgba(1,2,3)", std::nullopt},
        {"rgb(1.5,2,3)", std::nullopt},
        {"blue", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, color] : cases) {
        EXPECT_EQ(EdsCalendarStore::colorFromText(text), color) << text;
    }
}

// No calendar service on the bus: access is denied, and nothing is read.
TEST(EdsCalendarStore, AccessIsDeniedWhenTheServiceCannotBeReached) {
    // This bus path does not exist, so the store can't reach its service.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orlavo-test-bus", 1);
    EdsCalendarStore store;
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::notDetermined);
    std::vector<bool> answers;
    store.requestAccess([&](bool granted) { answers.push_back(granted); });
    store.requestAccess([&](bool granted) { answers.push_back(granted); });
    // Both requests are still waiting when `requestAccess` returns; they are answered together
    // from the main context.
    EXPECT_TRUE(answers.empty()) << "answered from inside the request";
    ASSERT_TRUE(iterateUntil([&] { return answers.size() == 2; }));
    EXPECT_EQ(answers, (std::vector<bool>{false, false}));
    EXPECT_EQ(store.authorizationStatus(), CalendarAuthorization::denied);

    // A later request gets the same answer, again from the loop.
    store.requestAccess([&](bool granted) { answers.push_back(granted); });
    EXPECT_EQ(answers.size(), 2u);
    ASSERT_TRUE(iterateUntil([&] { return answers.size() == 3; }));
    EXPECT_FALSE(answers[2]);

    bool read = false;
    // With access denied the callback runs before `events` returns, with nothing in it.
    store.events(kNoon, kNoon + 1h, [&](std::vector<CalendarEvent> events) {
        read = true;
        EXPECT_TRUE(events.empty());
    });
    EXPECT_TRUE(read);
}

TEST(EdsCalendarStore, NothingIsAnsweredAfterTheStoreIsGone) {
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/orlavo-test-bus", 1);
    bool answered = false;
    {
        // This store is destroyed before the loop ever runs, with its request still waiting.
        EdsCalendarStore store;
        store.requestAccess([&](bool) { answered = true; });
    }
    {
        EdsCalendarStore store;
        store.requestAccess([](bool) {});
        ASSERT_TRUE(
            iterateUntil([&] { return store.authorizationStatus() == CalendarAuthorization::denied; }));
        // A request made after the answer is known is still answered from the loop, so destroying
        // the store right after it must drop the answer.
        store.requestAccess([&](bool) { answered = true; });
    }
    // The loop runs a fifth of a second more, time for any answer still queued to arrive if it
    // were going to.
    const gint64 until = g_get_monotonic_time() + G_USEC_PER_SEC / 5;
    iterateUntil([&] { return g_get_monotonic_time() > until; });
    EXPECT_FALSE(answered);
}
