// Launches of the real program on a real X desktop (Xvfb, openbox and a tint2 top panel) while a
// copy runs: each later launch hands its options to the running copy and ends, over a private
// session bus and, where none runs, over the socket in the runtime folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include <QDBusConnectionInterface>
#include <QFileInfo>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "platform/SettingsDefaults.h"
#include "platform/SingleInstance.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"
#include "support/PrivateSessionBus.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

enum class Path { bus, socket };

class InstanceDesktopBase : public ::testing::Test {
  protected:
    void startDesktop(Path path, DesktopSession::Options options = {}) {
        ORLAVO_REQUIRE_DESKTOP();
        ensureCoreApplication();
        session_ = std::make_unique<DesktopSession>(std::move(options));
        ASSERT_TRUE(session_->ready()) << session_->error();
        session_->movePointer(1500, 950);
        const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
        const std::filesystem::path file = session_->configHome() / "Orlavo" / name.toStdString();
        SettingsDefaults(QString::fromStdString(file.string())).setBoolean("onboarded", true);
        if (path == Path::bus) {
            bus_ = std::make_unique<PrivateSessionBus>();
            ASSERT_TRUE(bus_->running()) << "dbus-daemon could not be started";
            environment_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString()};
        }
    }

    void TearDown() override {
        if (session_ && HasFailure()) {
            for (const pid_t pid : launched_) {
                std::ifstream log(session_->logOf(pid));
                std::cerr << "output of " << pid << ":\n"
                          << std::string(std::istreambuf_iterator<char>(log), {}) << "\n";
            }
        }
    }

    // `wrapper` runs the program: its arguments come last.
    pid_t launch(const std::vector<std::string>& options, const std::vector<std::string>& wrapper = {}) {
        std::vector<std::string> arguments = wrapper;
        arguments.push_back(ORLAVO_EXECUTABLE);
        arguments.insert(arguments.end(), options.begin(), options.end());
        const pid_t pid = session_->start(arguments, environment_);
        launched_.push_back(pid);
        return pid;
    }

    // The first copy, with sample data; waits for its panel.
    void startFirst(const std::vector<std::string>& wrapper = {}) {
        first_ = launch({"--demo"}, wrapper);
        ASSERT_NE(first_, 0);
        ASSERT_TRUE(DesktopSession::waitUntil([&] { return panelShown(); })) << "no panel";
    }

    // A later launch's exit status, once it ended by itself.
    std::optional<int> later(const std::vector<std::string>& options,
                             const std::vector<std::string>& wrapper = {}) {
        const pid_t pid = launch(options, wrapper);
        return pid == 0 ? std::nullopt : session_->waitForExit(pid, 20s);
    }

    std::string output(pid_t pid) const {
        std::ifstream log(session_->logOf(pid));
        return std::string(std::istreambuf_iterator<char>(log), {});
    }

    // The panels on the desktop: windows titled "Orlavo" wider than a tray icon, of any process.
    std::vector<WindowInfo> panels() const {
        std::vector<WindowInfo> found;
        for (const WindowId window : session_->windowsNamed("^Orlavo$")) {
            const auto shown = session_->info(window);
            if (shown && shown->width > 100) {
                found.push_back(*shown);
            }
        }
        return found;
    }

    std::optional<WindowInfo> panel() const {
        for (const WindowId window : session_->windowsOf(first_, "^Orlavo$")) {
            const auto shown = session_->info(window);
            if (shown && shown->width > 100) {
                return shown;
            }
        }
        return std::nullopt;
    }

    bool panelShown() const {
        const auto shown = panel();
        return shown && shown->viewable;
    }

    bool settingsShown() const {
        for (const WindowId window : session_->windowsOf(first_, "^Orlavo Settings$")) {
            const auto shown = session_->info(window);
            if (shown && shown->viewable) {
                return true;
            }
        }
        return false;
    }

    std::filesystem::path socket() const {
        return session_->folder() / "runtime" /
               ("orlavo-" + SingleInstance::displayElement(session_->display()) + ".socket");
    }

    bool expandedFrom(int collapsedHeight) const {
        const auto shown = panel();
        return shown && shown->viewable && shown->height > collapsedHeight + 100;
    }

    bool ownsBusName() {
        return bus_ && bus_->connect(QStringLiteral("check"))
                           .interface()
                           ->isServiceRegistered(
                               QString::fromStdString(SingleInstance::busName(session_->display())));
    }

    std::unique_ptr<DesktopSession> session_;
    std::unique_ptr<PrivateSessionBus> bus_;
    std::vector<std::string> environment_;
    std::vector<pid_t> launched_;
    pid_t first_ = 0;
};

class InstanceDesktop : public InstanceDesktopBase, public ::testing::WithParamInterface<Path> {
  protected:
    void SetUp() override { startDesktop(GetParam()); }
};

TEST_P(InstanceDesktop, LaterLaunchesActOnTheRunningCopyAndEnd) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    if (GetParam() == Path::bus) {
        EXPECT_TRUE(ownsBusName());
        EXPECT_FALSE(std::filesystem::exists(socket())) << "a socket beside the bus";
    } else {
        EXPECT_TRUE(std::filesystem::exists(socket()));
    }
    const int collapsedHeight = panel()->height;

    EXPECT_EQ(later({"--expanded"}), 0);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return expandedFrom(collapsedHeight); }))
        << "the running copy's panel did not expand";

    const pid_t settings = launch({"--settings=about", "--demo", "--unknown"});
    EXPECT_EQ(session_->waitForExit(settings, 20s), 0);
    EXPECT_EQ(output(settings).find("Orlavo:"), std::string::npos) << output(settings);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return settingsShown(); }))
        << "the running copy shows no settings window";

    EXPECT_TRUE(session_->running(first_));
    EXPECT_EQ(panels().size(), 1u) << "one panel on the desktop";
}

// "Hide Panel" leaves no way back on a desktop without a tray but launching it again.
TEST_P(InstanceDesktop, APlainLaunchBringsBackAHiddenPanel) {
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const WindowInfo shown = *panel();
    session_->clickAt(shown.x + shown.width / 2, shown.y + shown.height / 2, 3);
    std::optional<WindowInfo> menu;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        for (const WindowId window : session_->windowsOf(first_)) {
            const auto info = session_->info(window);
            if (info && info->viewable && info->height > 40 && info->y > shown.y) {
                menu = info;
                return true;
            }
        }
        return false;
    })) << "no menu";
    // "Hide Panel", the third of four entries.
    session_->clickAt(menu->x + menu->width / 2, menu->y + 5 * menu->height / 8);
    ASSERT_TRUE(DesktopSession::waitUntil([&] { return !panelShown(); })) << "the panel did not hide";

    EXPECT_EQ(later({}), 0);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return panelShown(); })) << "the panel stayed hidden";
    EXPECT_TRUE(session_->running(first_));
}

TEST_P(InstanceDesktop, LaunchesAtTheSameMomentLeaveOneCopy) {
    const std::vector<pid_t> launches = {launch({"--demo"}), launch({"--demo"}), launch({"--demo"})};
    std::vector<pid_t> ended;
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] {
            ended.clear();
            for (const pid_t pid : launches) {
                if (!session_->running(pid)) {
                    ended.push_back(pid);
                }
            }
            return ended.size() == 2;
        },
        30s))
        << ended.size() << " of three launches ended";
    for (const pid_t pid : ended) {
        EXPECT_EQ(session_->waitForExit(pid, 1s), 0) << output(pid);
    }
    for (const pid_t pid : launches) {
        if (std::find(ended.begin(), ended.end(), pid) == ended.end()) {
            first_ = pid;
        }
    }
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return panelShown(); })) << "the copy left shows no panel";
    EXPECT_EQ(panels().size(), 1u);
}

// The copies of one user on one display, started with different environments.
class MixedDesktop : public InstanceDesktopBase {};

// Started where no session bus ran, the running copy listens on its socket; a later launch that has
// a bus looks there first, and hands over instead of taking the bus.
TEST_F(MixedDesktop, ALaunchWithASessionBusFindsACopyStartedWithout) {
    ASSERT_NO_FATAL_FAILURE(startDesktop(Path::socket));
    ASSERT_NO_FATAL_FAILURE(startFirst());
    const int collapsedHeight = panel()->height;
    bus_ = std::make_unique<PrivateSessionBus>();
    ASSERT_TRUE(bus_->running()) << "dbus-daemon could not be started";
    environment_ = {"DBUS_SESSION_BUS_ADDRESS=" + bus_->address().toStdString()};

    EXPECT_EQ(later({"--expanded"}), 0);
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return expandedFrom(collapsedHeight); }))
        << "the running copy's panel did not expand";
    EXPECT_FALSE(ownsBusName()) << "the later launch took the bus";
    EXPECT_EQ(panels().size(), 1u);
}

// Without a session bus or a runtime folder, another local user who made /tmp/orlavo-<uid> first (a
// folder, a link or a file) no longer makes every launch start a copy of its own: the socket goes to
// the cache folder, and nothing is put in the other user's folder. Each program gets a /tmp of its
// own, which holds only that (and the checkout, when it lives there); the X server is reached
// through its abstract socket.
TEST_F(MixedDesktop, AnotherUsersTemporaryFolderSendsTheSocketToTheCacheFolder) {
    if (::geteuid() != 0 || std::system("unshare --mount true") != 0) {
        GTEST_SKIP() << "needs root and mount namespaces to give the programs a /tmp of their own";
    }
    // The session's own folders must not be under the /tmp that is replaced.
    ASSERT_NO_FATAL_FAILURE(startDesktop(Path::socket, {.parent = "/var/tmp"}));
    const std::string own = "/tmp/orlavo-" + std::to_string(::geteuid());
    // A checkout under /tmp (a CI clone) must stay reachable: the outer /tmp is kept aside and the
    // checkout's own folder bound back into the new one.
    std::string keepCheckout;
    const std::filesystem::path executable = ORLAVO_EXECUTABLE;
    if (auto part = executable.begin(); executable.is_absolute() && ++part != executable.end() &&
                                        *part == "tmp" && ++part != executable.end()) {
        const std::filesystem::path outer = session_->folder() / "outer-tmp";
        std::filesystem::create_directory(outer);
        const std::string top = part->string();
        keepCheckout = "mount --bind /tmp '" + outer.string() + "' && ";
        keepCheckout += "mount -t tmpfs -o mode=1777 tmpfs /tmp && mkdir '/tmp/" + top + "' && ";
        keepCheckout += "mount --bind '" + (outer / top).string() + "' '/tmp/" + top + "' && ";
    } else {
        keepCheckout = "mount -t tmpfs -o mode=1777 tmpfs /tmp && ";
    }
    const auto madeFirst = [&](const std::string& make) {
        return std::vector<std::string>{"unshare",
                                        "--mount",
                                        "--propagation",
                                        "private",
                                        "sh",
                                        "-c",
                                        keepCheckout + make + " && exec \"$@\"",
                                        "sh"};
    };
    const std::string foreignFolder = "mkdir " + own + " && chown 65534:65534 " + own;
    const std::string link = "ln -s /var/empty " + own;
    const std::string file = "touch " + own + " && chown 65534:65534 " + own;
    environment_ = {"XDG_RUNTIME_DIR"};

    ASSERT_NO_FATAL_FAILURE(startFirst(madeFirst(foreignFolder)));
    EXPECT_EQ(output(first_).find("starting anyway"), std::string::npos) << output(first_);
    const std::filesystem::path cacheSocket =
        session_->folder() / "cache" / "orlavo" /
        ("orlavo-" + SingleInstance::displayElement(session_->display()) + ".socket");
    EXPECT_TRUE(std::filesystem::exists(cacheSocket));
    const std::filesystem::path theirs = "/proc/" + std::to_string(first_) + "/root" + own;
    EXPECT_TRUE(std::filesystem::is_directory(theirs));
    EXPECT_TRUE(std::filesystem::is_empty(theirs)) << "something was put in the other user's folder";
    const int collapsedHeight = panel()->height;

    for (const std::string& make : {link, file}) {
        const pid_t pid = launch({"--expanded"}, madeFirst(make));
        EXPECT_EQ(session_->waitForExit(pid, 20s), 0) << make << ":\n" << output(pid);
        EXPECT_EQ(output(pid).find("Orlavo:"), std::string::npos) << make << ":\n" << output(pid);
    }
    EXPECT_TRUE(DesktopSession::waitUntil([&] { return expandedFrom(collapsedHeight); }))
        << "the running copy's panel did not expand";
    EXPECT_TRUE(session_->running(first_));
    EXPECT_EQ(panels().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Paths, InstanceDesktop, ::testing::Values(Path::bus, Path::socket),
                         [](const ::testing::TestParamInfo<Path>& path) {
                             return path.param == Path::bus ? "SessionBus" : "Socket";
                         });

class SilentCopyDesktop : public InstanceDesktopBase {
  protected:
    void SetUp() override { startDesktop(Path::socket); }
};

// Something listens where the running copy would, but never answers: the launch gives up after
// 5 s, says why and ends with status 1.
TEST_F(SilentCopyDesktop, ALaunchTheRunningCopyNeverAnswersEndsWithStatus1) {
    const int listening = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket().c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listening, 4), 0);

    const pid_t pid = launch({"--expanded"});
    EXPECT_EQ(session_->waitForExit(pid, 30s), 1);
    EXPECT_NE(output(pid).find(
                  "Orlavo: Orlavo already runs here, but the running copy did not answer within 5 s.\n"),
              std::string::npos)
        << output(pid);
    EXPECT_TRUE(panels().empty());
    ::close(listening);
}

} // namespace
} // namespace orlavo::test
