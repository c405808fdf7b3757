// The shelf of the real panel on a real X desktop: two files given on the command line show as
// items on the expanded panel's last card. The screenshot goes to the build folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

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
    std::vector<std::string> colours;
    EXPECT_TRUE(DesktopSession::waitUntil([&] {
        colours = session.pixels({{x, y}});
        return colours.size() == 1 && colours.front() != "FFFFFF";
    })) << "the shelf's place shows "
        << (colours.empty() ? "nothing" : colours.front());
    session.screenshot("shelf-two-files");
    session.stop(panel);
}

} // namespace
} // namespace orlavo::test
