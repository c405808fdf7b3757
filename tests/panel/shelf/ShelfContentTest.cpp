/*
 * Tests the model behind the shelf card without any widgets. ShelfContent::build turns ShelfInputs
 * into border, fill and item contents, and ShelfItemContent::build turns one stored item plus its
 * resolved path, or none, into display text, icon and menu. ShelfContent::localFiles reduces
 * dropped URLs to local paths. Shown names and paths come back wrapped in Unicode directional
 * isolate marks (U+2068 and U+2069), which keep bidirectional text from reordering the surrounding
 * label.
 */
#include <gtest/gtest.h>

#include "panel/shelf/ShelfContent.h"

using namespace orlavo;
using Kind = ShelfMenuEntry::Kind;

namespace {

// Only the last id byte is set, so items built with different id values get different ids.
ShelfItem item(std::uint8_t id, std::string name) {
    ShelfItem shelfItem;
    shelfItem.id.bytes[15] = id;
    shelfItem.name = std::move(name);
    shelfItem.bookmark = "bookmark";
    return shelfItem;
}

// Every item shares one name and path and only the ids differ, which is enough for the counts and
// border checks.
ShelfInputs shelf(std::size_t items, bool targeted, PanelTheme theme = PanelTheme::midnight) {
    ShelfInputs inputs;
    inputs.theme = theme;
    inputs.targeted = targeted;
    for (std::size_t i = 0; i < items; ++i) {
        inputs.items.push_back({item(static_cast<std::uint8_t>(i), "file.txt"), "/home/user/file.txt"});
    }
    return inputs;
}

} // namespace

// The border is dashed only when the shelf is empty and clear is offered only when it is filled; a
// drag over the card turns the border blue, opaque and 1.5 wide with the targeted fill, whatever
// the content.
TEST(ShelfContent, BorderAndFillUnderADragFollowEmptiness) {
    const struct {
        const char* name;
        std::size_t items;
        bool targeted;
        PanelTheme theme;
        bool targetedFill;
        RoleColor border;
        double width;
        bool dashed;
        bool clear;
    } cases[] = {
        {"empty", 0, false, PanelTheme::midnight, false, {ColorRole::white, 0.07}, 0.5, true, false},
        {"empty daylight",
         0,
         false,
         PanelTheme::daylight,
         false,
         {ColorRole::primary, 0.07},
         0.5,
         true,
         false},
        {"empty under a drag", 0, true, PanelTheme::midnight, true, {ColorRole::blue, 1}, 1.5, true, false},
        {"filled", 2, false, PanelTheme::ocean, false, {ColorRole::white, 0.07}, 0.5, false, true},
        {"filled daylight",
         2,
         false,
         PanelTheme::daylight,
         false,
         {ColorRole::primary, 0.07},
         0.5,
         false,
         true},
        {"filled under a drag", 2, true, PanelTheme::daylight, true, {ColorRole::blue, 1}, 1.5, false, true},
    };
    for (const auto& c : cases) {
        const ShelfContent content = ShelfContent::build(shelf(c.items, c.targeted, c.theme));
        EXPECT_EQ(content.targetedFill, c.targetedFill) << c.name;
        EXPECT_EQ(content.border, c.border) << c.name;
        EXPECT_EQ(content.borderWidth, c.width) << c.name;
        EXPECT_EQ(content.dashed, c.dashed) << c.name;
        EXPECT_EQ(content.clear, c.clear) << c.name;
        // The number of item contents equals the number of items given.
        EXPECT_EQ(content.items.size(), c.items) << c.name;
    }
}

TEST(ShelfContent, PresentItemOffersTheWholeMenu) {
    const ShelfItemContent content =
        ShelfItemContent::build(item(1, "Quarterly report with a long name.pdf"), "/home/user/Quarterly.pdf");
    EXPECT_FALSE(content.missing);
    // This name is kept whole because it is under the name cap tested below.
    EXPECT_EQ(content.name, "\u2068Quarterly report with a long name.pdf\u2069");
    EXPECT_EQ(content.file, std::filesystem::path("/home/user/Quarterly.pdf"));
    // A present file gets no symbol, unlike the missing item's question-mark folder.
    EXPECT_EQ(content.iconSymbol, "");
    EXPECT_EQ(content.iconOpacity, 1);
    EXPECT_EQ(content.nameColor, ColorRole::secondary);
    EXPECT_EQ(content.tooltip, "\u2068/home/user/Quarterly.pdf\u2069");
    EXPECT_EQ(content.accessibleName, "\u2068Quarterly report with a long name.pdf\u2069");
    // The full menu puts a separator before the removal entry.
    const std::vector<ShelfMenuEntry> menu = {
        {Kind::open, "Open"},  {Kind::preview, "Preview"},          {Kind::showInFolder, "Show in Folder"},
        {Kind::separator, ""}, {Kind::remove, "Remove from Shelf"},
    };
    EXPECT_EQ(content.menu, menu);
}

TEST(ShelfContent, MissingItemIsDimmedAndOffersOnlyRemoval) {
    // No path means the item's file was not found, so the item is built as missing.
    const ShelfItemContent content = ShelfItemContent::build(item(2, "notes.md"), std::nullopt);
    EXPECT_TRUE(content.missing);
    // file is an optional; converting to false means it holds no path.
    EXPECT_FALSE(content.file);
    EXPECT_EQ(content.iconSymbol, "questionmark.folder");
    // An icon opacity of 0.4 and the tertiary name colour dim the entry.
    EXPECT_EQ(content.iconOpacity, 0.4);
    EXPECT_EQ(content.nameColor, ColorRole::tertiary);
    EXPECT_EQ(content.tooltip, "\u2068notes.md\u2069 is no longer available");
    EXPECT_EQ(content.accessibleName, "\u2068notes.md\u2069, missing");
    EXPECT_EQ(content.menu, (std::vector<ShelfMenuEntry>{{Kind::remove, "Remove from Shelf"}}));
}

TEST(ShelfContent, ItemsKeepShelfOrder) {
    ShelfInputs inputs;
    // The missing entry stays in its place between the present ones.
    inputs.items = {
        {item(3, "a.txt"), "/tmp/a.txt"}, {item(4, "b.txt"), std::nullopt}, {item(5, "c.txt"), "/c.txt"}};
    const ShelfContent content = ShelfContent::build(inputs);
    ASSERT_EQ(content.items.size(), 3u);
    EXPECT_EQ(content.items[0].item, inputs.items[0].item);
    EXPECT_EQ(content.items[1].name, "\u2068b.txt\u2069");
    EXPECT_TRUE(content.items[1].missing);
    EXPECT_EQ(content.items[2].name, "\u2068c.txt\u2069");
}

TEST(ShelfContent, FileNamesAndPathsAreIsolatedAndCapped) {
    // A 300-character name exceeds the cap and a 5001-character path far exceeds the path cap; see
    // the expected texts below.
    const std::string longName(300, 'f');
    const std::string longPath = "/" + std::string(5000, 'd');
    const struct {
        const char* label;
        std::string name;
        std::optional<std::filesystem::path> file;
        std::string shownName;
        std::string tooltip;
    } cases[] = {
        {"an override can't turn an executable into a picture", "\u202Egnp.exe", "/home/user/\u202Egnp.exe",
         "\u2068gnp.exe\u2069", "\u2068/home/user/gnp.exe\u2069"},
        {"missing, with an override", "\u202Egnp.exe", std::nullopt, "\u2068gnp.exe\u2069",
         "\u2068gnp.exe\u2069 is no longer available"},
        {"a name from an edited settings file", longName, "/f",
         "\u2068" + longName.substr(0, 254) + "\u2026\u2069", "\u2068/f\u2069"},
        {"a path beyond the cap", "d", longPath, "\u2068d\u2069",
         "\u2068" + longPath.substr(0, 1023) + "\u2026\u2069"},
        {"a path that isn't UTF-8", "a\xFF", "/tmp/a\xFF", "\u2068a\uFFFD\u2069", "\u2068/tmp/a\uFFFD\u2069"},
    };
    for (const auto& c : cases) {
        const ShelfItemContent content = ShelfItemContent::build(item(7, c.name), c.file);
        EXPECT_EQ(content.name, c.shownName) << c.label;
        EXPECT_EQ(content.tooltip, c.tooltip) << c.label;
        // The path handed back is the one given, unchanged by the cleaning of the shown text.
        EXPECT_EQ(content.file, c.file) << c.label;
    }
}

// localFiles returns the usable local paths in drop order, or nullopt when there are none.
TEST(ShelfContent, DropKeepsLocalFilesInOrderOrIsRefused) {
    const struct {
        const char* name;
        QList<QUrl> urls;
        std::optional<std::vector<std::filesystem::path>> files;
    } cases[] = {
        {"two files and a web link",
         {QUrl("file:///home/user/a.txt"), QUrl("https://example.com/x"), QUrl("file:///tmp/b%20c.pdf")},
         std::vector<std::filesystem::path>{"/home/user/a.txt", "/tmp/b c.pdf"}},
        {"only a web link", {QUrl("https://example.com/x")}, std::nullopt},
        {"nothing", {}, std::nullopt},
        {"another machine's file", {QUrl("file://server/share/a.txt")}, std::nullopt},
        {"this machine by name",
         {QUrl("file://localhost/tmp/a.txt")},
         std::vector<std::filesystem::path>{"/tmp/a.txt"}},
        {"a relative file url", {QUrl("file:a.txt")}, std::nullopt},
        {"an invalid url", {QUrl("http://[::1")}, std::nullopt},
        {"unicode name",
         {QUrl::fromLocalFile(QString::fromUtf8("/tmp/Übersicht ✓.txt"))},
         std::vector<std::filesystem::path>{"/tmp/Übersicht ✓.txt"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShelfContent::localFiles(c.urls), c.files) << c.name;
    }
}
