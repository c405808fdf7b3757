/*
 * Checks the panel's colour theme: adaptive colours that resolve to different sRGB values in light
 * and dark appearance, the accent and ring gradients built from them, each template's tile fill
 * and swatch, and how opacity scales alpha. It also checks how a ViewContext set on a widget
 * reaches its descendants, and that a limit bar's track stays visibly distinct from its card once
 * painted. Colours are compared as integer hundredths through components(), so palette values
 * given to two decimals match despite float rounding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <QImage>
#include <QPainter>
#include <QWidget>

#include "panel/controls/Surfaces.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

// Components in hundredths, the precision the palette is given in.
std::array<long, 4> components(const QColor& color) {
    // Rounds to the nearest hundredth, so a float such as 0.5199999 still gives 52.
    const auto round = [](double value) { return std::lround(value * 100); };
    return {round(color.redF()), round(color.greenF()), round(color.blueF()), round(color.alphaF())};
}

// Builds expected values through the same float path QColor uses, so expectations and actual
// colours round alike.
std::array<long, 4> rgb(double red, double green, double blue, double alpha = 1) {
    return components(QColor::fromRgbF(static_cast<float>(red), static_cast<float>(green),
                                       static_cast<float>(blue), static_cast<float>(alpha)));
}

} // namespace

TEST(Theme, AdaptiveColoursResolvePerAppearance) {
    struct Case {
        const char* name;
        // Held by reference, because Theme hands out shared instances, as the end of the test
        // checks.
        const AdaptiveColor& color;
        std::array<long, 4> dark;
        std::array<long, 4> light;
    };
    const Case cases[] = {
        {"blueDeep", Theme::blueDeep(), rgb(0.04, 0.52, 1.00), rgb(0.00, 0.44, 0.89)},
        {"blue", Theme::blue(), rgb(0.16, 0.59, 1.00), rgb(0.04, 0.52, 1.00)},
        {"blueSoft", Theme::blueSoft(), rgb(0.14, 0.32, 0.56), rgb(0.49, 0.75, 1.00)},
        {"haze", Theme::haze(), rgb(0.11, 0.12, 0.15), rgb(0.93, 0.95, 0.98)},
        {"amber", Theme::amber(), rgb(0.93, 0.74, 0.38), rgb(0.78, 0.58, 0.22)},
    };
    for (const Case& c : cases) {
        // Each colour is resolved once per appearance and both results are compared.
        EXPECT_EQ(components(c.color.resolve(Appearance::dark)), c.dark) << c.name;
        EXPECT_EQ(components(c.color.resolve(Appearance::light)), c.light) << c.name;
    }
    // Made once and shared.
    EXPECT_EQ(&Theme::blue(), &Theme::blue());
}

TEST(Theme, GradientsHoldTheAdaptiveColours) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QColor blue = Theme::blue().resolve(appearance);
        const QColor deep = Theme::blueDeep().resolve(appearance);
        // The rect spans y 10 to 30, so the accent runs vertically from (0, 10) to (0, 30), with
        // blue at the top and deep at the bottom.
        const QLinearGradient accent = Theme::accent(appearance, QRectF(0, 10, 40, 20));
        EXPECT_EQ(accent.start(), QPointF(0, 10));
        EXPECT_EQ(accent.finalStop(), QPointF(0, 30));
        EXPECT_EQ(accent.stops(), (QGradientStops{{0, blue}, {1, deep}}));

        const QConicalGradient ring = Theme::ring(appearance, QPointF(5, 5));
        EXPECT_EQ(ring.center(), QPointF(5, 5));
        // Angle 90 starts the ring at the top; the stops go blue, deep at the half, then blue
        // again, so the two ends meet in the same colour.
        EXPECT_EQ(ring.angle(), 90);
        EXPECT_EQ(ring.stops(), (QGradientStops{{0, blue}, {0.5, deep}, {1, blue}}));
    }
}

TEST(Theme, TileFillsAndSwatchesPerTemplate) {
    struct Case {
        PanelTheme theme;
        std::array<long, 4> fill;
        std::array<long, 4> top;
        std::array<long, 4> bottom;
    };
    // Every row resolves in light appearance; the dark differences are checked after the loop.
    const Appearance light = Appearance::light;
    const Case cases[] = {
        {PanelTheme::midnight, rgb(1, 1, 1, 0.07), rgb(0, 0, 0), rgb(0.15, 0.15, 0.15)},
        {PanelTheme::graphite, rgb(1, 1, 1, 0.06), rgb(0.16, 0.16, 0.16), rgb(0.28, 0.28, 0.28)},
        {PanelTheme::ocean, rgb(0.04, 0.52, 1.00, 0.10), rgb(0.03, 0.06, 0.12), rgb(0.00, 0.44, 0.89)},
        {PanelTheme::daylight, components(Theme::withOpacity(Theme::windowBackground().resolve(light), 0.45)),
         rgb(0.93, 0.95, 0.98), rgb(1, 1, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(components(Theme::tileFill(c.theme, light).color()), c.fill) << c.theme.rawValue();
        const QLinearGradient swatch = Theme::swatch(c.theme, light, QRectF(0, 0, 30, 30));
        EXPECT_EQ(swatch.finalStop(), QPointF(0, 30));
        // Stops the case if the count differs, so the [0] and [1] indexing below stays in range.
        ASSERT_EQ(swatch.stops().size(), 2);
        EXPECT_EQ(components(swatch.stops()[0].second), c.top) << c.theme.rawValue();
        EXPECT_EQ(components(swatch.stops()[1].second), c.bottom) << c.theme.rawValue();
    }
    // Ocean's fill follows the appearance's blue: in dark it is blue's dark value at 0.10 alpha.
    EXPECT_EQ(components(Theme::tileFill(PanelTheme::ocean, Appearance::dark).color()),
              rgb(0.16, 0.59, 1.00, 0.10));
    // Only the alpha is checked for daylight in dark: it keeps 0.45.
    EXPECT_NEAR(Theme::tileFill(PanelTheme::daylight, Appearance::dark).color().alphaF(), 0.45, 0.001);
}

TEST(Theme, OpacityMultipliesAlpha) {
    // An alpha of 0.5 times 0.5 gives 0.25; a factor of 2 on an opaque colour stays at 1, so the
    // result is clamped.
    EXPECT_EQ(components(Theme::withOpacity(Theme::srgb(1, 0, 0, 0.5), 0.5)), rgb(1, 0, 0, 0.25));
    EXPECT_EQ(components(Theme::withOpacity(Theme::srgb(1, 0, 0), 2)), rgb(1, 0, 0, 1));
}

namespace {

// Counts ViewContext change events delivered to the watched widget and passes every event on
// unfiltered.
class ContextEvents : public QObject {
  public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The change event's type comes from ViewContext::changedEvent(), so it is compared at run
        // time rather than against a fixed constant.
        if (event->type() == ViewContext::changedEvent()) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

TEST(ViewContext, NearestAncestorWinsAndTheDefaultIsMidnight) {
    test::ensureWidgetApplication();
    QWidget root;
    auto* middle = new QWidget(&root);
    auto* leaf = new QWidget(middle);
    ContextEvents events;
    leaf->installEventFilter(&events);

    // With nothing set anywhere in the chain, the context is midnight in light appearance; a null
    // widget also gets the midnight theme.
    EXPECT_EQ(ViewContext::of(leaf), (ViewContext{PanelTheme::midnight, Appearance::light}));
    EXPECT_EQ(ViewContext::of(nullptr).theme, PanelTheme::midnight);

    // Setting the context on root reaches the grandchild and delivers exactly one change event to
    // it.
    ViewContext::set(&root, {PanelTheme::ocean, Appearance::dark});
    EXPECT_EQ(ViewContext::of(leaf), (ViewContext{PanelTheme::ocean, Appearance::dark}));
    EXPECT_EQ(events.count, 1);

    // Setting it on middle overrides root for leaf, leaves root itself at ocean, and delivers a
    // second event to leaf.
    ViewContext::set(middle, {PanelTheme::daylight, Appearance::light});
    EXPECT_EQ(ViewContext::of(leaf).theme, PanelTheme::daylight);
    EXPECT_EQ(ViewContext::of(&root).theme, PanelTheme::ocean);
    EXPECT_EQ(events.count, 2);

    // A view added later inherits as well.
    auto* late = new QWidget(leaf);
    // A widget created after set() still reads its nearest ancestor's context, so the lookup walks
    // the parents when asked.
    EXPECT_EQ(ViewContext::of(late).theme, PanelTheme::daylight);
}

namespace {

// WCAG's relative luminance of an opaque sRGB colour.
double luminance(const QColor& color) {
    const auto linear = [](double value) {
        // sRGB decoding: values up to 0.04045 are linear, higher ones follow the 2.4 power curve.
        return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    // Alpha is ignored, so only opaque pixels give a meaningful result.
    return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double lighter = std::max(luminance(a), luminance(b));
    const double darker = std::min(luminance(a), luminance(b));
    // The ratio runs from 1 for equal colours to 21 for black on white; the 0.05 offsets keep pure
    // black from dividing by zero.
    return (lighter + 0.05) / (darker + 0.05);
}

// A card on the panel's surface and a bar's track on the card, painted as the panel paints them
// over a white desktop: the card's colour and the track's, at the top and at the bottom of the
// surface (the daylight surface fades from top to bottom).
struct TrackOnCard {
    QColor card;
    QColor track;
};
std::array<TrackOnCard, 2> paintedTrack(PanelTheme theme, Appearance appearance) {
    // 200 pixels tall, so the top and bottom samples lie far apart along the daylight fade.
    QImage image(30, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        const QRectF whole(image.rect());
        // Paints surface, card and track in the panel's order; the track covers only the right
        // half (x 15 to 30), leaving the bare card in the left half.
        IslandSurface{theme, 0, 0}.paintBackground(painter, whole, appearance);
        TileCard{theme, 0}.paintBackground(painter, whole, appearance);
        painter.fillRect(QRectF(15, 0, 15, 200), Theme::barTrack(theme, appearance));
    }
    // Samples x 5 for the card and x 25 for the track, 2 pixels in from the top and bottom edges.
    return {TrackOnCard{image.pixelColor(5, 2), image.pixelColor(25, 2)},
            TrackOnCard{image.pixelColor(5, 197), image.pixelColor(25, 197)}};
}

} // namespace

// A limit or budget bar's track stands out from its card in every template and appearance. The
// least contrast asked for lies just under that of the faintest dark template's track (ocean's,
// about 1.12 to 1.15); a track drawn in its card's own colour comes to about 1.01.
TEST(Theme, BarTrackStaysDistinctFromItsCard) {
    // Every template, both appearances, and both the top and bottom samples must reach this ratio.
    constexpr double kLeast = 1.1;
    for (const PanelTheme theme : PanelTheme::allCases) {
        for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
            const char* shown = appearance == Appearance::light ? "light" : "dark";
            for (const TrackOnCard& at : paintedTrack(theme, appearance)) {
                EXPECT_GE(contrast(at.card, at.track), kLeast)
                    << theme.rawValue() << " " << shown << ": track " << at.track.name().toStdString()
                    << " on card " << at.card.name().toStdString();
            }
        }
    }
}
