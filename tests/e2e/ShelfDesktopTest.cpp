// The shelf of the real panel on a real X desktop: files given on the command line show as items
// on the expanded panel's last card, and a right-click on one opens its menu. The screenshots go to
// the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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
#include "support/LaidOutPanel.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

namespace orlavo::test {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
constexpr int kTopPanel = 32;

// The expanded demo panel's size with these files on the shelf, as the panel counts it.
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
    return laidOutPanelSize(model);
}

// A desktop of the fixture's size, its screenshots in the build folder; the pointer far from the panel.
class ShelfDesktop : public ::testing::Test {
  protected:
    void SetUp() override {
        ORLAVO_REQUIRE_DESKTOP();
        DesktopSession::Options options;
        options.width = kScreenWidth;
        options.height = kScreenHeight;
        options.screenshots = ORLAVO_SCREENSHOTS;
        session_ = std::make_unique<DesktopSession>(options);
        ASSERT_TRUE(session_->ready()) << session_->error();
        session_->movePointer(1500, 950);
        const QString name = QFileInfo(SettingsDefaults().fileName()).fileName();
        settings_ = QString::fromStdString((session_->configHome() / "Orlavo" / name.toStdString()).string());
        SettingsDefaults(settings_).setBoolean("onboarded", true);
    }

    // Starts the demo panel expanded with these files on its shelf and waits for it at its size.
    void startExpanded(const std::vector<std::filesystem::path>& shelf) {
        const Size expected = expectedExpandedSize(shelf);
        std::string files;
        for (const std::filesystem::path& file : shelf) {
            files += (files.empty() ? "" : ",") + file.string();
        }
        panel_ = session_->start({ORLAVO_EXECUTABLE, "--demo", "--expanded", "--shelf=" + files});
        ASSERT_NE(panel_, 0);
        const bool expanded = DesktopSession::waitUntil([&] {
            for (const WindowId window : session_->windowsOf(panel_, "^Orlavo$")) {
                const std::optional<WindowInfo> shown = session_->info(window);
                if (shown && shown->viewable && shown->width == static_cast<int>(expected.width) &&
                    shown->height == static_cast<int>(expected.height)) {
                    shown_ = *shown;
                    return true;
                }
            }
            return false;
        });
        if (!expanded) {
            std::ifstream log(session_->logOf(panel_));
            std::cerr << std::string((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        }
        ASSERT_TRUE(expanded) << "no expanded panel of " << expected.width << " x " << expected.height;
    }

    // What the panel saved as its shelf.
    std::string savedShelf() const { return SettingsDefaults(settings_).data("shelf").value_or(""); }

    std::unique_ptr<DesktopSession> session_;
    QString settings_;
    pid_t panel_ = 0;
    WindowInfo shown_;
};

TEST_F(ShelfDesktop, ShelfWithTwoFiles) {
    TemporaryFolder folder;
    const std::filesystem::path report = folder / "quarterly-report-final-version-2.pdf";
    const std::filesystem::path notes = folder / "notes.txt";
    writeFile(report, "%PDF-1.4\n");
    writeFile(notes, "notes\n");
    ASSERT_NO_FATAL_FAILURE(startExpanded({report, notes}));
    DesktopSession& session = *session_;

    // The shelf is the last card: its fill, not the white desktop, just above the panel's bottom edge.
    const int x = shown_.x + shown_.width / 2;
    const int y = shown_.y + shown_.height - 40;
    std::vector<std::string> colours;
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        colours = session.pixels({{x, y}});
        return colours.size() == 1 && colours.front() != "FFFFFF";
    })) << "the shelf's place shows "
        << (colours.empty() ? "nothing" : colours.front());
    session.screenshot("shelf-two-files");
    session.stop(panel_);
}

// A right-click on a shelf item opens the item's own menu, not the panel's: its last entry,
// "Remove from Shelf", takes the item off the saved shelf.
TEST_F(ShelfDesktop, ShelfItemMenu) {
    TemporaryFolder folder;
    const std::filesystem::path notes = folder / "meeting-notes.txt";
    writeFile(notes, "notes\n");
    ASSERT_NO_FATAL_FAILURE(startExpanded({notes}));
    ASSERT_TRUE(DesktopSession::waitUntil(
        [&] { return savedShelf().find("meeting-notes.txt") != std::string::npos; }));
    DesktopSession& session = *session_;

    // The first item of the shelf, the last card: 20 in from the panel's left edge, then the card's
    // padding; its row sits in the middle of the card, above the footer.
    const std::vector<WindowId> before = session.windowsOf(panel_);
    session.clickAt(shown_.x + 60, shown_.y + shown_.height - 80, 3);
    std::optional<WindowId> menu;
    ASSERT_TRUE(DesktopSession::waitUntil([&] {
        for (const WindowId window : session.windowsOf(panel_)) {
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
        return savedShelf().find("meeting-notes.txt") == std::string::npos;
    })) << "the item is still on the shelf";
    EXPECT_TRUE(session.running(panel_)) << "the panel's menu was offered: its last entry quits";
    session.stop(panel_);
}

} // namespace
} // namespace orlavo::test
