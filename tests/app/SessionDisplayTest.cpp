/*
 * Tests three functions that take the session's environment values as C strings, where nullptr
 * means unset and an empty string counts the same. forcedQtPlatform returns "xcb" only when no Qt
 * platform is chosen, Wayland is signalled by the session type or a Wayland display, and DISPLAY
 * is set. sessionDisplay names the display the panel will appear on. displayFound says whether the
 * chosen platform has any display to show on.
 */
#include <gtest/gtest.h>

#include "app/SessionDisplay.h"

namespace orlavo {
namespace {

TEST(ForcedQtPlatform, XcbOnlyInAWaylandSessionWithX11AndNoChoiceMade) {
    struct Case {
        const char* name;
        const char* qtPlatform;
        const char* sessionType;
        const char* waylandDisplay;
        const char* display;
        std::optional<std::string> expected;
    };
    // Either sign of Wayland is enough. Any chosen platform, even "offscreen", stands, and without
    // a non-empty DISPLAY there is no XWayland to force.
    const std::vector<Case> cases = {
        {"wayland session", nullptr, "wayland", "wayland-0", ":0", "xcb"},
        {"wayland display without a session type", nullptr, nullptr, "wayland-0", ":1", "xcb"},
        {"session type without a wayland display", nullptr, "wayland", nullptr, ":0", "xcb"},
        {"empty platform counts as unset", "", "wayland", "wayland-0", ":0", "xcb"},
        {"the user's choice stands", "wayland", "wayland", "wayland-0", ":0", std::nullopt},
        {"offscreen for tests stands", "offscreen", "wayland", "wayland-0", ":0", std::nullopt},
        {"an X11 session", nullptr, "x11", nullptr, ":0", std::nullopt},
        {"no XWayland to run on", nullptr, "wayland", "wayland-0", nullptr, std::nullopt},
        {"empty display", nullptr, "wayland", "wayland-0", "", std::nullopt},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(forcedQtPlatform(test.qtPlatform, test.sessionType, test.waylandDisplay, test.display),
                  test.expected)
            << test.name;
    }
}

TEST(SessionDisplay, TheDisplayThePanelShowsOn) {
    struct Case {
        const char* name;
        const char* qtPlatform;
        const char* waylandDisplay;
        const char* display;
        std::string expected;
    };
    // An X11 display loses its screen number and keeps its host: "localhost:10.0" gives
    // "localhost:10". A platform list splits at ';' and drops the arguments after ':'. An xcb
    // entry without a DISPLAY passes to the next entry. A chosen Wayland platform such as
    // "wayland-egl" defaults to "wayland-0". Offscreen, or nothing at all, gives "".
    const std::vector<Case> cases = {
        {"X11", "xcb", nullptr, ":0", ":0"},
        {"one display whatever its screen", "xcb", nullptr, ":0.1", ":0"},
        {"a remote display keeps its host", "xcb", nullptr, "localhost:10.0", "localhost:10"},
        {"XWayland in a Wayland session", "xcb", "wayland-0", ":1", ":1"},
        {"Qt's own choice on X11", nullptr, nullptr, ":2", ":2"},
        {"Qt's own choice with only Wayland", nullptr, "wayland-1", nullptr, "wayland-1"},
        {"Wayland chosen", "wayland", "wayland-1", ":0", "wayland-1"},
        {"Wayland chosen without its variable", "wayland-egl", nullptr, ":0", "wayland-0"},
        {"the first of a list, without its arguments", "xcb:nograb;wayland", "wayland-1", ":3", ":3"},
        {"a list past xcb without a display", "xcb;wayland", "wayland-1", nullptr, "wayland-1"},
        {"offscreen has none", "offscreen", "wayland-0", ":0", ""},
        {"nothing to show on", nullptr, nullptr, nullptr, ""},
        {"xcb without a display", "xcb", nullptr, "", ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(sessionDisplay(test.qtPlatform, test.waylandDisplay, test.display), test.expected)
            << test.name;
    }
}

TEST(SessionDisplay, ADisplayIsFoundWhereThePlatformHasOne) {
    struct Case {
        const char* name;
        const char* qtPlatform;
        const char* waylandDisplay;
        const char* display;
        bool found;
    };
    // xcb needs DISPLAY even when a Wayland display exists. In a list, one entry that has a
    // display suffices, and offscreen needs none. Empty entries, as in "xcb;;xcb:nograb", add
    // nothing. A chosen Wayland platform counts as found without its variable.
    const std::vector<Case> cases = {
        {"an SSH session", nullptr, nullptr, nullptr, false},
        {"empty variables count as unset", "", "", "", false},
        {"X11", nullptr, nullptr, ":0", true},
        {"Wayland", nullptr, "wayland-0", nullptr, true},
        {"xcb chosen without a display", "xcb", "wayland-0", nullptr, false},
        {"xcb chosen with its arguments", "xcb:nograb", nullptr, ":1", true},
        {"a list falls back to a platform that has one", "xcb;offscreen", nullptr, nullptr, true},
        {"a list of xcb only", "xcb;;xcb:nograb", nullptr, nullptr, false},
        {"Wayland chosen finds its own", "wayland", nullptr, nullptr, true},
        {"offscreen needs none", "offscreen", nullptr, nullptr, true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(displayFound(test.qtPlatform, test.waylandDisplay, test.display), test.found) << test.name;
    }
}

} // namespace
} // namespace orlavo
