#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "panel/WidgetProbes.h"
#include "panel/controls/BatteryGlyph.h"
#include "panel/controls/MicDot.h"
#include "panel/controls/StatusGlyphs.h"
#include "panel/controls/ToolBadge.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

QImage canvas(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Red clearly above green and blue, as the platform's red is.
bool reddish(const QColor& color) {
    return color.alpha() > 200 && color.red() > 200 && color.green() < 100 && color.blue() < 100;
}

} // namespace

TEST(StatusGlyphs, BatteryBarPaintsItsWidthInTheLevelColour) {
    ensureWidgetApplication();
    QImage image = canvas(30, 11);
    {
        QPainter painter(&image);
        paintBattery(painter, QPointF(0, 0), BatteryGlyphContent::build({20, false, false, {}}, false, false),
                     Appearance::light);
    }
    // The 3.6-point bar starts 2 points in: red in its middle, nothing just past its end.
    EXPECT_TRUE(reddish(image.pixelColor(3, 5)))
        << image.pixelColor(3, 5).name(QColor::HexArgb).toStdString();
    EXPECT_EQ(image.pixelColor(8, 5).alpha(), 0);
}

TEST(StatusGlyphs, BatteryWidgetSpeaksAndSizesWithItsPercent) {
    ensureWidgetApplication();
    BatteryGlyph glyph(false, true);
    glyph.setState({84, true, true, {}});
    EXPECT_EQ(glyph.accessibleName(), "Battery 84 percent, charging");
    const int withPercent = glyph.sizeHint().width();
    EXPECT_GT(withPercent, 25 + 4);
    glyph.setShowPercent(false);
    EXPECT_EQ(glyph.sizeHint(), QSize(25, 11));
    EXPECT_EQ(glyph.accessibleName(), "Battery 84 percent, charging");
}

TEST(StatusGlyphs, MicDotBreathesOnlyWhileShownWhateverReduceMotion) {
    ensureWidgetApplication();
    qputenv("ORLAVO_REDUCE_MOTION", "1");
    MicDot dot;
    EXPECT_FALSE(dot.pulse());
    EXPECT_EQ(dot.glow(), MicDotContent::kRest);
    EXPECT_EQ(dot.accessibleName(), "Microphone in use");
    dot.show();
    EXPECT_TRUE(dot.pulse());
    EXPECT_TRUE(dot.breathing());
    EXPECT_TRUE(runEventsUntil([&] { return dot.glow().opacity > MicDotContent::kRest.opacity; }));
    dot.hide();
    EXPECT_FALSE(dot.breathing());
    EXPECT_TRUE(dot.pulse());
    qunsetenv("ORLAVO_REDUCE_MOTION");
}

// Over a window of one second: the breath is drawn at most 15 times a second, not at the
// display's rate.
TEST(StatusGlyphs, MicDotBreathesAtMostFifteenFramesASecond) {
    ensureWidgetApplication();
    MicDot dot;
    dot.resize(dot.sizeHint());
    dot.show();
    runEventsFor(50);
    expectFramesWithin(dot, dot.rect(), "mic dot");
    EXPECT_TRUE(dot.breathing());
}

TEST(StatusGlyphs, ToolBadgePaintsItsSquare) {
    ensureWidgetApplication();
    QImage image = canvas(16, 16);
    {
        QPainter painter(&image);
        paintToolBadge(painter, QPointF(0, 0), toolBadge(false));
    }
    // A corner of the square, clear of the white symbol.
    EXPECT_EQ(image.pixelColor(2, 8).rgba(), toolBadge(false).square.rgba());
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
