/*
 * Runs MeetingsMonitor against the real Evolution Data Server calendar service, kept apart in a
 * private D-Bus session bus and a temporary home. PrivateCalendarService creates the folders,
 * writes the personal calendar file, points this process's HOME, XDG and bus variables at them,
 * and starts dbus-daemon, which launches the calendar services on demand. Its destructor ends the
 * bus, reaps the services and removes the folder. The test writes events around the current minute
 * and checks the first report after start. It then adds an event through libecal, as another
 * client would, and checks that the stopped monitor still reports it. The test is skipped when the
 * service's activation file is absent.
 */
#include <gtest/gtest.h>

#include <libecal/libecal.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monitors/MeetingsMonitor.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace std::chrono_literals;

namespace {

namespace fs = std::filesystem;

// The D-Bus activation file for the calendar service; the test treats its presence as the service
// being installed.
const char* const kCalendarService =
    "/usr/share/dbus-1/services/org.gnome.evolution.dataserver.Calendar8.service";

// Formats a time as a UTC iCalendar stamp, YYYYMMDDTHHMMSSZ: 16 characters, well within the
// 32-byte buffer.
std::string utcStamp(TimePoint time) {
    const time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

// The first eight characters of the stamp are the date alone, as an all-day DTSTART needs.
std::string dateStamp(TimePoint time) {
    return utcStamp(time).substr(0, 8);
}

// A session bus of the test's own whose calendar services, started on demand, keep their
// settings and calendars in a temporary home.
class PrivateCalendarService {
  public:
    ~PrivateCalendarService() {
        if (bus_ > 0) {
            // The services leave once their bus is gone; as their adoptive parent this process
            // waits for them, so none outlives the test or writes into a removed folder.
            kill(bus_, SIGTERM);
            // Until no child is left.
            orlavo::test::waitUntil([] { return waitpid(-1, nullptr, WNOHANG) < 0; });
        }
        std::error_code ignored;
        if (!root_.empty()) {
            fs::remove_all(root_, ignored);
        }
    }

    // The built-in personal calendar starts with `calendar` as its file.
    std::string start(const std::string& calendar) {
        // mkdtemp replaces the XXXXXX in place, so pattern then holds the created folder's name.
        char pattern[] = "/tmp/orlavo-calendar-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return "no temporary folder";
        }
        root_ = pattern;
        for (const char* folder : {"config", "data/evolution/calendar/system", "cache", "runtime"}) {
            fs::create_directories(root_ / folder);
        }
        // The runtime folder is limited to its owner, which XDG_RUNTIME_DIR requires.
        fs::permissions(root_ / "runtime", fs::perms::owner_all);
        std::ofstream(root_ / "data/evolution/calendar/system/calendar.ics") << calendar;
        // These variables must be set before the fork, so that dbus-daemon and every service it
        // launches inherit the temporary home; this process's own calendar client reads them as
        // well.
        setenv("HOME", root_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root_ / "runtime").c_str(), 1);
        // The memory backend keeps GSettings writes out of any real settings store.
        setenv("GSETTINGS_BACKEND", "memory", 1);

        // As a subreaper, this process adopts services that detach from dbus-daemon, so the
        // destructor's waitpid loop can collect them.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        int output[2];
        if (pipe(output) != 0) {
            return "no pipe";
        }
        // In the child, stdout goes to the pipe, where --print-address=1 writes the bus address.
        // _exit(127) leaves without running the parent's exit handlers if exec fails.
        bus_ = fork();
        if (bus_ == 0) {
            dup2(output[1], STDOUT_FILENO);
            close(output[0]);
            close(output[1]);
            const std::string address = "--address=unix:path=" + (root_ / "bus").string();
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                   address.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(output[1]);
        std::string address;
        char c = 0;
        // Reads byte by byte up to the first newline. If the daemon exits without printing, EOF
        // leaves the address empty and start fails.
        while (read(output[0], &c, 1) == 1 && c != '\n') {
            address += c;
        }
        close(output[0]);
        if (address.empty()) {
            return "dbus-daemon did not start";
        }
        setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        // An empty string means success, and the test asserts exactly that.
        return {};
    }

  private:
    fs::path root_;
    // Stays -1 until fork runs, so the destructor signals nothing if start never got that far.
    pid_t bus_ = -1;
};

struct Report {
    std::optional<Meeting> meeting;
    CalendarAuthorization status;
};

// Adds an event to the personal calendar as another program would.
void addEvent(const std::string& vevent) {
    // The ASSERT_ macros return from this void function at the first failed connection step.
    GError* error = nullptr;
    ESourceRegistry* registry = e_source_registry_new_sync(nullptr, &error);
    ASSERT_NE(registry, nullptr) << error->message;
    ESource* source = e_source_registry_ref_source(registry, "system-calendar");
    ASSERT_NE(source, nullptr);
    // Waits up to five seconds for the calendar backend to open the built-in personal calendar.
    EClient* client = e_cal_client_connect_sync(source, E_CAL_CLIENT_SOURCE_TYPE_EVENTS, 5, nullptr, &error);
    ASSERT_NE(client, nullptr) << error->message;
    ICalComponent* component = i_cal_component_new_from_string(vevent.c_str());
    const gboolean created = e_cal_client_create_object_sync(
        E_CAL_CLIENT(client), component, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
    EXPECT_TRUE(created) << (error != nullptr ? error->message : "");
    g_clear_error(&error);
    g_object_unref(component);
    g_object_unref(client);
    g_object_unref(source);
    g_object_unref(registry);
}

} // namespace

TEST(MeetingsService, FollowsTheDesktopCalendars) {
    if (!fs::exists(kCalendarService)) {
        GTEST_SKIP() << "Evolution Data Server is not installed (scripts/install-deps.sh installs it)";
    }
    orlavo::test::ensureWidgetApplication();
    // Flooring to the minute lets the second-precision stamps reproduce every time exactly, so
    // meeting.start can be compared for equality.
    const TimePoint now = std::chrono::floor<std::chrono::minutes>(std::chrono::system_clock::now());
    // A daily standup with COUNT=3 has instances yesterday, today and tomorrow; today's, at
    // now+20min, is expected ahead of the Review two hours out. The holiday and the canceled event
    // are never chosen.
    const std::string events =
        "BEGIN:VEVENT\r\nUID:holiday\r\nDTSTAMP:" + utcStamp(now) +
        "\r\nDTSTART;VALUE=DATE:" + dateStamp(now) +
        "\r\nSUMMARY:Holiday\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:canceled\r\nDTSTAMP:" +
        utcStamp(now) + "\r\nDTSTART:" + utcStamp(now + 5min) + "\r\nDTEND:" + utcStamp(now + 15min) +
        "\r\nSTATUS:CANCELLED\r\nSUMMARY:Canceled sync\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:standup\r\nDTSTAMP:" +
        utcStamp(now) + "\r\nDTSTART:" + utcStamp(now - 24h + 20min) +
        "\r\nDTEND:" + utcStamp(now - 24h + 35min) +
        "\r\nRRULE:FREQ=DAILY;COUNT=3\r\nSUMMARY:Daily "
        "standup\r\nLOCATION:https://acme.zoom.us/j/123\r\nEND:VEVENT\r\n"
        "BEGIN:VEVENT\r\nUID:review\r\nDTSTAMP:" +
        utcStamp(now) + "\r\nDTSTART:" + utcStamp(now + 2h) + "\r\nDTEND:" + utcStamp(now + 3h) +
        "\r\nSUMMARY:Review\r\nDESCRIPTION:https://teams.microsoft.com/l/meetup-join/x\r\nEND:VEVENT\r\n";
    PrivateCalendarService service;
    const std::string failure = service.start(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Orlavo tests//EN\r\n" + events + "END:VCALENDAR\r\n");
    ASSERT_EQ(failure, "");

    std::vector<Report> reports;
    // Built with only a callback, the monitor reads the desktop calendars through the private bus
    // set up above, and starts with the status undecided.
    MeetingsMonitor monitor([&](const std::optional<Meeting>& meeting, CalendarAuthorization status) {
        reports.push_back({meeting, status});
    });
    EXPECT_EQ(monitor.authorizationStatus(), CalendarAuthorization::notDetermined);

    // The first report comes once the service answered: today's instance of the recurring standup.
    monitor.start();
    // The first report arrives only after the service answers asynchronously, so the event loop is
    // run until it does.
    ASSERT_TRUE(orlavo::test::runEventsUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].status, CalendarAuthorization::fullAccess);
    ASSERT_TRUE(reports[0].meeting);
    const Meeting& meeting = *reports[0].meeting;
    EXPECT_EQ(meeting.title, "Daily standup");
    EXPECT_EQ(meeting.start, now + 20min);
    EXPECT_EQ(meeting.end, now + 35min);
    EXPECT_EQ(meeting.joinURL, "https://acme.zoom.us/j/123");
    EXPECT_EQ(meeting.provider, "Zoom");
    EXPECT_TRUE(meeting.calendarColor.has_value());
    EXPECT_EQ(monitor.authorizationStatus(), CalendarAuthorization::fullAccess);

    monitor.stop();
    EXPECT_EQ(reports.back().meeting, std::nullopt);

    // A new event in the calendar is reported although the monitor is stopped.
    addEvent("BEGIN:VEVENT\r\nUID:urgent\r\nDTSTAMP:" + utcStamp(now) +
             "\r\nDTSTART:" + utcStamp(now + 10min) + "\r\nDTEND:" + utcStamp(now + 30min) +
             "\r\nSUMMARY:Urgent call\r\nURL:https://meet.google.com/abc-defg-hij\r\nEND:VEVENT\r\n");
    ASSERT_TRUE(orlavo::test::runEventsUntil([&] { return reports.back().meeting.has_value(); }));
    EXPECT_EQ(reports.back().meeting->title, "Urgent call");
    EXPECT_EQ(reports.back().meeting->provider, "Google Meet");
    EXPECT_EQ(monitor.timer(), nullptr);
}
