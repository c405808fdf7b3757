/*
 * Checks two pieces of launch logic: how CommandLineOptions::parse turns an argument list and a
 * current folder into options, and when forcedQtPlatform picks a Qt platform. Each check runs a
 * table of named cases through the function and compares the result with an expected value. The
 * name is streamed into the failure message so the failing row can be found. The small helpers
 * build expected values that differ from a default CommandLineOptions in one group of fields only.
 */
#include <gtest/gtest.h>

#include "shell/window/CommandLineOptions.h"

namespace orlavo {
namespace {

// One row of the parse table: the name labels a failure, the arguments start with the program
// path, and expected is compared whole with operator==.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandLineOptions expected;
};

// Expected value for a launch that opens settings, with the tab left empty when none was named.
CommandLineOptions settingsOn(std::optional<std::string> tab) {
    CommandLineOptions options;
    options.settings = true;
    options.settingsTab = std::move(tab);
    return options;
}

// Expected value with only the shelf set; the paths given here must already be absolute, because
// parse resolves relative ones.
CommandLineOptions shelfOf(std::vector<std::filesystem::path> files) {
    CommandLineOptions options;
    options.shelf = std::move(files);
    return options;
}

// Expected value with only the two boolean switches set.
CommandLineOptions flags(bool connectClaude, bool expanded) {
    CommandLineOptions options;
    options.connectClaude = connectClaude;
    options.expanded = expanded;
    return options;
}

// The rows pin the rules down. The first argument is skipped, so a lone "--expanded" sets nothing.
// Unknown options are ignored, and only the first --shelf or --settings counts. --shelf needs "=",
// splits on commas, drops empty pieces and joins relative paths to the current folder. --settings
// keeps the last non-empty "="-separated piece, so "focus=about" gives "about" and "privacy="
// gives "privacy". Unknown tabs are kept. Names match exactly, so "--Expanded" and "--expanded=1"
// do nothing.
TEST(CommandLineOptions, ParsesEachOptionAsTheLaunchAppliesIt) {
    const std::vector<ParseCase> cases = {
        {"nothing", {"/opt/Orlavo"}, {}},
        {"the program path is no option", {"--expanded"}, {}},
        {"unknown and other roles' options", {"Orlavo", "--demo", "--statusline", "-x", "shelf"}, {}},
        {"shelf, empty piece dropped, relative from the current folder",
         {"Orlavo", "--shelf=/tmp/a.txt,,notes/b.md"},
         shelfOf({"/tmp/a.txt", "/home/user/notes/b.md"})},
        {"shelf with nothing after it", {"Orlavo", "--shelf="}, {}},
        {"shelf of commas only", {"Orlavo", "--shelf=,,"}, {}},
        {"later shelf ignored", {"Orlavo", "--shelf=/a", "--shelf=/b"}, shelfOf({"/a"})},
        {"shelf needs its equals sign", {"Orlavo", "--shelf", "/a"}, {}},
        {"settings alone", {"Orlavo", "--settings"}, settingsOn(std::nullopt)},
        {"settings on a tab", {"Orlavo", "--settings=monitors"}, settingsOn("monitors")},
        {"the last of several pieces", {"Orlavo", "--settings=focus=about"}, settingsOn("about")},
        {"empty pieces dropped", {"Orlavo", "--settings=privacy="}, settingsOn("privacy")},
        {"an equals sign with nothing", {"Orlavo", "--settings="}, settingsOn(std::nullopt)},
        {"an unknown tab is kept", {"Orlavo", "--settings=nowhere"}, settingsOn("nowhere")},
        {"later settings ignored", {"Orlavo", "--settings=focus", "--settings=about"}, settingsOn("focus")},
        {"link and expand", {"Orlavo", "--expanded", "--connect-claude"}, flags(true, true)},
        {"compared case-sensitively and whole",
         {"Orlavo", "--Expanded", "--expanded=1", "--connect-claude=x"},
         {}},
    };
    for (const ParseCase& test : cases) {
        // "/home/user" is the current folder, so "notes/b.md" is expected back as
        // "/home/user/notes/b.md".
        EXPECT_EQ(CommandLineOptions::parse(test.arguments, "/home/user"), test.expected) << test.name;
    }
}

// Order does not matter, and the unknown "--demo" at the end stops nothing; "x" comes back joined
// to "/srv".
TEST(CommandLineOptions, ReadsEveryOptionWhereverItStands) {
    const CommandLineOptions options = CommandLineOptions::parse(
        {"Orlavo", "--settings=about", "--expanded", "--shelf=x", "--connect-claude", "--demo"}, "/srv");
    EXPECT_EQ(options.shelf, std::vector<std::filesystem::path>{"/srv/x"});
    EXPECT_TRUE(options.connectClaude);
    EXPECT_TRUE(options.expanded);
    EXPECT_EQ(options.settingsTab, "about");
}

// The rows show that "xcb" is returned only when the platform is unset or empty, a Wayland session
// is signalled by either the session type or a Wayland display, and the X display is non-empty.
// Any chosen platform, including "offscreen", is left alone.
TEST(ForcedQtPlatform, XcbOnlyInAWaylandSessionWithX11AndNoChoiceMade) {
    struct Case {
        const char* name;
        const char* qtPlatform;
        const char* sessionType;
        const char* waylandDisplay;
        const char* display;
        std::optional<std::string> expected;
    };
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
        // A null pointer is an unset value; the rows show it treated like an empty string for the
        // platform and for the display.
        EXPECT_EQ(forcedQtPlatform(test.qtPlatform, test.sessionType, test.waylandDisplay, test.display),
                  test.expected)
            << test.name;
    }
}

} // namespace
} // namespace orlavo
