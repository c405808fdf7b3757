/*
 * Runs X11Desktop against a private Xvfb server that all tests share. A second xcb client,
 * OtherClient, plays the window manager's part by making windows and writing EWMH properties.
 * Requests on two connections reach the server in no set order, so each step syncs in one of three
 * ways: roundTrip; settle, which waits for a marker property change to come back through Qt's
 * event filters; or runEventsUntil polling a condition. TearDown clears the active window, because
 * the server and its root properties outlive each test.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QWindow>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include "platform/X11Desktop.h"
#include "support/EventLoop.h"

namespace orlavo {
namespace {

// An X server of the test program's own, on a display number it picks itself, with Qt on it.
class PrivateXServer {
  public:
    // The child execs Xvfb with -displayfd set to the pipe's write end. Xvfb writes the display
    // number it chose there, ending with a newline.
    PrivateXServer() {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0) {
            // Without a pipe, pid_ stays -1 and the display stays empty, which the fixture treats
            // as having no server.
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            // Gone with the test program, even when it crashes.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Xvfb's output goes to /dev/null so it does not mix with the test output.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ::dup2(quiet, STDERR_FILENO);
            ::close(pipeEnds[0]);
            const std::string fd = std::to_string(pipeEnds[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten",
                     "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(pipeEnds[1]);
        // The parent's write end is already closed, so read sees end-of-file when Xvfb never
        // starts. In that case number stays empty and so does the display.
        std::string number;
        char c = 0;
        // Reads one byte at a time up to the newline, so for example "99\n" gives the display
        // ":99".
        while (::read(pipeEnds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        ::close(pipeEnds[0]);
        if (!number.empty()) {
            display_ = ":" + number;
        }
    }
    ~PrivateXServer() {
        // Kills and reaps the server so no stray Xvfb or zombie is left. A failed fork leaves pid_
        // negative, which skips this step.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

  private:
    pid_t pid_ = -1;
    std::string display_;
};

// Qt on the private server, made once for the program.
const std::string& application() {
    // Function-local statics start the server on first use and keep it until the program exits, so
    // every test shares it.
    static PrivateXServer server;
    static bool made = false;
    if (!made && !server.display().empty()) {
        made = true;
        // DISPLAY must be set before the application is made, because Qt's xcb platform and
        // OtherClient's xcb_connect(nullptr) both read it.
        qputenv("DISPLAY", server.display().c_str());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // Qt keeps references to argc and argv, so they must outlive the application, which these
        // statics do.
        static int argc = 1;
        static char name[] = "x11_desktop_tests";
        static char* argv[] = {name, nullptr};
        // The application is never deleted and lasts for the whole program.
        new QGuiApplication(argc, argv);
    }
    return server.display();
}

using test::runEventsUntil;

// Returns once the server has carried out every request sent on `connection` so far. A request sent
// on one connection reaches the server in no set order with those of another; only an answer shows
// that it was carried out.
void roundTrip(xcb_connection_t* connection) {
    // Any request with a reply works, because the server has carried out the earlier requests on
    // that connection by the time the reply arrives. std::free of a null error reply does nothing.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

xcb_connection_t* qtConnection() {
    // Qt's own connection to the server, used to sync requests Qt made for this program's windows.
    return qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// Counts the changes of one root property that reach this program's event filters.
class PropertyChanges : public QAbstractNativeEventFilter {
  public:
    // The filter is installed at construction and removed at destruction, so it counts only while
    // the object exists.
    PropertyChanges(std::uint32_t root, std::uint32_t atom) : root_(root), atom_(atom) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertyChanges() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    PropertyChanges(const PropertyChanges&) = delete;
    PropertyChanges& operator=(const PropertyChanges&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit of response_type marks events that a client sent, so it is masked off to
        // match property notifies however they came.
        if (eventType == "xcb_generic_event_t" && (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
            const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
            if (change->window == root_ && change->atom == atom_) {
                ++count;
            }
        }
        // Returning false leaves the event for Qt and any other filters.
        return false;
    }

    // Read and compared by settle.
    int count = 0;

  private:
    std::uint32_t root_;
    std::uint32_t atom_;
};

// Another program on the same server: it makes windows and sets the properties a window manager
// would.
class OtherClient {
  public:
    // Connects to the server named by DISPLAY, which application() set, and takes the first
    // screen's root.
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }
    ~OtherClient() { xcb_disconnect(connection_); }

    xcb_connection_t* connection() const { return connection_; }
    std::uint32_t root() const { return root_; }

    std::uint32_t atom(const char* name) {
        // only_if_exists is 0, so an unknown name is created instead of yielding no atom.
        auto* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr);
        const std::uint32_t result = reply->atom;
        std::free(reply);
        return result;
    }
    // A mapped window, there when this returns.
    std::uint32_t window(QRect frame) {
        // The round trip ensures the create and map requests are done before the id is returned.
        const std::uint32_t id = xcb_generate_id(connection_);
        xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, static_cast<std::int16_t>(frame.x()),
                          static_cast<std::int16_t>(frame.y()), static_cast<std::uint16_t>(frame.width()),
                          static_cast<std::uint16_t>(frame.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection_, id);
        roundTrip(connection_);
        return id;
    }
    // The server has made the change when this returns.
    void setWindows(std::uint32_t window, const char* property, std::vector<std::uint32_t> values,
                    std::uint32_t type = XCB_ATOM_WINDOW) {
        // Replaces the whole property with 32-bit items; for example {0, 32, 1280, 768} writes
        // four cardinals.
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom(property), type, 32,
                            static_cast<std::uint32_t>(values.size()), values.data());
        roundTrip(connection_);
    }
    void setActive(std::uint32_t window) { setWindows(root_, "_NET_ACTIVE_WINDOW", {window}); }
    // Each name is interned and the list replaces _NET_WM_STATE, so an empty list clears every
    // state.
    void setStates(std::uint32_t window, const std::vector<const char*>& names) {
        std::vector<std::uint32_t> atoms;
        for (const char* name : names) {
            atoms.push_back(atom(name));
        }
        setWindows(window, "_NET_WM_STATE", atoms, XCB_ATOM_ATOM);
    }
    std::vector<std::uint32_t> values(std::uint32_t window, const char* property) {
        // Asks for any type and up to 64 32-bit units from offset 0. The value length comes in
        // bytes, so dividing by 4 gives the item count.
        auto* reply = xcb_get_property_reply(
            connection_,
            xcb_get_property(connection_, 0, window, atom(property), XCB_GET_PROPERTY_TYPE_ANY, 0, 64),
            nullptr);
        const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
        std::vector<std::uint32_t> result(data, data + xcb_get_property_value_length(reply) / 4);
        std::free(reply);
        return result;
    }

  private:
    xcb_connection_t* connection_;
    std::uint32_t root_ = 0;
};

class X11DesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // An empty display means Xvfb could not start. Under CI that is a failure; elsewhere the
        // test is skipped.
        if (application().empty()) {
            if (std::getenv("CI") != nullptr) {
                FAIL() << "Xvfb is needed";
            }
            GTEST_SKIP() << "Xvfb is not installed";
        }
        other = std::make_unique<OtherClient>();
        marks = std::make_unique<PropertyChanges>(other->root(), other->atom("_ORLAVO_TEST_MARK"));
        desktop = X11Desktop::create();
        ASSERT_NE(desktop, nullptr);
        // Each full-screen notice from the desktop bumps changes, which the tests wait on.
        desktop->setOnFullScreenChange([this] { ++changes; });
    }
    void TearDown() override {
        // The desktop is dropped before the active window is cleared, so that change reaches no
        // callback of this fixture.
        desktop.reset();
        if (other) {
            // other is null after tests that drop it early.
            other->setActive(XCB_WINDOW_NONE);
        }
    }

    // Returns once this program has handled every event the other client's changes so far caused: the
    // server sends a program its events in order, so a mark set now arrives after them.
    void settle() {
        // The value written is also the count waited for; for example, after two earlier marks it
        // is 3.
        const int expected = marks->count + 1;
        other->setWindows(other->root(), "_ORLAVO_TEST_MARK", {static_cast<std::uint32_t>(expected)},
                          XCB_ATOM_CARDINAL);
        ASSERT_TRUE(runEventsUntil([&] { return marks->count == expected; }));
    }

    std::unique_ptr<X11Desktop> desktop;
    std::unique_ptr<OtherClient> other;
    std::unique_ptr<PropertyChanges> marks;
    int changes = 0;
};

TEST_F(X11DesktopTest, KeepsAWindowOutOfTheListsAndOnEveryWorkspace) {
    QWindow window;
    // These flags give a window that is not shown, and winId() creates its native window.
    window.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    const auto id = static_cast<std::uint32_t>(window.winId());
    // The window exists before the other client writes to it.
    roundTrip(qtConnection());
    // An existing state is written first so the test can see keepOutOfLists add to it instead of
    // replacing it.
    other->setStates(id, {"_NET_WM_STATE_ABOVE"});
    desktop->keepOutOfLists(window);
    // The second call must not add the states again.
    desktop->keepOutOfLists(window);
    // Syncs Qt's connection so the desktop's writes are in place before the other client reads
    // them.
    roundTrip(qtConnection());
    const std::vector<std::uint32_t> expected = {
        other->atom("_NET_WM_STATE_ABOVE"), other->atom("_NET_WM_STATE_SKIP_TASKBAR"),
        other->atom("_NET_WM_STATE_SKIP_PAGER"), other->atom("_NET_WM_STATE_STICKY")};
    EXPECT_EQ(other->values(id, "_NET_WM_STATE"), expected) << "kept what was there, nothing twice";
    // 0xFFFFFFFF in _NET_WM_DESKTOP is EWMH's value for all desktops.
    EXPECT_EQ(other->values(id, "_NET_WM_DESKTOP"), std::vector<std::uint32_t>{0xFFFFFFFF});
}

TEST_F(X11DesktopTest, FollowsTheActiveWindowInAndOutOfFullScreen) {
    // The frame matches the 1280x800 screen Xvfb was started with.
    const QRect frame(0, 0, 1280, 800);
    const std::uint32_t window = other->window(frame);
    other->setActive(window);
    // The active window is known first; settle then makes sure no full-screen notice followed.
    ASSERT_TRUE(runEventsUntil([&] { return desktop->activeWindow() == window; }));
    settle();
    EXPECT_EQ(desktop->fullScreenWindow(), std::nullopt);
    EXPECT_EQ(changes, 0);

    // Each state change of the active window gives one notice: full screen reports the frame, and
    // leaving full screen reports none.
    other->setStates(window, {"_NET_WM_STATE_FULLSCREEN"});
    ASSERT_TRUE(runEventsUntil([&] { return changes == 1; }));
    EXPECT_EQ(desktop->fullScreenWindow(), frame);

    other->setStates(window, {"_NET_WM_STATE_ABOVE"});
    ASSERT_TRUE(runEventsUntil([&] { return changes == 2; }));
    EXPECT_EQ(desktop->fullScreenWindow(), std::nullopt);

    // Another window becomes active while the first one is full screen again.
    other->setStates(window, {"_NET_WM_STATE_FULLSCREEN"});
    ASSERT_TRUE(runEventsUntil([&] { return changes == 3; }));
    // The smaller second window becoming active ends the full-screen report, even though the first
    // window is still in that state.
    const std::uint32_t second = other->window(QRect(10, 10, 200, 100));
    other->setActive(second);
    ASSERT_TRUE(runEventsUntil([&] { return changes == 4; }));
    EXPECT_EQ(desktop->fullScreenWindow(), std::nullopt);
    // Changing the old window now must give no notice, and settle lets the test check that.
    other->setStates(window, {});
    settle();
    EXPECT_EQ(changes, 4) << "the first window is no longer followed";
}

TEST_F(X11DesktopTest, SaysWhenAnotherWindowBecomesActive) {
    std::vector<std::optional<Desktop::WindowId>> seen;
    // Each notice records the active window at that moment, and the loop waits for the last one
    // recorded to be the window just set.
    desktop->setOnActiveChange([&] { seen.push_back(desktop->activeWindow()); });
    const std::uint32_t first = other->window(QRect(0, 0, 200, 100));
    const std::uint32_t second = other->window(QRect(10, 10, 200, 100));
    for (const std::uint32_t window : {first, second}) {
        other->setActive(window);
        EXPECT_TRUE(runEventsUntil([&] { return !seen.empty() && seen.back() == window; }));
    }
}

// The window manager keeps one work area per workspace; the current one counts, and each change
// is announced.
TEST_F(X11DesktopTest, ReadsTheCurrentWorkspacesWorkAreaAndFollowsIt) {
    int areaChanges = 0;
    desktop->setOnWorkAreaChange([&] { ++areaChanges; });
    EXPECT_EQ(desktop->workArea(), std::nullopt) << "no window manager says";

    // Two workspaces of four cardinals each: x, y, width, height. With no current workspace set,
    // the first rect is used.
    other->setWindows(other->root(), "_NET_WORKAREA", {0, 32, 1280, 768, 0, 0, 1280, 800}, XCB_ATOM_CARDINAL);
    ASSERT_TRUE(runEventsUntil([&] { return areaChanges == 1; }));
    EXPECT_EQ(desktop->workArea(), QRect(0, 32, 1280, 768));
    // A desktop made now reads the area at once, without waiting for a change.
    EXPECT_EQ(X11Desktop::create()->workArea(), QRect(0, 32, 1280, 768)) << "read at creation";

    // Workspace 1 picks the second rect, which is the full screen.
    other->setWindows(other->root(), "_NET_CURRENT_DESKTOP", {1}, XCB_ATOM_CARDINAL);
    ASSERT_TRUE(runEventsUntil([&] { return areaChanges == 2; }));
    EXPECT_EQ(desktop->workArea(), QRect(0, 0, 1280, 800));

    // Index 5 is past the two rects, so the first rect is reported.
    other->setWindows(other->root(), "_NET_CURRENT_DESKTOP", {5}, XCB_ATOM_CARDINAL);
    ASSERT_TRUE(runEventsUntil([&] { return areaChanges == 3; }));
    EXPECT_EQ(desktop->workArea(), QRect(0, 32, 1280, 768)) << "a workspace without its own: the first";

    for (const char* name : {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP"}) {
        // These deletes go out without a round trip, so the flush is what sends them. Once both
        // properties are gone, no area is known.
        xcb_delete_property(other->connection(), other->root(), other->atom(name));
    }
    xcb_flush(other->connection());
    ASSERT_TRUE(runEventsUntil([&] { return areaChanges == 4; }));
    EXPECT_EQ(desktop->workArea(), std::nullopt);
}

TEST_F(X11DesktopTest, AFullScreenWindowThatGoesAwayIsForgotten) {
    const std::uint32_t window = other->window(QRect(0, 0, 1280, 800));
    other->setStates(window, {"_NET_WM_STATE_FULLSCREEN"});
    other->setActive(window);
    ASSERT_TRUE(runEventsUntil([&] { return changes == 1; }));
    // The window is destroyed while still active and full screen, and the desktop must drop both
    // the frame and the active id.
    xcb_destroy_window(other->connection(), window);
    xcb_flush(other->connection());
    other->setActive(XCB_WINDOW_NONE);
    ASSERT_TRUE(runEventsUntil([&] { return changes == 2; }));
    EXPECT_EQ(desktop->fullScreenWindow(), std::nullopt);
    EXPECT_EQ(desktop->activeWindow(), std::nullopt);
}

TEST_F(X11DesktopTest, LeavesItsOwnWindowsEventsToQt) {
    QWindow window;
    window.create();
    const auto id = static_cast<std::uint32_t>(window.winId());
    xcb_connection_t* connection = qtConnection();
    // your_event_mask is what the asking connection, Qt's, has selected on the window. A change
    // would show that events were selected through Qt's connection once the window became active.
    const auto mask = [&] {
        auto* reply =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr);
        const std::uint32_t result = reply->your_event_mask;
        std::free(reply);
        return result;
    };
    const std::uint32_t before = mask();
    other->setActive(id);
    ASSERT_TRUE(runEventsUntil([&] { return desktop->activeWindow() == id; }));
    settle();
    EXPECT_EQ(mask(), before);
}

TEST_F(X11DesktopTest, ActivatesAsAPagerWould) {
    // The other client stands in for the window manager, which receives the requests.
    const std::uint32_t redirect = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
    // Only one client may select SubstructureRedirect on the root. The checked request returns no
    // error when the other client gets it, and from then on client messages sent to the root with
    // that mask reach this client.
    ASSERT_EQ(xcb_request_check(other->connection(),
                                xcb_change_window_attributes_checked(other->connection(), other->root(),
                                                                     XCB_CW_EVENT_MASK, &redirect)),
              nullptr);
    // The message only names the window, so 0x1234 need not exist.
    desktop->activate(0x1234);
    xcb_generic_event_t* event = nullptr;
    // xcb_poll_for_event does not block, so it is polled between runs of Qt's events. The event it
    // returns is heap memory and is freed below.
    ASSERT_TRUE(runEventsUntil([&] { return (event = xcb_poll_for_event(other->connection())) != nullptr; }));
    ASSERT_EQ(event->response_type & 0x7F, XCB_CLIENT_MESSAGE);
    const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
    EXPECT_EQ(message->window, 0x1234u);
    EXPECT_EQ(message->type, other->atom("_NET_ACTIVE_WINDOW"));
    EXPECT_EQ(message->data.data32[0], 2u) << "the pager's source indication";
    std::free(event);
    // Dropping the client here ends its redirect on the root, and TearDown then skips resetting
    // the active window.
    other.reset();
}

TEST_F(X11DesktopTest, SeesTheCompositorComeAndGo) {
    EXPECT_FALSE(desktop->compositing());
    const std::uint32_t owner = other->window(QRect(0, 0, 1, 1));
    // Under EWMH, owning the _NET_WM_CM_S0 selection announces a compositor on screen 0.
    xcb_set_selection_owner(other->connection(), owner, other->atom("_NET_WM_CM_S0"), XCB_CURRENT_TIME);
    xcb_flush(other->connection());
    EXPECT_TRUE(runEventsUntil([&] { return desktop->compositing(); }));
    // Disconnecting destroys the owner window, which frees the selection.
    other.reset();
    EXPECT_TRUE(runEventsUntil([&] { return !desktop->compositing(); }));
}

TEST_F(X11DesktopTest, KeepsTheIslandAboveWindowsRaisedLater) {
    QWindow island;
    // X11BypassWindowManagerHint gives an override-redirect window, which no window manager places
    // or restacks.
    island.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    island.setGeometry(100, 0, 300, 30);
    island.show();
    // keepOnTop holds a pointer to island, and it is cleared at the end before island goes out of
    // scope.
    desktop->keepOnTop(&island);
    // The island is on screen before the other client makes its window.
    roundTrip(qtConnection());
    const std::uint32_t later = other->window(QRect(0, 0, 600, 400));
    const auto topmost = [&] {
        // query_tree lists the root's children from bottom to top, so the last one is the topmost.
        auto* reply = xcb_query_tree_reply(other->connection(),
                                           xcb_query_tree(other->connection(), other->root()), nullptr);
        const std::uint32_t* children = xcb_query_tree_children(reply);
        const std::uint32_t result = children[xcb_query_tree_children_length(reply) - 1];
        std::free(reply);
        return result;
    };
    // The later window starts out above the island.
    ASSERT_EQ(topmost(), later);
    // A window manager announces each restacking in this property.
    other->setWindows(other->root(), "_NET_CLIENT_LIST_STACKING", {later});
    // The wait runs Qt's events so the desktop can see the property change and raise the island.
    EXPECT_TRUE(runEventsUntil([&] { return topmost() == static_cast<std::uint32_t>(island.winId()); }));
    desktop->keepOnTop(nullptr);
}

// A menu opened over the island (its own, or a shelf item's) stays over it when the island is
// raised again.
TEST_F(X11DesktopTest, KeepsItsOwnMenusAboveTheIsland) {
    QWindow island;
    island.setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint);
    island.setGeometry(100, 0, 300, 300);
    island.show();
    desktop->keepOnTop(&island);
    QWindow menu;
    menu.setFlags(Qt::Popup);
    menu.setGeometry(150, 100, 120, 100);
    menu.show();
    const std::uint32_t later = other->window(QRect(0, 0, 600, 400));
    const auto stack = [&] {
        auto* reply = xcb_query_tree_reply(other->connection(),
                                           xcb_query_tree(other->connection(), other->root()), nullptr);
        const std::uint32_t* children = xcb_query_tree_children(reply);
        std::vector<std::uint32_t> result(children, children + xcb_query_tree_children_length(reply));
        std::free(reply);
        return result;
    };
    ASSERT_EQ(stack().back(), later);
    other->setWindows(other->root(), "_NET_CLIENT_LIST_STACKING", {later});
    // The island must be second from the top, with the menu right above it.
    const std::vector<std::uint32_t> topTwo = {static_cast<std::uint32_t>(island.winId()),
                                               static_cast<std::uint32_t>(menu.winId())};
    EXPECT_TRUE(runEventsUntil([&] {
        const std::vector<std::uint32_t> windows = stack();
        return windows.size() >= 2 && std::vector<std::uint32_t>(windows.end() - 2, windows.end()) == topTwo;
    })) << "the menu is not right above the island";
    // Stops the raising before the windows are destroyed.
    desktop->keepOnTop(nullptr);
}

} // namespace
} // namespace orlavo
