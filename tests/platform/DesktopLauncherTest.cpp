/*
 * Checks the launcher's parts that need no real desktop: which links count as web links, how a
 * desktop id is taken from the MIME query's output, which command starts an entry or the calendar
 * settings, and which paths are opened as files after links are resolved. Program and entry
 * lookups are passed in as a `Lookup` of two functions, so the command choice is tested against
 * any set of installed programs. Only the last two tests run `openCalendar` itself: shell scripts
 * put first on PATH stand in for `xdg-mime` and `gtk-launch`, and the widget application's event
 * loop is run until their traces appear.
 */
#include <gtest/gtest.h>

#include <map>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/DesktopLauncher.h"
#include "support/Heartbeat.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

using DesktopLauncher::Command;
using DesktopLauncher::Lookup;

TEST(DesktopLauncher, OpensOnlyWebLinks) {
    struct Case {
        const char* link;
        bool web;
    };
    const Case cases[] = {
        {"https://meet.example.com/abc", true},
        {"http://example.com", true},
        {"HTTPS://EXAMPLE.COM/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"ftp://example.com", false},
        {"https://", false},
        {"https:relative", false},
        {"", false},
        {"/usr/bin/xterm", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLauncher::isWebLink(QUrl(QString::fromUtf8(c.link))), c.web) << c.link;
    }
}

// The cases accept a single trimmed line ending in `.desktop` with a name before it; a leading
// dash, a slash or a second line gives no id.
TEST(DesktopLauncher, TakesOnlyAPlainDesktopIdFromTheMimeQuery) {
    struct Case {
        const char* output;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"org.gnome.Evolution.desktop\n", QStringLiteral("org.gnome.Evolution.desktop")},
        {"  thunderbird.desktop  \n", QStringLiteral("thunderbird.desktop")},
        {"", std::nullopt},
        {"\n", std::nullopt},
        {".desktop\n", std::nullopt},
        {"--help.desktop\n", std::nullopt},
        {"../../tmp/evil.desktop\n", std::nullopt},
        {"/usr/share/applications/x.desktop\n", std::nullopt},
        {"a.desktop\nb.desktop\n", std::nullopt},
        {"evolution\n", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopLauncher::desktopIdFrom(QByteArray(c.output)), c.id) << c.output;
    }
}

// Programs and desktop entries a test says are installed.
Lookup installed(std::map<QString, QString> programs, std::map<QString, QString> entries = {}) {
    // Both maps are captured by value, so the `Lookup` stays usable after the caller's maps are
    // gone; an empty QString stands for "not installed".
    return {[programs](const QString& name) {
                const auto found = programs.find(name);
                return found == programs.end() ? QString() : found->second;
            },
            [entries](const QString& id) {
                const auto found = entries.find(id);
                return found == entries.end() ? QString() : found->second;
            }};
}

// With both tools present gtk-launch wins and gets the id after `--`, so an id can't be taken as
// an option; gio is used only when gtk-launch is absent.
TEST(DesktopLauncher, LaunchesTheEntryWithGtkLaunchElseGio) {
    const QString id = QStringLiteral("org.gnome.Evolution.desktop");
    const QString file = QStringLiteral("/usr/share/applications/org.gnome.Evolution.desktop");

    EXPECT_EQ(
        DesktopLauncher::launchCommand(
            id, installed({{"gtk-launch", "/usr/bin/gtk-launch"}, {"gio", "/usr/bin/gio"}}, {{id, file}})),
        (Command{"/usr/bin/gtk-launch", {"--", id}}));
    EXPECT_EQ(DesktopLauncher::launchCommand(id, installed({{"gio", "/usr/bin/gio"}}, {{id, file}})),
              (Command{"/usr/bin/gio", {"launch", file}}));
    // gio needs the entry's file.
    EXPECT_EQ(DesktopLauncher::launchCommand(id, installed({{"gio", "/usr/bin/gio"}})), std::nullopt);
    // The entry is known but neither tool is installed, so there is nothing to run it with.
    EXPECT_EQ(DesktopLauncher::launchCommand(id, installed({}, {{id, file}})), std::nullopt);
}

// The settings command falls back to the calendar command as given, and to nothing when there is
// no calendar command either.
TEST(DesktopLauncher, CalendarSettingsAreOnlineAccountsWhereInstalledElseTheCalendar) {
    const Command calendar{"/usr/bin/gtk-launch", {"--", "org.gnome.Evolution.desktop"}};
    EXPECT_EQ(DesktopLauncher::calendarSettingsCommand(
                  calendar, installed({{"gnome-control-center", "/usr/bin/gnome-control-center"}})),
              (Command{"/usr/bin/gnome-control-center", {"online-accounts"}}));
    EXPECT_EQ(DesktopLauncher::calendarSettingsCommand(calendar, installed({})), calendar);
    EXPECT_EQ(DesktopLauncher::calendarSettingsCommand(std::nullopt, installed({})), std::nullopt);
}

TEST(DesktopLauncher, RefusesToOpenAnythingButAWebLink) {
    EXPECT_FALSE(DesktopLauncher::openWebLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    EXPECT_FALSE(DesktopLauncher::openWebLink(QUrl(QStringLiteral("javascript:alert(1)"))));
}

TEST(DesktopLauncher, OpensOnlyRegularFilesAndFoldersAfterResolvingLinks) {
    namespace fs = std::filesystem;
    test::TemporaryFolder folder;
    // The folder is resolved first, because `openableFile` answers with resolved paths and the
    // expected paths must match them.
    const fs::path base = fs::canonical(folder.path());
    test::writeFile(base / "notes.txt", "x");
    fs::create_directory(base / "docs");
    ASSERT_EQ(::mkfifo((base / "pipe").c_str(), 0600), 0);
    fs::create_symlink(base / "notes.txt", base / "to-notes");
    fs::create_symlink(base / "docs", base / "to-docs");
    fs::create_symlink(base / "pipe", base / "to-pipe.txt");
    // A relative link to another link to the pipe: the chain is followed to its end, and the
    // `.pdf` name does not make it openable.
    fs::create_symlink("to-pipe.txt", base / "to-link-to-pipe.pdf");
    fs::create_symlink("/dev/null", base / "to-null.txt");
    fs::create_symlink(base / "absent", base / "dangling");
    // Binding a Unix socket leaves a socket file at `base / "socket"`, one more kind of file that
    // must not be opened.
    const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(server, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socketPath = (base / "socket").string();
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    // `address{}` is zeroed, so copying without a terminator still leaves `sun_path` ending in a
    // NUL, given the size check above.
    socketPath.copy(address.sun_path, socketPath.size());
    ASSERT_EQ(::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    const struct {
        fs::path given;
        std::optional<fs::path> opened;
    } cases[] = {
        {base / "notes.txt", base / "notes.txt"},
        {base / "docs", base / "docs"},
        {base / "docs" / ".." / "notes.txt", base / "notes.txt"},
        {base / "to-notes", base / "notes.txt"},
        {base / "to-docs", base / "docs"},
        {base / "pipe", std::nullopt},
        {base / "to-pipe.txt", std::nullopt},
        {base / "to-link-to-pipe.pdf", std::nullopt},
        {base / "to-null.txt", std::nullopt},
        {"/dev/null", std::nullopt},
        {base / "socket", std::nullopt},
        {base / "dangling", std::nullopt},
        {base / "absent", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopLauncher::openableFile(c.given), c.opened) << c.given;
    }
    ::close(server);
}

// Shell scripts standing in for programs, found first on PATH while this lives.
class FakePrograms {
  public:
    // The scripts' folder goes before the old PATH, so a fake `xdg-mime` or `gtk-launch` is found
    // before any real one.
    FakePrograms() : path_(qgetenv("PATH")) {
        qputenv("PATH", QByteArray(folder_.path().c_str()) + ':' + path_);
    }
    // The old PATH is put back; copying is deleted, so only one object ever restores it.
    ~FakePrograms() { qputenv("PATH", path_); }
    FakePrograms(const FakePrograms&) = delete;
    FakePrograms& operator=(const FakePrograms&) = delete;

    void add(const std::string& name, const std::string& script) {
        const std::filesystem::path program = folder_ / name;
        test::writeFile(program, "#!/bin/sh\n" + script);
        // `owner_all` makes the script executable for the test's user.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    std::filesystem::path operator/(const std::string& name) const { return folder_ / name; }

  private:
    test::TemporaryFolder folder_;
    QByteArray path_;
};

// Running, and not yet a zombie waiting to be collected.
bool alive(pid_t pid) {
    // In `/proc/<pid>/stat` the state letter follows the command name in parentheses; searching
    // from the end for `) ` skips any `) ` inside the name, and the size check guards a truncated
    // read.
    const std::string stat = test::readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto state = stat.rfind(") ");
    return state != std::string::npos && stat.size() > state + 2 && stat[state + 2] != 'Z';
}

TEST(DesktopLauncher, OpensTheCalendarThatXdgMimeNames) {
    test::ensureWidgetApplication();
    FakePrograms programs;
    // The script answers only the exact query `query default text/calendar`, so any other
    // arguments give empty output and no launch.
    programs.add("xdg-mime",
                 "[ \"$*\" = 'query default text/calendar' ] && echo org.example.Calendar.desktop\n");
    // Writing to `.part` and then renaming means the test sees `launched` only once its content is
    // complete.
    programs.add("gtk-launch", "echo \"$@\" > " + (programs / "launched").string() + ".part && mv " +
                                   (programs / "launched").string() + ".part " +
                                   (programs / "launched").string() + "\n");
    DesktopLauncher::openCalendar();
    ASSERT_TRUE(test::runEventsUntil([&] { return std::filesystem::exists(programs / "launched"); }));
    // `echo "$@"` records the arguments gtk-launch was given: `--` and then the id that xdg-mime
    // printed.
    EXPECT_EQ(test::readFile(programs / "launched"), "-- org.example.Calendar.desktop\n");
}

TEST(DesktopLauncher, OpenCalendarNeverWaitsForAnXdgMimeThatDoesNotAnswer) {
    test::ensureWidgetApplication();
    FakePrograms programs;
    const std::filesystem::path pidFile = programs / "xdg-mime.pid";
    // `exec` lets `sleep` keep the shell's pid, so the recorded pid is the process that never
    // answers.
    programs.add("xdg-mime", "echo $$ > " + pidFile.string() + ".part && mv " + pidFile.string() + ".part " +
                                 pidFile.string() + "\nexec sleep 600\n");
    programs.add("gtk-launch", "touch " + (programs / "launched").string() + "\n");
    test::Heartbeat heartbeat;

    DesktopLauncher::openCalendar();
    ASSERT_TRUE(test::runEventsUntil([&] { return std::filesystem::exists(pidFile); }));
    const pid_t query = std::stoi(test::readFile(pidFile));
    // The call returned with the query still running.
    EXPECT_TRUE(alive(query));

    // Its time limit ends it, and nothing is started; the timer kept its pace meanwhile.
    const bool ended = test::runEventsUntil([&] { return !alive(query); });
    // If the time limit never ended the query, it is killed here so no sleeping process outlives
    // the failed test.
    if (!ended) {
        ::kill(query, SIGKILL);
    }
    ASSERT_TRUE(ended);
    // A few more ticks after the query ended make the longest gap cover the whole wait, the end
    // included.
    const int ticks = heartbeat.ticks();
    ASSERT_TRUE(test::runEventsUntil([&] { return heartbeat.ticks() > ticks + 2; }));
    EXPECT_LT(heartbeat.longestGap(), test::Heartbeat::kLongestFairGap);
    // A query that ended without an answer gives no id, so gtk-launch is never started.
    EXPECT_FALSE(std::filesystem::exists(programs / "launched"));
}

} // namespace
} // namespace orlavo
