/*
 * Table-driven tests pin down how CommandLineOptions::parse turns a launch's arguments and its
 * current folder into options, and how handOver and fromHandOver carry start-up requests to a copy
 * that is already running. parse takes the first argument as the program path. It matches options
 * whole and case-sensitively, keeps the first of a repeated shelf or settings option, and resolves
 * relative shelf paths against the folder it is given. Each hand-over test feeds handOver's output
 * straight back into fromHandOver, so every case checks that the two sides agree. fromHandOver
 * must refuse any list that no launch would produce.
 */
#include <gtest/gtest.h>

#include "app/CommandLineOptions.h"

namespace orlavo {
namespace {

// One parse case. The name is streamed into failure messages, and expected is compared whole
// through operator==, so every field a case does not set must stay at its default.
struct ParseCase {
    const char* name;
    std::vector<std::string> arguments;
    CommandLineOptions expected;
};

// Expected options for the settings window alone. A tab of nullopt means the window was asked for
// without naming a tab.
CommandLineOptions settingsOn(std::optional<std::string> tab) {
    CommandLineOptions options;
    options.settings = true;
    options.settingsTab = std::move(tab);
    return options;
}

// Expected options for a shelf. The paths must already be absolute as parse leaves them: from
// "/home/user", "notes/b.md" becomes "/home/user/notes/b.md".
CommandLineOptions shelfOf(std::vector<std::filesystem::path> files) {
    CommandLineOptions options;
    options.shelf = std::move(files);
    return options;
}

// Argument order matters: flags(connectClaude, expanded), so "--expanded --connect-claude" still
// gives flags(true, true).
CommandLineOptions flags(bool connectClaude, bool expanded) {
    CommandLineOptions options;
    options.connectClaude = connectClaude;
    options.expanded = expanded;
    return options;
}

// Argument order matters: roles(statusLine, demo).
CommandLineOptions roles(bool statusLine, bool demo) {
    CommandLineOptions options;
    options.statusLine = statusLine;
    options.demo = demo;
    return options;
}

TEST(CommandLineOptions, ParsesEachOptionAsTheLaunchAppliesIt) {
    // Arguments are laid out like argv, with the program path at index zero, so {"--statusline"}
    // alone yields defaults. Unknown arguments such as "-x" and "--help" are ignored rather than
    // refused. A settings value splits at '=', drops empty pieces and keeps the last one:
    // "focus=about" gives "about" and "privacy=" gives "privacy".
    const std::vector<ParseCase> cases = {
        {"nothing", {"/opt/Orlavo"}, {}},
        {"the program path is no option", {"--statusline"}, {}},
        {"unknown arguments", {"Orlavo", "-x", "shelf", "--help"}, {}},
        {"the roles", {"Orlavo", "--demo", "--statusline"}, roles(true, true)},
        {"status line alone", {"Orlavo", "--statusline"}, roles(true, false)},
        {"roles compared whole", {"Orlavo", "--statusline=1", "--Demo", "--demo "}, {}},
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
    // Every case parses from "/home/user", the folder that the relative shelf expectations are
    // built on.
    for (const ParseCase& test : cases) {
        EXPECT_EQ(CommandLineOptions::parse(test.arguments, "/home/user"), test.expected) << test.name;
    }
}

// Options are read in any order. The relative "x" resolves against "/srv" to "/srv/x".
TEST(CommandLineOptions, ReadsEveryOptionWhereverItStands) {
    const CommandLineOptions options = CommandLineOptions::parse(
        {"Orlavo", "--settings=about", "--expanded", "--shelf=x", "--connect-claude", "--demo"}, "/srv");
    EXPECT_EQ(options.shelf, std::vector<std::filesystem::path>{"/srv/x"});
    EXPECT_TRUE(options.connectClaude);
    EXPECT_TRUE(options.expanded);
    EXPECT_EQ(options.settingsTab, "about");
    EXPECT_TRUE(options.demo);
    EXPECT_FALSE(options.statusLine);
}

// What a later launch sends is its own start-up requests, paths made absolute where it was
// started; the running copy reads back exactly those requests.
TEST(CommandLineOptions, HandsOverTheRequestsAndReadsThemBack) {
    // handedOver is the exact argument list expected from handOver, and requests is the expected
    // requestsSomething result.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        std::vector<std::string> handedOver;
        bool requests;
    };
    // handOver emits one --shelf option per file first, then --connect-claude, --expanded and
    // --settings, whatever their order in argv. "a,/b/c d" becomes two options, with the space
    // kept inside the second. --demo and --help produce nothing, and a shelf made only of empty
    // pieces counts as no request.
    const std::vector<Case> cases = {
        {"a plain launch", {"Orlavo"}, {}, false},
        {"sample data and the status line stay behind", {"Orlavo", "--demo", "--help"}, {}, false},
        {"every request, in the order they apply",
         {"Orlavo", "--settings=about", "--expanded", "--connect-claude", "--demo", "--shelf=a,/b/c d"},
         {"--shelf=/srv/a", "--shelf=/b/c d", "--connect-claude", "--expanded", "--settings=about"},
         true},
        {"settings without a tab", {"Orlavo", "--settings"}, {"--settings"}, true},
        {"settings whose last piece is empty", {"Orlavo", "--settings=focus="}, {"--settings=focus"}, true},
        {"a shelf of empty pieces asks for nothing", {"Orlavo", "--shelf=,"}, {}, false},
    };
    for (const Case& test : cases) {
        const CommandLineOptions options = CommandLineOptions::parse(test.arguments, "/srv");
        EXPECT_EQ(options.requestsSomething(), test.requests) << test.name;
        EXPECT_EQ(options.handOver(), test.handedOver) << test.name;
        // demo is cleared on the copy because it is never handed over. An empty hand-over must
        // therefore read back as default options.
        CommandLineOptions requests = options;
        requests.demo = false;
        EXPECT_EQ(CommandLineOptions::fromHandOver(options.handOver()), requests) << test.name;
    }
}

// Each file reaches the running copy as the launch resolved it, whatever its path holds: the
// launch's own list splits at commas, the folder it was started in never does.
TEST(CommandLineOptions, HandsEachShelfFileOverWhole) {
    struct Case {
        const char* name;
        std::filesystem::path currentFolder;
        std::string shelf;
        std::vector<std::filesystem::path> files;
    };
    // A folder that contains a comma stays whole because each file travels in its own option:
    // "/tmp/x,/etc" plus "passwd" stays one path and does not become "/tmp/x" and "/etc/passwd".
    // Newlines and leading spaces are kept, so " lead" resolves to "/home/user/my files/ lead".
    const std::vector<Case> cases = {
        {"a relative path from a folder with a comma",
         "/tmp/a,b",
         "--shelf=notes.txt",
         {"/tmp/a,b/notes.txt"}},
        {"a folder that reads as two paths", "/tmp/x,/etc", "--shelf=passwd", {"/tmp/x,/etc/passwd"}},
        {"two files from such a folder", "/tmp/a,b", "--shelf=c,/d", {"/tmp/a,b/c", "/d"}},
        {"a new line and spaces",
         "/home/user/my files",
         "--shelf=line\nbreak.txt, lead",
         {"/home/user/my files/line\nbreak.txt", "/home/user/my files/ lead"}},
        {"an absolute path with a new line", "/srv", "--shelf=/srv/a\nb", {"/srv/a\nb"}},
        {"only commas between", "/srv", "--shelf=,/a,,/b,", {"/a", "/b"}},
    };
    for (const Case& test : cases) {
        const CommandLineOptions options =
            CommandLineOptions::parse({"Orlavo", test.shelf}, test.currentFolder);
        EXPECT_EQ(options.shelf, test.files) << test.name;
        const std::optional<CommandLineOptions> received =
            CommandLineOptions::fromHandOver(options.handOver());
        // ASSERT stops the case before received is dereferenced as nullopt, and the failure
        // message prints the hand-over that was refused.
        ASSERT_TRUE(received) << test.name << ": " << ::testing::PrintToString(options.handOver());
        EXPECT_EQ(received->shelf, test.files) << test.name;
    }
    // fromHandOver never splits at commas: "/b,c" stays a single file.
    EXPECT_EQ(CommandLineOptions::fromHandOver({"--shelf=/a", "--shelf=/b,c"})->shelf,
              (std::vector<std::filesystem::path>{"/a", "/b,c"}))
        << "a hand-over's every file counts, commas and all";
}

TEST(CommandLineOptions, LeavesOutShelfPathsNoFolderResolved) {
    // An empty current folder leaves the relative "a" unresolved, so handOver passes on only the
    // absolute "/b".
    const CommandLineOptions options = CommandLineOptions::parse({"Orlavo", "--shelf=a,/b"}, {});
    EXPECT_EQ(options.handOver(), std::vector<std::string>{"--shelf=/b"});
}

// Whatever reaches the running copy is read as untrusted: anything but a start-up request in the
// form a launch sends refuses the whole request.
TEST(CommandLineOptions, RefusesAHandOverThatNoLaunchSends) {
    // Each list is refused as a whole. The lists are: --demo and --statusline, which are never
    // sent; an unknown option after a valid one; a leading program path; a relative shelf, even
    // after a valid one; an empty shelf; embedded NUL bytes; and an empty argument. The NUL
    // strings give their lengths (12 and 19) so the constructor keeps the bytes after the NUL.
    const std::vector<std::vector<std::string>> refused = {
        {"--demo"},
        {"--statusline"},
        {"--expanded", "--unknown"},
        {"Orlavo", "--expanded"},
        {"--shelf=relative/file"},
        {"--shelf=/a", "--shelf=b"},
        {"--shelf="},
        {std::string("--shelf=/a\0b", 12)},
        {std::string("--settings=gen\0eral", 19)},
        {""},
    };
    for (const auto& arguments : refused) {
        EXPECT_EQ(CommandLineOptions::fromHandOver(arguments), std::nullopt)
            << ::testing::PrintToString(arguments);
    }
    // An empty list is accepted and reads as a plain launch, unlike a list holding one empty
    // argument.
    EXPECT_EQ(CommandLineOptions::fromHandOver({}), CommandLineOptions{}) << "a plain launch";
}

} // namespace
} // namespace orlavo
