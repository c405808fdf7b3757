/*
 * Tests ScreenFrames conversions between the program's frames and window-system rectangles, in
 * both directions. From the cases: window x = main.x + frame.x, and window y = main bottom −
 * (frame.y + frame.height). For example, 982 − (682 + 300) = 0.
 */
#include <gtest/gtest.h>

#include "platform/ScreenFrames.h"

using namespace orlavo;

TEST(ScreenFrames, FlipsAboutTheMainScreensBottomEdge) {
    struct Case {
        const char* name;
        QRectF mainScreen;
        Rect frame;
        QRectF expected;
    };
    // Main screen lower: bottom 200 + 982 = 1182, and 1182 − (20 + 40) = 1122.
    const Case cases[] = {
        {"island on the main screen", {0, 0, 1512, 982}, {556, 682, 400, 300}, {556, 0, 400, 300}},
        {"floating panel", {0, 0, 1512, 982}, {556, 637, 400, 300}, {556, 45, 400, 300}},
        {"main screen right of another", {1920, 0, 1512, 982}, {556, 682, 400, 300}, {2476, 0, 400, 300}},
        // A screen below the main one has negative y in our frames.
        {"screen below the main one", {0, 0, 1920, 1080}, {100, -1080, 1920, 1080}, {100, 1080, 1920, 1080}},
        {"main screen lower than another", {0, 200, 1512, 982}, {10, 20, 30, 40}, {10, 1122, 30, 40}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScreenFrames::toWindowSystem(c.frame, c.mainScreen), c.expected) << c.name;
        EXPECT_EQ(ScreenFrames::fromWindowSystem(c.expected, c.mainScreen), c.frame) << c.name;
    }
}

TEST(ScreenFrames, MainScreenIsItsOwnFrame) {
    const QRectF main(1920, 0, 1512, 982);
    EXPECT_EQ(ScreenFrames::fromWindowSystem(main, main), (Rect{0, 0, 1512, 982}));
}
