/*
 * Tests the shape and painting helpers. continuousRoundedRect builds a path with per-corner radii
 * that shrink to fit. IslandSurface paints a themed body into kBody with an inner border and clips
 * its content callback to the shape, and tileCard paints a bordered card without clipping. Images
 * are read back pixel by pixel at known points of kBody.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QPainter>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

// The body covers x 10 to 129 and y 10 to 49 of a 140 by 60 canvas, so (70, 30) is its middle and
// (10, 49) its bottom-left pixel.
constexpr QRectF kBody(10, 10, 120, 40);

QImage canvas(QColor background = Qt::transparent) {
    QImage image(140, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(background);
    return image;
}

// Paints the surface onto a fresh transparent canvas and ends the painter before returning, so the
// image is complete when it is read.
QImage island(const IslandSurface& surface, Appearance appearance,
              const std::function<void(QPainter&)>& content = {}) {
    QImage image = canvas();
    QPainter painter(&image);
    surface.paint(painter, kBody, appearance, content);
    painter.end();
    return image;
}

int alphaAt(const QImage& image, int x, int y) {
    return image.pixelColor(x, y).alpha();
}

} // namespace

TEST(ContinuousRoundedRect, PerCornerRadiiAndShrinkingToFit) {
    // Radii are given per corner; with the first two at 0 and the last two at 18, the top corners
    // are filled and the bottom ones are cut.
    const QPainterPath square = continuousRoundedRect(QRectF(0, 0, 100, 40), {0, 0, 18, 18});
    EXPECT_TRUE(square.contains(QPointF(0.2, 0.2)));
    EXPECT_TRUE(square.contains(QPointF(99.8, 0.2)));
    EXPECT_FALSE(square.contains(QPointF(1, 39)));
    EXPECT_FALSE(square.contains(QPointF(99, 39)));
    EXPECT_TRUE(square.contains(QPointF(50, 39.8)));
    EXPECT_EQ(square.boundingRect(), QRectF(0, 0, 100, 40));

    // A radius larger than the rectangle becomes a capsule, never a shape outside the bounds.
    const QPainterPath capsule = continuousRoundedRect(QRectF(0, 0, 100, 40), {500, 500, 500, 500});
    EXPECT_EQ(capsule.boundingRect(), QRectF(0, 0, 100, 40));
    EXPECT_TRUE(capsule.contains(QPointF(50, 20)));
    EXPECT_FALSE(capsule.contains(QPointF(2, 2)));

    // A negative radius gives a square corner, so the top-left pixel stays inside the path.
    const QPainterPath plain = continuousRoundedRect(QRectF(0, 0, 10, 10), {-3, 0, 0, 0});
    EXPECT_TRUE(plain.contains(QPointF(0.1, 0.1)));
}

TEST(IslandSurface, SquareTopRoundBottomWithItsBorderInside) {
    test::ensureWidgetApplication();
    const QImage image = island({PanelTheme::midnight, 18, 0}, Appearance::dark);
    // Square top corners, round bottom ones.
    EXPECT_EQ(alphaAt(image, 10, 10), 255);
    EXPECT_EQ(alphaAt(image, 129, 10), 255);
    EXPECT_EQ(alphaAt(image, 10, 49), 0);
    EXPECT_EQ(alphaAt(image, 129, 49), 0);
    // Nothing outside the outline.
    for (const QPoint outside : {QPoint(70, 9), QPoint(9, 30), QPoint(130, 30), QPoint(70, 50)}) {
        EXPECT_EQ(alphaAt(image, outside.x(), outside.y()), 0) << outside.x() << "," << outside.y();
    }
    // Black body; the white 0.1 border on its outermost pixels.
    EXPECT_EQ(image.pixelColor(70, 30), QColor(Qt::black));
    // The border row at y 10 is white at 0.1 over black, so its red channel is about 0.1 × 255 ≈
    // 26, while y 11 is already plain black.
    const QColor edge = image.pixelColor(70, 10);
    EXPECT_EQ(edge.alpha(), 255);
    EXPECT_NEAR(edge.red(), 26, 2);
    EXPECT_EQ(image.pixelColor(70, 11), QColor(Qt::black));
}

TEST(IslandSurface, FillsPerTheme) {
    test::ensureWidgetApplication();
    struct Case {
        PanelTheme theme;
        Appearance appearance;
        QColor body;
    };
    // Every expected body is an opaque sRGB colour; the ocean row is painted in the light
    // appearance and still expects a dark fill.
    const Case cases[] = {
        {PanelTheme::midnight, Appearance::dark, Theme::srgb(0, 0, 0)},
        {PanelTheme::graphite, Appearance::dark, Theme::srgb(0.11, 0.11, 0.12)},
        {PanelTheme::ocean, Appearance::light, Theme::srgb(0.03, 0.06, 0.12)},
    };
    for (const Case& c : cases) {
        const QColor body = island({c.theme, 18, 18}, c.appearance).pixelColor(70, 30);
        // One unit per channel is allowed for rounding.
        EXPECT_NEAR(body.red(), c.body.red(), 1) << c.theme.rawValue();
        EXPECT_NEAR(body.green(), c.body.green(), 1) << c.theme.rawValue();
        EXPECT_NEAR(body.blue(), c.body.blue(), 1) << c.theme.rawValue();
        EXPECT_EQ(body.alpha(), 255);
    }
    // Daylight: translucent material under a haze wash that fades towards the bottom.
    const QImage washed = island({PanelTheme::daylight, 18, 0}, Appearance::light);
    EXPECT_GT(alphaAt(washed, 70, 30), 0);
    // Row 12 lies just under the top edge and row 47 near the bottom of the body.
    EXPECT_GT(alphaAt(washed, 70, 12), alphaAt(washed, 70, 47));
}

TEST(IslandSurface, ContentIsClippedToTheShape) {
    test::ensureWidgetApplication();
    const QImage image = island({PanelTheme::midnight, 18, 0}, Appearance::dark,
                                [](QPainter& painter) { painter.fillRect(QRectF(0, 0, 140, 60), Qt::red); });
    EXPECT_EQ(alphaAt(image, 10, 49), 0);
    EXPECT_EQ(alphaAt(image, 5, 5), 0);
    const QColor inside = image.pixelColor(70, 30);
    EXPECT_EQ(inside, QColor(Qt::red));
    // The border is drawn over the content.
    EXPECT_NE(image.pixelColor(70, 10), QColor(Qt::red));
}

TEST(TileCard, BorderIsPrimaryOnDaylightAndWhiteOtherwise) {
    test::ensureWidgetApplication();
    const auto render = [](PanelTheme theme) {
        // A mid-grey ground lets the border show as brighter or darker than the card's inside at x
        // 12.
        QImage image = canvas(QColor(128, 128, 128));
        QPainter painter(&image);
        tileCard(theme, 12).paint(painter, kBody, Appearance::light);
        painter.end();
        return image;
    };
    const QImage midnight = render(PanelTheme::midnight);
    // Column 10 is the card's left edge: on midnight it is redder than the inside, and on daylight
    // less red.
    EXPECT_GT(midnight.pixelColor(10, 30).red(), midnight.pixelColor(12, 30).red());
    const QImage light = render(PanelTheme::daylight);
    EXPECT_LT(light.pixelColor(10, 30).red(), light.pixelColor(12, 30).red());
    // No clipping: what lies outside the card stays as it was.
    EXPECT_EQ(midnight.pixelColor(10, 10), QColor(128, 128, 128));
}

// Nothing blurs what lies under the panel: the daylight material is nearly opaque, so windows
// behind don't show through the texts, in the light and the dark appearance.
TEST(IslandSurface, DaylightFillHoldsBackWhatLiesBehind) {
    test::ensureWidgetApplication();
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = island({PanelTheme::daylight, 18, 18}, appearance);
        // Low in the body, where the haze wash is faintest.
        EXPECT_GE(alphaAt(image, 70, 45),
                  static_cast<int>(std::floor(255 * IslandSurface::kDaylightFillOpacity)));
    }
    // The fill opacity is kept at 0.92 or more, and the low body pixel above has to reach it in
    // 8-bit alpha, rounded down.
    EXPECT_GE(IslandSurface::kDaylightFillOpacity, 0.92);
}
