// The shelf of the real panel on a real X desktop: two files given on the command line show as
// items on the expanded panel's last card. The screenshot goes to the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include <QFileInfo>

#include "core/PanelGeometry.h"
#include "model/AppModel.h"
#include "platform/MemoryDefaults.h"
#include "platform/SettingsDefaults.h"
#include "platform/UserCalendar.h"
#include "support/DesktopSession.h"
#include "support/DesktopTest.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kTopPanel = 32;

// The expanded demo panel's size with these files on the shelf, from the model's own rule.
Size expectedExpandedSize(const std::vector<std::filesystem::path>& shelf) {
    ensureWidgetApplication();
    auto defaults = std::make_unique<MemoryDefaults>();
    defaults->values["onboarded"] = true;
    AppModel::Services services;
    services.defaults = std::move(defaults);
    services.clock = [] { return std::chrono::system_clock::now(); };
    services.calendar = [] { return userCalendar(); };
    services.demo = true;
    AppModel model(std::move(services));
    const Rect screen{0, 0, kScreenWidth, kScreenHeight};
    const Rect visible{0, 0, kScreenWidth, kScreenHeight - kTopPanel};
    model.setTopBand(PanelGeometry::topBandHeight(screen, visible, 0));
    model.addToShelf(shelf);
    model.setExpanded(true);
    return model.panelSize();
}

TEST(ShelfDesktop, ShelfWithTwoFiles) {
    ORLAVO_REQUIRE_DESKTOP();
    DesktopSession::Options options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.screenshots = ORLAVO_SCREENSHOTS;
    DesktopSession session(options);
    ASSERT_TRUE(session.ready()) << session.error();
    session.movePointer(1500, 950);

    TemporaryFolder folder;
    const std::filesystem::path report = folder / "quarterly-report-final-version-2.pdf";
    const std::filesystem::path notes = folder / "notes.txt";
    writeFile(report, "%PDF-1.4\n");
    writeFile(notes, "notes\n");

    const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
    const std::filesystem::path file = session.configHome() / "Orlavo" / name.toStdString();
    SettingsDefaults(QString::fromStdString(file.string())).setBoolean("onboarded", true);

    const Size expected = expectedExpandedSize({report, notes});
    const pid_t panel = session.start(
        {ORLAVO_EXECUTABLE, "--demo", "--expanded", "--shelf=" + report.string() + "," + notes.string()});
    ASSERT_NE(panel, 0);
    std::optional<WindowInfo> shown;
    const bool expanded = DesktopSession::waitUntil([&] {
        for (const WindowId window : session.windowsOf(panel, "^Orlavo$")) {
            shown = session.info(window);
            if (shown && shown->viewable && shown->width == static_cast<int>(expected.width) &&
                shown->height == static_cast<int>(expected.height)) {
                return true;
            }
        }
        return false;
    });
    if (!expanded) {
        std::ifstream log(session.logOf(panel));
        std::cerr << std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    }
    ASSERT_TRUE(expanded) << "no expanded panel of " << expected.width << " x " << expected.height;

    // The shelf is the last card: its fill, not the white desktop, just above the panel's bottom edge.
    const int x = shown->x + shown->width / 2;
    const int y = shown->y + shown->height - 40;
    std::this_thread::sleep_for(400ms);
    const std::vector<std::string> colours = session.pixels({{x, y}});
    ASSERT_EQ(colours.size(), 1U);
    EXPECT_NE(colours.front(), "FFFFFF");
    session.screenshot("shelf-two-files");
    session.stop(panel);
}

// A right-click on a shelf item opens the item's own menu, not the panel's: its last entry,
// "Remove from Shelf", takes the item off the saved shelf.
TEST(ShelfDesktop, ShelfItemMenu) {
    ORLAVO_REQUIRE_DESKTOP();
    DesktopSession::Options options;
    options.width = kScreenWidth;
    options.height = kScreenHeight;
    options.screenshots = ORLAVO_SCREENSHOTS;
    DesktopSession session(options);
    ASSERT_TRUE(session.ready()) << session.error();
    session.movePointer(1500, 950);

    TemporaryFolder folder;
    const std::filesystem::path notes = folder / "meeting-notes.txt";
    writeFile(notes, "notes\n");
    const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
    const QString settings =
        QString::fromStdString((session.configHome() / "Orlavo" / name.toStdString()).string());
    SettingsDefaults(settings).setBoolean("onboarded", true);
    const auto saved = [&] { return SettingsDefaults(settings).data("shelf").value_or(""); };

    const Size expected = expectedExpandedSize({notes});
    const pid_t panel =
        session.start({ORLAVO_EXECUTABLE, "--demo", "--expanded", "--shelf=" + notes.string()});
    ASSERT_NE(panel, 0);
    std::optional<WindowInfo> shown;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        for (const WindowId window : session.windowsOf(panel, "^Orlavo$")) {
            shown = session.info(window);
            if (shown && shown->viewable && shown->width == static_cast<int>(expected.width) &&
                shown->height == static_cast<int>(expected.height)) {
                return true;
            }
        }
        return false;
    })) << "no expanded panel";
    ASSERT_TRUE(
        DesktopSession::waitUntil([&] { return saved().find("meeting-notes.txt") != std::string::npos; }));

    // The first item of the shelf, the last card: 20 in from the panel's left edge, then the card's
    // padding; its row sits in the middle of the card, above the footer.
    const std::vector<WindowId> before = session.windowsOf(panel);
    session.clickAt(shown->x + 60, shown->y + shown->height - 80, 3);
    std::optional<WindowId> menu;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        for (const WindowId window : session.windowsOf(panel)) {
            const auto info = session.info(window);
            if (std::find(before.begin(), before.end(), window) == before.end() && info && info->viewable &&
                info->height > 40) {
                menu = window;
                return true;
            }
        }
        return false;
    })) << "no menu after a right-click on the shelf item";
    // Over the panel: the menu's light background where it covers the dark shelf card, also after
    // the panel was raised again.
    const WindowInfo entries = session.info(*menu).value_or(WindowInfo{});
    const auto light = [](const std::string& colour) {
        const unsigned long rgb = std::strtoul(colour.c_str(), nullptr, 16);
        return ((rgb >> 16) & 0xFF) > 0xB0 && ((rgb >> 8) & 0xFF) > 0xB0 && (rgb & 0xFF) > 0xB0;
    };
    const std::vector<std::pair<int, int>> covered = {{entries.x + 4, entries.y + 4},
                                                      {entries.x + 4, entries.y + entries.height / 4}};
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        const std::vector<std::string> colours = session.pixels(covered);
        return colours.size() == covered.size() && std::all_of(colours.begin(), colours.end(), light);
    })) << "the menu is under the panel";
    std::this_thread::sleep_for(500ms);
    const std::vector<std::string> colours = session.pixels(covered);
    EXPECT_TRUE(colours.size() == covered.size() && std::all_of(colours.begin(), colours.end(), light))
        << "the panel was raised over its menu";
    session.screenshot("shelf-item-menu");

    session.clickAt(entries.x + entries.width / 2, entries.y + entries.height - 14);
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        return saved().find("meeting-notes.txt") == std::string::npos;
    })) << "the item is still on the shelf";
    EXPECT_TRUE(session.running(panel)) << "the panel's menu was offered: its last entry quits";
    session.stop(panel);
}

} // namespace
} // namespace orlavo::test
