/*
 * Tests pure screen geometry. chooseScreen returns the index of the screen with the given name,
 * falls back to index zero, and returns nullopt when there are no screens. topBand is the height
 * of the strip at a screen's top that lies outside its available area, never less than 24. frame
 * centres a window horizontally within a screen: an island sits at the screen's top edge, while a
 * pill sits 8 pixels below the top of the available area, and sizes are clamped to fit.
 */
#include <gtest/gtest.h>

#include "app/PanelPlacement.h"

namespace orlavo {
namespace {

using PanelPlacement::Screen;

// A 1920 × 1080 primary screen with a 32-pixel top panel, as under tint2.
const Screen kPrimary{"DP-1", QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1048)};

TEST(PanelPlacement, ChoosesTheNamedScreenElseThePrimary) {
    const std::vector<Screen> screens = {kPrimary,
                                         {"HDMI-1", QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)}};
    // "automatic" and a name no longer attached both fall back to index zero, where kPrimary
    // stands.
    EXPECT_EQ(PanelPlacement::chooseScreen(screens, "HDMI-1"), 1u);
    EXPECT_EQ(PanelPlacement::chooseScreen(screens, "DP-1"), 0u);
    EXPECT_EQ(PanelPlacement::chooseScreen(screens, "automatic"), 0u);
    EXPECT_EQ(PanelPlacement::chooseScreen(screens, "DP-2"), 0u) << "a screen no longer attached";
    EXPECT_EQ(PanelPlacement::chooseScreen({}, "DP-1"), std::nullopt);
}

TEST(PanelPlacement, TopBandIsTheTopPanelNeverUnder24) {
    // The band is the available area's top minus the screen's top: 32 - 0 = 32. A screen with
    // nothing above its available area, like bare or bottomPanel, gets the minimum of 24.
    EXPECT_EQ(PanelPlacement::topBand(kPrimary, kPrimary.geometry), 32);
    const Screen bare{"X", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1080)};
    EXPECT_EQ(PanelPlacement::topBand(bare, bare.geometry), 24);
    const Screen bottomPanel{"X", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040)};
    EXPECT_EQ(PanelPlacement::topBand(bottomPanel, bottomPanel.geometry), 24);
    // A second screen whose top lies below the primary's.
    const Screen lower{"Y", QRect(1920, 200, 1280, 1024), QRect(1920, 230, 1280, 994)};
    // Measured from the screen's own top: 230 - 200 = 30, even though the primary's geometry
    // starts at 0.
    EXPECT_EQ(PanelPlacement::topBand(lower, kPrimary.geometry), 30);
}

TEST(PanelPlacement, IslandHangsFromTheTopEdgeAndPillFloatsBelowThePanel) {
    struct Case {
        const char* name;
        Screen screen;
        Size size;
        bool island;
        QRect expected;
    };
    // x = left + (width - window width) / 2: (1920 - 320) / 2 = 800, and on the right-hand screen
    // 1920 + (2560 - 320) / 2 = 3040. A pill's y is the available top plus 8: 32 + 8 = 40, and on
    // the left screen 128 + 8 = 136 with x = -1280 + 506 = -774. A pill taller than the free area
    // is cut to 1048 and moves up to 32. A too-wide island is cut to 1920 at x 0.
    const std::vector<Case> cases = {
        {"island, centred at y 0", kPrimary, {320, 32}, true, QRect(800, 0, 320, 32)},
        {"expanded island", kPrimary, {460, 436}, true, QRect(730, 0, 460, 436)},
        {"island wider than the screen", kPrimary, {2000, 32}, true, QRect(0, 0, 1920, 32)},
        {"pill 8 below the top panel", kPrimary, {268, 40}, false, QRect(826, 40, 268, 40)},
        {"pill taller than the free area", kPrimary, {268, 2000}, false, QRect(826, 32, 268, 1048)},
        {"island on a screen right of the primary",
         {"HDMI-1", QRect(1920, 0, 2560, 1440), QRect(1920, 0, 2560, 1440)},
         {320, 24},
         true,
         QRect(3040, 0, 320, 24)},
        {"island on a screen below the primary",
         {"HDMI-1", QRect(0, 1080, 1280, 1024), QRect(0, 1080, 1280, 1024)},
         {320, 24},
         true,
         QRect(480, 1080, 320, 24)},
        {"pill on a screen left of the primary with its own panel",
         {"HDMI-1", QRect(-1280, 100, 1280, 1024), QRect(-1280, 128, 1280, 996)},
         {268, 40},
         false,
         QRect(-774, 136, 268, 40)},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PanelPlacement::frame(test.screen, kPrimary.geometry, test.size, test.island),
                  test.expected)
            << test.name;
    }
}

} // namespace
} // namespace orlavo
