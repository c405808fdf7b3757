/*
 * Checks PanelGeometry's placement arithmetic on screens whose rectangles use an upward y axis, so
 * a rectangle's top edge is y plus height. The tests cover the gap between the two top rectangles
 * beside a notch, the top band height, the island frame hung from the screen's top, the panel
 * frame floating below the band, and the compact island width. Expected rectangles are written as
 * x, y, width, height.
 */
#include <gtest/gtest.h>

#include "core/PanelGeometry.h"

using namespace orlavo;

namespace {

// The main screen is 1512 wide and 982 tall, and its visible frame's top at 945 sits 37 below the
// screen's top.
const Rect kScreen{0, 0, 1512, 982};
const Rect kVisible{0, 0, 1512, 945};

} // namespace

TEST(PanelGeometry, NotchWidth) {
    struct Case {
        std::optional<Rect> left;
        std::optional<Rect> right;
        std::optional<double> expected;
    };
    // The width is the gap between the left rectangle's right edge and the right one's left edge:
    // 852 minus 660 gives 192. Rectangles that meet at 756 or overlap give none, and so does a
    // missing side.
    const Case cases[] = {
        {Rect{0, 950, 660, 32}, Rect{852, 950, 660, 32}, 192},
        {Rect{0, 950, 756, 32}, Rect{756, 950, 756, 32}, std::nullopt},
        {Rect{0, 950, 800, 32}, Rect{700, 950, 800, 32}, std::nullopt},
        {std::nullopt, Rect{852, 950, 660, 32}, std::nullopt},
        {Rect{0, 950, 660, 32}, std::nullopt, std::nullopt},
        {std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PanelGeometry::notchWidth(1512, c.left, c.right), c.expected);
    }
}

TEST(PanelGeometry, TopBandHeight) {
    // Each result is the larger of the screen top minus the visible top and the safe top. Here 982
    // minus 945 gives 37, which beats 32. When both are zero the result is 24, and the raised
    // screen gives 2062 minus 2037, which is 25.
    EXPECT_EQ(PanelGeometry::topBandHeight(kScreen, {0, 0, 1512, 945}, 32), 37);
    EXPECT_EQ(PanelGeometry::topBandHeight(kScreen, kScreen, 0), 24);
    EXPECT_EQ(PanelGeometry::topBandHeight(kScreen, kScreen, 32), 32);
    // A second screen placed above the main one.
    EXPECT_EQ(PanelGeometry::topBandHeight({0, 982, 1920, 1080}, {0, 982, 1920, 1055}, 0), 25);
}

TEST(PanelGeometry, IslandFrameHangsFromTheTopEdge) {
    // The island is centred across the screen: 1512 minus 400, halved, gives x 556. Its top meets
    // the screen's top, 982 minus 300 giving y 682, and the visible frame does not move it. On the
    // left screen the same rules give -1920 plus 760, which is -1160, and 100 plus 1080 minus 300,
    // which is 880.
    EXPECT_EQ(PanelGeometry::islandFrame(kScreen, kVisible, {400, 300}), (Rect{556, 682, 400, 300}));
    // A size wider or taller than the screen is cut to the screen, which fixes x or y at the
    // screen's own edge.
    EXPECT_EQ(PanelGeometry::islandFrame(kScreen, kVisible, {2000, 300}), (Rect{0, 682, 1512, 300}));
    EXPECT_EQ(PanelGeometry::islandFrame(kScreen, kVisible, {400, 5000}), (Rect{556, 0, 400, 982}));
    // A screen to the left of the main one.
    EXPECT_EQ(PanelGeometry::islandFrame({-1920, 100, 1920, 1080}, kVisible, {400, 300}),
              (Rect{-1160, 880, 400, 300}));
}

TEST(PanelGeometry, FrameFloatsBelowTheMenuBand) {
    struct Case {
        Rect screen;
        Rect visible;
        double safeTop;
        Size size;
        Rect expected;
    };
    // With no safe top, the panel's top sits 8 below the visible top: 945 minus 8 minus 300 gives
    // y 637. A safe top of 32 measures from the screen top instead, giving 982 minus 32 minus 8
    // minus 300, which is 642. The panel is centred on the screen, then cut to the visible width
    // and slid inside it. A visible frame starting at 600 pushes x from 556 to 600, and one ending
    // at 700 pulls it back to 300.
    const Case cases[] = {
        {kScreen, kVisible, 0, {400, 300}, {556, 637, 400, 300}},
        // Taller than the visible frame: cut to it and set on its bottom.
        {kScreen, kVisible, 0, {400, 2000}, {556, 0, 400, 945}},
        // The safe area below the menu band sets the top.
        {kScreen, {0, 0, 1512, 982}, 32, {400, 300}, {556, 642, 400, 300}},
        // A dock on the left: the frame stays inside the visible frame.
        {kScreen, {1300, 0, 212, 945}, 0, {400, 300}, {1300, 637, 212, 300}},
        {kScreen, {0, 80, 1512, 865}, 0, {1500, 300}, {6, 637, 1500, 300}},
        {kScreen, {600, 0, 912, 945}, 0, {400, 300}, {600, 637, 400, 300}},
        {kScreen, {0, 0, 700, 945}, 0, {400, 300}, {300, 637, 400, 300}},
    };
    for (const Case& c : cases) {
        // The failure message prints the visible frame's x and width to tell the cases apart.
        EXPECT_EQ(PanelGeometry::frame(c.screen, c.visible, c.safeTop, c.size), c.expected)
            << c.visible.x << "," << c.visible.width;
    }
}

TEST(PanelGeometry, CompactIslandWidth) {
    // With no notch width, the third argument comes back unchanged; with a notch of 192, the
    // result 332 equals 192 plus twice 70.
    EXPECT_EQ(PanelGeometry::compactIslandWidth(192, 70, 240), 332);
    EXPECT_EQ(PanelGeometry::compactIslandWidth(std::nullopt, 70, 240), 240);
}
