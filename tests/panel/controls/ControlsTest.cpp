/*
 * Tests the panel's drawn controls. Pure functions in ControlMetrics are checked by their numbers.
 * Widgets are painted off screen through grabbed() and judged by the alpha and colour of chosen
 * pixels, after hover, press and theme changes. Mouse and enter events are sent straight to the
 * widget, and animations are waited out with runEventsUntil. Pulse gets an injected clock, so each
 * test advances time itself and counts the repaints a PaintLog records. TextRun is checked for how
 * far it scales its text before it elides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include "panel/WidgetProbes.h"
#include "panel/controls/AccentSymbol.h"
#include "panel/controls/ControlMetrics.h"
#include "panel/controls/IconButton.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/ProgressRing.h"
#include "panel/controls/ProminentButton.h"
#include "panel/controls/Pulse.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextRun.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/Tile.h"
#include "panel/controls/ViewContext.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

// Makes sure an application object exists before any widget is built.
class ControlsTest : public testing::Test {
  protected:
    void SetUp() override { ensureWidgetApplication(); }
};

// Builds a left-button press or release at a local point, with the matching global point, and
// delivers it at once with sendEvent. On a release no button is still held, so the buttons state
// is NoButton.
void send(QWidget& widget, QEvent::Type type, QPointF at) {
    QMouseEvent event(type, at, widget.mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&widget, &event);
}

// What the widget paints, on a transparent ground.
QImage grabbed(QWidget& widget) {
    // Filling with transparent first means any pixel the widget leaves unpainted reads as alpha 0.
    // The final conversion to plain ARGB32 makes the channels read back without premultiplication.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A point on a circle of the radius about the centre, `degrees` clockwise from twelve o'clock.
QPoint onCircle(QPointF centre, double radius, double degrees) {
    // Screen y grows downward, so y subtracts the cosine. 0 degrees lands straight above the
    // centre and 90 degrees straight to its right.
    const double radians = degrees * M_PI / 180;
    return QPointF(centre.x() + radius * std::sin(radians), centre.y() - radius * std::cos(radians))
        .toPoint();
}

} // namespace

TEST(ControlMetrics, NumbersOfTheControls) {
    // Both sizes give 0.46 of the button: 26 → 11.96, 20 → 9.2.
    EXPECT_NEAR(ControlMetrics::iconGlyphSize(26), 11.96, 1e-9);
    EXPECT_NEAR(ControlMetrics::iconGlyphSize(20), 9.2, 1e-9);

    struct Border {
        double size;
        double width;
    };
    // The rows fit size/64 with a floor of 0.5. For example, 84/64 = 1.3125, while 18 and 32 both
    // stay at 0.5.
    for (const Border row : {Border{18, 0.5}, Border{32, 0.5}, Border{64, 1}, Border{84, 1.3125}}) {
        EXPECT_DOUBLE_EQ(ControlMetrics::leafBorderWidth(row.size), row.width) << row.size;
    }

    struct Ring {
        double progress;
        double shown;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Progress is clamped to [0.001, 1], and NaN is treated like empty. An empty ring therefore
    // still paints a sliver rather than nothing.
    for (const Ring row : {Ring{-1, 0.001}, Ring{0, 0.001}, Ring{0.0005, 0.001}, Ring{0.25, 0.25}, Ring{1, 1},
                           Ring{1.7, 1}, Ring{nan, 0.001}}) {
        EXPECT_DOUBLE_EQ(ControlMetrics::ringProgress(row.progress), row.shown) << row.progress;
    }
    // From twelve o'clock, clockwise (the painter counts counter-clockwise from three).
    EXPECT_DOUBLE_EQ(ControlMetrics::ringArc(0.25).startDegrees, 90);
    EXPECT_DOUBLE_EQ(ControlMetrics::ringArc(0.25).spanDegrees, -90);
    EXPECT_DOUBLE_EQ(ControlMetrics::ringArc(3).spanDegrees, -360);
}

TEST(ControlMetrics, PressedButtonsShrinkAndTightenTheirShadow) {
    // Press amount runs from 0 to 1 and every value is interpolated between the two ends. For
    // example, 0.5 gives a scale of 0.985, halfway between 1 and 0.97.
    const auto released = ControlMetrics::prominent(0);
    const auto pressed = ControlMetrics::prominent(1);
    EXPECT_DOUBLE_EQ(released.scale, 1);
    EXPECT_DOUBLE_EQ(pressed.scale, 0.97);
    EXPECT_DOUBLE_EQ(released.shadowOpacity, 0.28);
    EXPECT_DOUBLE_EQ(pressed.shadowOpacity, 0.1);
    EXPECT_DOUBLE_EQ(released.shadowBlur, 6);
    EXPECT_DOUBLE_EQ(pressed.shadowBlur, 2);
    EXPECT_DOUBLE_EQ(released.shadowOffset, 3);
    EXPECT_DOUBLE_EQ(pressed.shadowOffset, 1);
    const auto halfway = ControlMetrics::prominent(0.5);
    EXPECT_DOUBLE_EQ(halfway.scale, 0.985);

    // The soft button deepens its fill on press instead, and has no shadow when pressed.
    EXPECT_DOUBLE_EQ(ControlMetrics::soft(0).fillOpacity, 0.09);
    EXPECT_DOUBLE_EQ(ControlMetrics::soft(1).fillOpacity, 0.16);
    EXPECT_DOUBLE_EQ(ControlMetrics::soft(1).scale, 0.97);
    EXPECT_DOUBLE_EQ(ControlMetrics::soft(1).shadowOpacity, 0);
}

TEST_F(ControlsTest, IconButtonLabelIsItsTooltipAndSpokenName) {
    // Markup, an ampersand and quotes, so a label that is not escaped would change what the
    // tooltip shows.
    const QString label = QStringLiteral("<b>Next</b> & \"track\"");
    IconButton button("forward.fill", label, 26);
    EXPECT_EQ(button.accessibleName(), label);
    EXPECT_EQ(button.size(), QSize(26, 26));
    // The tooltip shows the label as written, markup and all.
    QTextDocument shown;
    shown.setHtml(button.toolTip());
    EXPECT_EQ(shown.toPlainText(), label);
    EXPECT_TRUE(Qt::mightBeRichText(button.toolTip()));
    // Its symbol is painted, not a child in the accessibility tree.
    EXPECT_TRUE(button.findChildren<QWidget*>().isEmpty());
}

TEST_F(ControlsTest, IconButtonHoverBrightensItsCircle) {
    IconButton button("gearshape", QStringLiteral("Settings"), 26);
    ViewContext::set(&button, {PanelTheme::midnight, Appearance::dark});
    // Inside the circle, clear of the glyph.
    const QPoint ground(13, 2);
    const int resting = grabbed(button).pixelColor(ground).alpha();
    EXPECT_FALSE(button.hovering());

    QEnterEvent enter(QPointF(13, 13), QPointF(13, 13), QPointF(13, 13));
    QCoreApplication::sendEvent(&button, &enter);
    EXPECT_TRUE(button.hovering());
    const int hovered = grabbed(button).pixelColor(ground).alpha();
    // Primary white at 0.85, at opacity 0.04 and then 0.1.
    EXPECT_NEAR(resting, 255 * 0.85 * 0.04, 2);
    EXPECT_NEAR(hovered, 255 * 0.85 * 0.1, 2);

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&button, &leave);
    EXPECT_FALSE(button.hovering());
}

TEST_F(ControlsTest, IconButtonAnswersOnlyInsideItsCircle) {
    IconButton button("chevron.up", QStringLiteral("Collapse workspace"), 26);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    // (1, 1) is in the square's corner, about 17 points from the centre and so outside the
    // 13-point circle. Press and release there must not click.
    send(button, QEvent::MouseButtonPress, QPointF(1, 1));
    send(button, QEvent::MouseButtonRelease, QPointF(1, 1));
    EXPECT_EQ(clicks, 0);
    send(button, QEvent::MouseButtonPress, QPointF(13, 13));
    send(button, QEvent::MouseButtonRelease, QPointF(13, 13));
    EXPECT_EQ(clicks, 1);
}

TEST_F(ControlsTest, TileShowsItsTitleInCapitals) {
    Tile lower(QStringLiteral("Agents"), "bell.badge", Theme::blueDeep());
    Tile upper(QStringLiteral("AGENTS"), "bell.badge", Theme::blueDeep());
    auto* content = new QLabel(QStringLiteral("content"));
    lower.contentLayout()->addWidget(content);
    upper.contentLayout()->addWidget(new QLabel(QStringLiteral("content")));
    lower.resize(220, 100);
    upper.resize(220, 100);
    // Identical pixels mean the title is painted in capitals whatever case it is given, while the
    // accessible name keeps the case as passed.
    EXPECT_EQ(grabbed(lower), grabbed(upper));
    EXPECT_EQ(lower.accessibleName(), QStringLiteral("Agents"));
    // The content sits below the header, inside the padding.
    EXPECT_EQ(content->x(), 14);
    EXPECT_GT(content->y(), 14 + 8);
}

TEST_F(ControlsTest, TileCardFollowsTheTheme) {
    Tile tile(QStringLiteral("AI usage today"), "chart.bar.xaxis", Theme::blueDeep());
    tile.resize(200, 80);
    const QPoint inside(100, 60);
    ViewContext::set(&tile, {PanelTheme::midnight, Appearance::dark});
    // White at 0.07.
    EXPECT_NEAR(grabbed(tile).pixelColor(inside).alpha(), 255 * 0.07, 2);
    ViewContext::set(&tile, {PanelTheme::ocean, Appearance::dark});
    const QColor ocean = grabbed(tile).pixelColor(inside);
    EXPECT_NEAR(ocean.alpha(), 255 * 0.10, 2);
    EXPECT_GT(ocean.blue(), ocean.red());
}

TEST_F(ControlsTest, ProminentButtonPressShrinksAndTightensItsShadow) {
    // Wide enough that 97 % moves its ends by a few pixels.
    ProminentButton button(QStringLiteral("Start a long focus session now"));
    button.resize(button.sizeHint());
    // The widget is bigger than the capsule by the shadow margins. leftEdge is one pixel inside
    // the capsule's left end, and belowBody is three pixels under it, in the shadow.
    const QMargins margins = ProminentButton::shadowMargins();
    const QRect body = button.rect().marginsRemoved(margins);
    const QPoint leftEdge(body.left() + 1, body.center().y());
    const QPoint belowBody(body.center().x(), body.bottom() + 3);
    const QImage released = grabbed(button);
    EXPECT_EQ(released.pixelColor(leftEdge).alpha(), 255);
    EXPECT_GT(released.pixelColor(belowBody).alpha(), 20);

    send(button, QEvent::MouseButtonPress, QPointF(body.center()));
    // Animated, not at once.
    EXPECT_LT(button.pressAmount(), 1);
    ASSERT_TRUE(runEventsUntil([&] { return button.pressAmount() == 1; }));
    const QImage pressed = grabbed(button);
    // At 97 percent the capsule pulls its ends inward, so the pixel that was opaque becomes mostly
    // clear, and the shadow beneath drops below half its alpha.
    EXPECT_LT(pressed.pixelColor(leftEdge).alpha(), 128);
    EXPECT_LT(pressed.pixelColor(belowBody).alpha(), released.pixelColor(belowBody).alpha() / 2);

    send(button, QEvent::MouseButtonRelease, QPointF(body.center()));
    EXPECT_GT(button.pressAmount(), 0);
    ASSERT_TRUE(runEventsUntil([&] { return button.pressAmount() == 0; }));
    // Once fully released, the button paints exactly as it did before the press.
    EXPECT_EQ(grabbed(button), released);
}

TEST_F(ControlsTest, SoftButtonFillsWithItsTint) {
    // The tint is red in light appearance and blue in dark. The sample point sits half the height
    // plus 2 in from the left, past the rounded end, and 3 pixels down, inside the fill.
    SoftButton button(QStringLiteral("Stop"), Theme::adaptive(QColor(255, 0, 0), QColor(0, 0, 255)));
    button.resize(button.sizeHint());
    const QPoint inside(button.height() / 2 + 2, 3);
    ViewContext::set(&button, {PanelTheme::midnight, Appearance::dark});
    const QColor dark = grabbed(button).pixelColor(inside);
    EXPECT_NEAR(dark.alpha(), 255 * 0.09, 2);
    EXPECT_EQ(dark.blue(), 255);
    ViewContext::set(&button, {PanelTheme::daylight, Appearance::light});
    EXPECT_EQ(grabbed(button).pixelColor(inside).red(), 255);
    send(button, QEvent::MouseButtonPress, QPointF(button.rect().center()));
    ASSERT_TRUE(runEventsUntil([&] { return button.pressAmount() == 1; }));
    // After the press the fill reads about 0.16 of full alpha near the bottom middle, the soft(1)
    // fill opacity.
    EXPECT_NEAR(grabbed(button).pixelColor(QPoint(button.width() / 2, button.height() - 4)).alpha(),
                255 * 0.16, 3);
}

TEST_F(ControlsTest, ProgressRingQuarterRunsFromTwelveToThree) {
    ProgressRing ring(6);
    ring.resize(60, 60);
    ring.setProgress(0.25);
    const QImage image = grabbed(ring);
    const QPointF centre(30, 30);
    // Sampling at radius 27 in a 60-point widget stays within the painted band, 3 points in from
    // the edge.
    const double radius = 27;
    // On the arc: strong; on the bare track: faint.
    for (const double degrees : {10.0, 45.0, 80.0}) {
        EXPECT_GT(image.pixelColor(onCircle(centre, radius, degrees)).alpha(), 200) << degrees;
    }
    for (const double degrees : {120.0, 180.0, 270.0, 330.0}) {
        EXPECT_LT(image.pixelColor(onCircle(centre, radius, degrees)).alpha(), 140) << degrees;
    }
}

TEST_F(ControlsTest, ProgressRingEmptyIsADotAndOverfullIsWhole) {
    ProgressRing ring(6);
    ring.resize(60, 60);
    // Zero is drawn as the 0.001 minimum, so only the spot at twelve o'clock is strong and 20
    // degrees is already faint.
    ring.setProgress(0);
    const QPointF centre(30, 30);
    QImage image = grabbed(ring);
    EXPECT_GT(image.pixelColor(onCircle(centre, 27, 0)).alpha(), 200);
    EXPECT_LT(image.pixelColor(onCircle(centre, 27, 20)).alpha(), 140);
    EXPECT_LT(image.pixelColor(onCircle(centre, 27, 180)).alpha(), 140);

    // 1.7 clamps to a whole ring, so all four quarters are strong.
    ring.setProgress(1.7);
    image = grabbed(ring);
    for (const double degrees : {0.0, 90.0, 180.0, 270.0}) {
        EXPECT_GT(image.pixelColor(onCircle(centre, 27, degrees)).alpha(), 200) << degrees;
    }
}

TEST_F(ControlsTest, ProgressRingAtTwiceTheResolution) {
    // A device pixel ratio of 2 lets the 60-point rectangle cover 120 pixels. The sample centre
    // (60, 60) and radius 54 are the widget test's 30 and 27 doubled.
    QImage image(120, 120, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paintProgressRing(painter, QRectF(0, 0, 60, 60), 0.25, 6, Appearance::dark);
    painter.end();
    EXPECT_GT(image.pixelColor(onCircle(QPointF(60, 60), 54, 45)).alpha(), 200);
    EXPECT_LT(image.pixelColor(onCircle(QPointF(60, 60), 54, 225)).alpha(), 140);
}

TEST_F(ControlsTest, LeafMarkIsANearBlackRoundedSquare) {
    LeafMark mark(84);
    EXPECT_EQ(mark.size(), QSize(84, 84));
    const QImage image = grabbed(mark);
    // Rounded corner: nothing there.
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
    // Inside the square, clear of the glyph: the near-black fill.
    const QColor fill = image.pixelColor(10, 70);
    EXPECT_EQ(fill.alpha(), 255);
    EXPECT_NEAR(fill.red(), 11, 2);
    EXPECT_NEAR(fill.blue(), 15, 2);
    // The bud at the top centre is the light blue capsule.
    const QColor bud = image.pixelColor(42, 13);
    EXPECT_GT(bud.blue(), 230);
    EXPECT_GT(bud.red(), 200);
}

TEST_F(ControlsTest, PulseRepaintsOnlyItsAreaAtMostFifteenTimesASecond) {
    using namespace std::chrono_literals;
    QWidget host;
    host.resize(120, 40);
    std::chrono::nanoseconds now{0};
    // The clock lambda returns the test's own now, so phase and frame timing move only when the
    // loop advances it.
    Pulse pulse(&host, 2000ms, Pulse::Repeat::loop, [&now] { return now; });
    const QRectF area(10.5, 12, 16, 16);
    pulse.setArea(area);
    pulse.setWanted(true);
    // Nothing moves on a widget nobody sees.
    EXPECT_FALSE(pulse.running());
    host.show();
    ASSERT_TRUE(pulse.running());
    // The timer fires no more often than the frame cap allows.
    EXPECT_GE(pulse.timer()->interval(), 1000 / Pulse::kFramesPerSecond);
    runEventsFor(20);

    PaintLog log;
    host.installEventFilter(&log);
    // Three seconds by the clock, offered a frame every 5 ms.
    const auto threeSeconds = [&] {
        log.rects.clear();
        for (int step = 0; step < 600; ++step) {
            now += 5ms;
            pulse.frame();
            QCoreApplication::processEvents();
        }
        for (const QRect& rect : log.rects) {
            EXPECT_TRUE(area.toAlignedRect().contains(rect))
                << rect.x() << "," << rect.y() << " " << rect.width();
        }
        return log.rects.size();
    };
    const std::size_t fast = threeSeconds();
    EXPECT_LE(fast, 3U * Pulse::kFramesPerSecond);
    // The frame cap allows at most 3 × kFramesPerSecond repaints; 5 fewer are tolerated for phase
    // alignment.
    EXPECT_GE(fast, 3U * Pulse::kFramesPerSecond - 5);
    // The phase follows the clock around the cycle.
    EXPECT_NEAR(pulse.phase(), 0.5, 0.04);
    // A slower pulse keeps to its own rate, and none goes faster than the most.
    pulse.setFramesPerSecond(Pulse::kBreathFramesPerSecond);
    const std::size_t slow = threeSeconds();
    EXPECT_LE(slow, 3U * Pulse::kBreathFramesPerSecond);
    EXPECT_GE(slow, 3U * Pulse::kBreathFramesPerSecond - 3);
    // Asking for 60 is capped at kFramesPerSecond.
    pulse.setFramesPerSecond(60);
    EXPECT_EQ(pulse.framesPerSecond(), Pulse::kFramesPerSecond);

    // Running needs all three together: a shown host, setWanted(true) and an area. Removing any
    // one stops the pulse.
    host.hide();
    EXPECT_FALSE(pulse.running());
    pulse.setWanted(false);
    host.show();
    EXPECT_FALSE(pulse.running());
    pulse.setWanted(true);
    EXPECT_TRUE(pulse.running());
    pulse.setArea(std::nullopt);
    EXPECT_FALSE(pulse.running());
}

TEST_F(ControlsTest, OneShotPulseEndsAfterItsRunAndStartsOverWhenWantedAgain) {
    using namespace std::chrono_literals;
    QWidget host;
    host.resize(40, 40);
    host.show();
    std::chrono::nanoseconds now{0};
    // 300 ms, once. At 100 ms the phase is 1/3. At 350 ms it is past the end, so the pulse stops
    // and holds a phase of 1, and wanting it again restarts it from 0.
    Pulse once(&host, 300ms, Pulse::Repeat::once, [&now] { return now; });
    once.setArea(QRectF(0, 0, 20, 20));
    once.setWanted(true);
    ASSERT_TRUE(once.running());
    now += 100ms;
    once.frame();
    EXPECT_NEAR(once.phase(), 1.0 / 3, 0.01);
    now += 250ms;
    once.frame();
    EXPECT_FALSE(once.running());
    EXPECT_EQ(once.phase(), 1);
    once.setWanted(true);
    EXPECT_TRUE(once.running());
    EXPECT_EQ(once.phase(), 0);
}

TEST_F(ControlsTest, ProminentButtonCapsuleSitsInTheMiddleOfItsPlace) {
    // With and without a symbol, the rows of the middle column at alpha 250 or more mark the
    // capsule. Their midpoint must match the widget's vertical centre within half a pixel.
    for (const std::string symbol : {"", "video.fill"}) {
        SCOPED_TRACE(symbol);
        ProminentButton button(QStringLiteral("Join"), symbol);
        button.resize(button.sizeHint());
        const QImage image = grabbed(button);
        const int x = button.width() / 2;
        int top = -1;
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y) {
            if (image.pixelColor(x, y).alpha() >= 250) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        ASSERT_GE(top, 0);
        // Beside a soft button or in the middle of a tile, its capsule is where theirs is.
        EXPECT_NEAR((top + bottom + 1) / 2.0, button.height() / 2.0, 0.5);
    }
}

TEST_F(ControlsTest, ProminentButtonLeadsWithItsSymbol) {
    ProminentButton plain(QStringLiteral("Join"));
    ProminentButton withSymbol(QStringLiteral("Join"), "video.fill");
    const double symbol = Symbols::size("video.fill", 13, QFont::DemiBold).width();
    // The symbol adds its own width plus a 5-point gap to the size hint, within 1.5 points of
    // slack.
    EXPECT_NEAR(withSymbol.sizeHint().width() - plain.sizeHint().width(), symbol + 5, 1.5);
    withSymbol.resize(withSymbol.sizeHint());
    // Both buttons get the same width, so the only difference in where red first appears comes
    // from the symbol.
    plain.resize(withSymbol.sizeHint());
    const QImage a = grabbed(withSymbol);
    const QImage b = grabbed(plain);
    // The label's white (red, on the blue capsule) starts further left with the symbol first.
    const auto firstWhite = [](const QImage& image) {
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() > 200 && pixel.alpha() == 255) {
                    return x;
                }
            }
        }
        return image.width();
    };
    EXPECT_LT(firstWhite(a) + 4, firstWhite(b));
    withSymbol.setSymbol("pause.fill");
    EXPECT_EQ(withSymbol.symbol(), "pause.fill");
}

TEST_F(ControlsTest, AccentSymbolRunsFromBlueToDeepBlue) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The symbol is drawn in light appearance. The scan keeps the first opaque pixel, in top rows,
    // and the last, in bottom rows.
    paintAccentSymbol(painter, QRectF(0, 0, 40, 40), "lock.shield.fill", 28, QFont::Normal,
                      Appearance::light);
    painter.end();
    std::optional<QColor> top;
    QColor bottom;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 255) {
                top = top.value_or(pixel);
                bottom = pixel;
            }
        }
    }
    ASSERT_TRUE(top);
    const QColor blue = Theme::blue().resolve(Appearance::light);
    const QColor deep = Theme::blueDeep().resolve(Appearance::light);
    // The top matches blue and the bottom matches deep blue, so the fill runs vertically from one
    // to the other.
    EXPECT_NEAR(top->green(), blue.green(), 6);
    EXPECT_NEAR(bottom.green(), deep.green(), 6);
    EXPECT_GT(top->green(), bottom.green() + 10);
}

TEST_F(ControlsTest, PulseSkipsFramesThatWouldLookTheSame) {
    using namespace std::chrono_literals;
    QWidget host;
    host.resize(40, 40);
    host.show();
    runEventsFor(20);
    std::chrono::nanoseconds now{0};
    Pulse pulse(&host, 2000ms, Pulse::Repeat::loop, [&now] { return now; });
    // Four looks a cycle.
    pulse.setLook([](double phase) { return static_cast<long long>(phase * 4); });
    pulse.setArea(QRectF(0, 0, 10, 10));
    pulse.setWanted(true);
    runEventsFor(20);
    PaintLog log;
    host.installEventFilter(&log);
    // A cycle and a little: the three changes within it and the one as it starts over.
    for (int step = 0; step < 420; ++step) {
        now += 5ms;
        pulse.frame();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(log.rects.size(), 4U);
}

// TextRun is given 0.8 as the least scale it may use.
TEST(TextRun, ShrinksByFractionsBeforeEliding) {
    ensureWidgetApplication();
    const QFont font = TextStyles::system(12, QFont::DemiBold);
    const QString text = QStringLiteral("Install Orlavo or extract its AppImage, then open it from there.");
    const double natural = QFontMetricsF(font).horizontalAdvance(text);
    struct Case {
        double share;
        bool whole;
        double scale;
    };
    // 1.3 % short is shrunk by 1.3 %, not rounded back to the full size and cut.
    for (const Case c :
         {Case{1.0, true, 1.0}, Case{0.987, true, 0.987}, Case{0.81, true, 0.81}, Case{0.7, false, 0.8}}) {
        SCOPED_TRACE(c.share);
        TextRun run(text, font, 0.8);
        const double room = natural * c.share;
        QImage image(static_cast<int>(natural) + 4, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        run.draw(painter, QRectF(0, 0, room, 24), Qt::black, Qt::AlignLeft);
        painter.end();
        EXPECT_EQ(run.shown() == text, c.whole) << run.shown().toStdString();
        EXPECT_NEAR(run.scale(), c.scale, 1e-3);
        int right = -1;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixelColor(x, y).alpha() > 0) {
                    right = std::max(right, x);
                }
            }
        }
        // No painted pixel may lie past the room allowed, with one pixel of antialiasing slack.
        EXPECT_LE(right, room + 1);
    }
}
