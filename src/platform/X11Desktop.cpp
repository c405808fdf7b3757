/*
 * Follows the X11 desktop over the Qt application's own xcb connection. The constructor interns
 * the EWMH atoms once and asks for the root's property changes. nativeEventFilter then sends each
 * PropertyNotify to follow, refresh, readWorkArea or raise. refresh reports whether the followed
 * active window is full screen, and readWorkArea reports the current workspace's usable area; each
 * fires its callback only when its rectangle changes. Separate calls keep a window out of taskbar
 * and pager lists on every workspace, keep one window stacked above others, and ask the window
 * manager to activate a window.
 */
#include "platform/X11Desktop.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <xcb/xcb.h>

namespace orlavo {

namespace {

// _NET_WM_DESKTOP's value for every workspace.
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// EWMH source indication of a pager: window managers obey it even when they prevent focus stealing.
constexpr std::uint32_t kSourcePager = 2;

// xcb replies are allocated with malloc, so this deleter frees them with free on every return
// path.
template <typename Reply> struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template <typename Reply> using ReplyPointer = std::unique_ptr<Reply, Freed<Reply>>;

// Requests whose failure is expected (a window that went away): the error is dropped here instead
// of reaching Qt's error log.
void discard(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    // The cookie comes from a checked request, so discarding its sequence drops an error the
    // server may send for it.
    xcb_discard_reply(connection, cookie.sequence);
}

// A property's 32-bit values of the given type; empty when it is missing or of another type.
std::vector<std::uint32_t> values(xcb_connection_t* connection, std::uint32_t window, std::uint32_t property,
                                  std::uint32_t type) {
    // A failed request gives a null reply and an error that is freed at once, so failure reads as
    // an empty list.
    xcb_generic_error_t* error = nullptr;
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 1024), &error));
    std::free(error);
    // When the stored type differs from the one asked for, the server reports the actual type and
    // no data, so the type check turns that case into empty.
    if (!reply || reply->format != 32 || reply->type != type) {
        return {};
    }
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes: 16 bytes give four 32-bit values.
    return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<std::uint32_t> atomList(xcb_connection_t* connection, std::uint32_t window,
                                    std::uint32_t property) {
    return values(connection, window, property, XCB_ATOM_ATOM);
}

std::vector<std::uint32_t> cardinals(xcb_connection_t* connection, std::uint32_t window,
                                     std::uint32_t property) {
    return values(connection, window, property, XCB_ATOM_CARDINAL);
}

// The window system counts device pixels; Qt's screens are in logical ones.
QRect logical(int x, int y, int width, int height) {
    // One ratio from the primary screen serves every rectangle; at ratio 2, x 1920 and width 3840
    // become 960 and 1920, truncated by the casts.
    const QScreen* primary = QGuiApplication::primaryScreen();
    const double ratio = primary ? primary->devicePixelRatio() : 1.0;
    return {QPoint(static_cast<int>(x / ratio), static_cast<int>(y / ratio)),
            QSize(static_cast<int>(width / ratio), static_cast<int>(height / ratio))};
}

} // namespace

std::unique_ptr<X11Desktop> X11Desktop::create() {
    auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = application ? application->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Null when the application is not a QGuiApplication or Qt is not running on xcb.
    if (x11 == nullptr || x11->connection() == nullptr) {
        return nullptr;
    }
    xcb_connection_t* connection = x11->connection();
    // Qt connects to $DISPLAY; its screen number names the compositor's selection.
    int screenNumber = 0;
    char* host = nullptr;
    int display = 0;
    // With a null name xcb reads $DISPLAY, so ":0.1" gives screen 1; a failed parse falls back to
    // screen 0.
    if (xcb_parse_display(nullptr, &host, &display, &screenNumber) == 0) {
        screenNumber = 0;
    }
    std::free(host);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // A screen number past the last root leaves rem at 0, and create gives null.
    for (int index = 0; screens.rem > 0 && index < screenNumber; ++index) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return nullptr;
    }
    return std::unique_ptr<X11Desktop>(new X11Desktop(connection, screens.data->root, screenNumber));
}

X11Desktop::X11Desktop(xcb_connection_t* connection, std::uint32_t root, int screenNumber)
    : connection_(connection), root_(root) {
    // For screen 0 this names _NET_WM_CM_S0, the selection a compositing manager owns under EWMH.
    const std::string compositor = "_NET_WM_CM_S" + std::to_string(screenNumber);
    const std::vector<std::pair<std::uint32_t*, std::string>> names = {
        {&atoms_.activeWindow, "_NET_ACTIVE_WINDOW"},
        {&atoms_.wmState, "_NET_WM_STATE"},
        {&atoms_.fullScreen, "_NET_WM_STATE_FULLSCREEN"},
        {&atoms_.skipTaskbar, "_NET_WM_STATE_SKIP_TASKBAR"},
        {&atoms_.skipPager, "_NET_WM_STATE_SKIP_PAGER"},
        {&atoms_.sticky, "_NET_WM_STATE_STICKY"},
        {&atoms_.wmDesktop, "_NET_WM_DESKTOP"},
        {&atoms_.stacking, "_NET_CLIENT_LIST_STACKING"},
        {&atoms_.compositor, compositor},
        {&atoms_.workArea, "_NET_WORKAREA"},
        {&atoms_.currentDesktop, "_NET_CURRENT_DESKTOP"},
    };
    // Every intern request is sent before any reply is awaited, so all eleven atoms cost one round
    // trip.
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [slot, name] : names) {
        cookies.push_back(
            xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()));
    }
    for (std::size_t index = 0; index < names.size(); ++index) {
        // An atom that fails to intern is stored as XCB_ATOM_NONE.
        const ReplyPointer<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(connection_, cookies[index], nullptr));
        *names[index].first = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    }

    // Qt already listens to the root's property changes; keep whatever it asked for.
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, root_), nullptr));
    // OR-ing keeps the mask this client already has on the root; setting only PROPERTY_CHANGE
    // would take away the events Qt asked for.
    const std::uint32_t mask =
        (attributes ? attributes->your_event_mask : 0) | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &mask);

    // The active window is followed before refresh so its full-screen state is read at once; the
    // filter goes in last, after the initial state is known.
    if (const auto active = activeWindow()) {
        follow(*active);
    }
    refresh();
    readWorkArea();
    QCoreApplication::instance()->installNativeEventFilter(this);
}

X11Desktop::~X11Desktop() {
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    // Following no window restores the last watched window's original event mask before the
    // connection is flushed.
    follow(XCB_WINDOW_NONE);
    xcb_flush(connection_);
}

void X11Desktop::keepOutOfLists(QWindow& window) {
    const auto id = static_cast<std::uint32_t>(window.winId());
    // Existing states stay, and each of the three is added only when absent, so the replaced list
    // never holds a duplicate.
    std::vector<std::uint32_t> states = atomList(connection_, id, atoms_.wmState);
    for (const std::uint32_t wanted : {atoms_.skipTaskbar, atoms_.skipPager, atoms_.sticky}) {
        if (std::find(states.begin(), states.end(), wanted) == states.end()) {
            states.push_back(wanted);
        }
    }
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atoms_.wmState, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    // kAllDesktops on _NET_WM_DESKTOP puts the window on every workspace.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, atoms_.wmDesktop, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);
    xcb_flush(connection_);
}

void X11Desktop::keepOnTop(QWindow* window) {
    onTop_ = window;
    // It is raised again whenever the root's stacking list changes.
    raise();
}

// Our own menus and tooltips open over the window stay over it.
void X11Desktop::raise() const {
    if (!onTop_ || !onTop_->isVisible() || onTop_->handle() == nullptr) {
        return;
    }
    // onTop_ is raised first and each popup or tooltip after it, so the later ones end up above
    // it.
    std::vector<const QWindow*> order = {onTop_.data()};
    for (const QWindow* window : QGuiApplication::topLevelWindows()) {
        const Qt::WindowType type = window->type();
        if (window != onTop_ && window->isVisible() && window->handle() != nullptr &&
            (type == Qt::Popup || type == Qt::ToolTip)) {
            order.push_back(window);
        }
    }
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    for (const QWindow* window : order) {
        // Checked and discarded, because a window may be gone before the server handles the
        // request.
        discard(connection_,
                xcb_configure_window_checked(connection_, static_cast<std::uint32_t>(window->winId()),
                                             XCB_CONFIG_WINDOW_STACK_MODE, &above));
    }
    xcb_flush(connection_);
}

std::optional<Desktop::WindowId> X11Desktop::activeWindow() const {
    xcb_generic_error_t* error = nullptr;
    const ReplyPointer<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, root_, atoms_.activeWindow, XCB_ATOM_WINDOW, 0, 1),
        &error));
    std::free(error);
    // A property shorter than 4 bytes holds no window id.
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4) {
        return std::nullopt;
    }
    const std::uint32_t window = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    if (window == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return window;
}

void X11Desktop::activate(WindowId window) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atoms_.activeWindow;
    // The pager source and CurrentTime ask the window manager to activate the window without a
    // focus-stealing check.
    event.data.data32[0] = kSourcePager;
    event.data.data32[1] = XCB_CURRENT_TIME;
    // Sent to the root with the substructure masks, which is how EWMH client messages reach the
    // window manager.
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection_);
}

bool X11Desktop::compositing() const {
    const ReplyPointer<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atoms_.compositor), nullptr));
    // An owner on the selection means a compositing manager is running.
    return reply && reply->owner != XCB_WINDOW_NONE;
}

bool X11Desktop::ours(std::uint32_t window) const {
    const QWindowList windows = QGuiApplication::allWindows();
    return std::any_of(windows.begin(), windows.end(), [window](const QWindow* candidate) {
        // The handle check keeps winId from creating a native window for a QWindow that has none.
        return candidate->handle() != nullptr && candidate->winId() == window;
    });
}

// Receives the active window's property changes. Our own windows are skipped: their event mask is
// Qt's, on this same connection.
void X11Desktop::follow(std::uint32_t window) {
    if (window == watched_) {
        return;
    }
    // The previous window gets back the mask it had for this client before another window is
    // followed.
    if (watched_ != XCB_WINDOW_NONE) {
        discard(connection_, xcb_change_window_attributes_checked(connection_, watched_, XCB_CW_EVENT_MASK,
                                                                  &watchedMask_));
        watched_ = XCB_WINDOW_NONE;
    }
    // Our own windows are not followed, so watched_ stays none and refresh reports no full-screen
    // window while one of ours is active.
    if (window == XCB_WINDOW_NONE || ours(window)) {
        return;
    }
    xcb_generic_error_t* error = nullptr;
    const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, window), &error));
    std::free(error);
    if (!attributes) {
        return;
    }
    // your_event_mask is this client's own mask on the window, saved so it can be restored
    // exactly.
    watchedMask_ = attributes->your_event_mask;
    const std::uint32_t mask = watchedMask_ | XCB_EVENT_MASK_PROPERTY_CHANGE;
    discard(connection_, xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &mask));
    watched_ = window;
    xcb_flush(connection_);
}

void X11Desktop::refresh() {
    std::optional<QRect> next;
    if (watched_ != XCB_WINDOW_NONE) {
        const std::vector<std::uint32_t> states = atomList(connection_, watched_, atoms_.wmState);
        // Geometry and position are requested only when _NET_WM_STATE contains the full-screen
        // atom, and both requests go out before either reply is awaited.
        if (std::find(states.begin(), states.end(), atoms_.fullScreen) != states.end()) {
            const auto geometryCookie = xcb_get_geometry(connection_, watched_);
            // Translating the window's origin to the root gives its position on the root even
            // inside a window manager's frame.
            const auto originCookie = xcb_translate_coordinates(connection_, watched_, root_, 0, 0);
            const ReplyPointer<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
            const ReplyPointer<xcb_translate_coordinates_reply_t> origin(
                xcb_translate_coordinates_reply(connection_, originCookie, nullptr));
            if (geometry && origin) {
                next = logical(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
            }
        }
    }
    // Leaving full screen turns a rectangle into none, which counts as a change and calls
    // onChange_.
    if (next != fullScreen_) {
        fullScreen_ = next;
        if (onChange_) {
            onChange_();
        }
    }
}

// One rectangle for the whole root, per workspace: the current workspace's, else the first.
void X11Desktop::readWorkArea() {
    const std::vector<std::uint32_t> areas = cardinals(connection_, root_, atoms_.workArea);
    const std::vector<std::uint32_t> current = cardinals(connection_, root_, atoms_.currentDesktop);
    // _NET_WORKAREA holds four cardinals per workspace, so workspace 2 starts at index 8; an index
    // past the list falls back to the first workspace.
    std::size_t at = current.empty() ? 0 : std::size_t{current.front()} * 4;
    if (at + 4 > areas.size()) {
        at = 0;
    }
    std::optional<QRect> next;
    // An empty list, or a zero width or height, gives no work area.
    if (areas.size() >= at + 4 && areas[at + 2] > 0 && areas[at + 3] > 0) {
        next = logical(static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
                       static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3]));
    }
    if (next != workArea_) {
        workArea_ = next;
        if (onWorkArea_) {
            onWorkArea_();
        }
    }
}

bool X11Desktop::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Masking with 0x7F clears the bit the server sets on events sent with SendEvent, so those
    // count too.
    if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) {
        return false;
    }
    const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
    if (change->window == root_ && change->atom == atoms_.activeWindow) {
        // A new active window is followed first, so refresh reads the full-screen state of the
        // right window before onActive_ runs.
        follow(activeWindow().value_or(XCB_WINDOW_NONE));
        refresh();
        if (onActive_) {
            onActive_();
        }
    } else if (change->window == root_ &&
               (change->atom == atoms_.workArea || change->atom == atoms_.currentDesktop)) {
        readWorkArea();
    } else if (change->window == root_ && change->atom == atoms_.stacking) {
        // A restack may put other windows over the kept one, and raise puts it back on top.
        raise();
    } else if (change->window == watched_ && change->window != XCB_WINDOW_NONE &&
               change->atom == atoms_.wmState) {
        // Only a state change on the followed window can start or end full screen.
        refresh();
    }
    // Qt still handles every event itself.
    return false;
}

} // namespace orlavo
