/*
 * Tests the Symbols table that maps symbol names to glyphs of the Material Icons font. Every name
 * in use has to shape to one real glyph, the same one the font's ligature for the icon name gives,
 * and the list has to equal Symbols::names() in order. Further tests draw symbols into images and
 * measure the opaque pixels to check colour, centring, size, chevron shape and the waveform's
 * separately drawn layers.
 */
#include <gtest/gtest.h>

#include <map>

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "panel/controls/Symbols.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

// Every symbol the panel and the settings window draw, with the icon font's own name for the
// glyph it stands for: the font shapes that name to the glyph, so each row checks the choice.
struct Row {
    const char* symbol;
    const char* iconName;
};

// The order has to match Symbols::names() exactly, so a symbol added to the table needs a row here
// at the same position.
constexpr Row kUsed[] = {
    {"arrow.clockwise.circle", "refresh"},
    {"arrow.down.app.fill", "system_update_alt"},
    {"arrow.down.doc", "file_download"},
    {"backward.fill", "fast_rewind"},
    {"battery.75percent", "battery_5_bar"},
    {"bell.badge", "notifications_active"},
    {"bolt.fill", "bolt"},
    {"calendar", "calendar_today"},
    {"chart.bar.xaxis", "bar_chart"},
    {"checkmark", "check"},
    {"chevron.down", "expand_more"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.up", "expand_less"},
    {"cursorarrow.motionlines", "ads_click"},
    {"diamond", "diamond"},
    {"diamond.fill", "diamond"},
    {"display", "desktop_windows"},
    {"exclamationmark.triangle.fill", "warning"},
    {"forward.fill", "fast_forward"},
    {"gauge.with.dots.needle.33percent", "speed"},
    {"gauge.with.needle", "speed"},
    {"gauge.with.needle.fill", "speed"},
    {"gearshape", "settings"},
    {"hand.raised", "back_hand"},
    {"info.circle", "info_outline"},
    {"lock.fill", "lock"},
    {"lock.shield.fill", "security"},
    {"macbook", "laptop"},
    {"mic.fill", "mic"},
    {"music.note", "music_note"},
    {"pause.fill", "pause"},
    {"play.fill", "play_arrow"},
    {"questionmark.folder", "folder_off"},
    {"rectangle.inset.filled", "fullscreen"},
    {"rectangle.topthird.inset.filled", "web_asset"},
    {"slider.horizontal.3", "tune"},
    {"sparkle", "auto_awesome"},
    {"sparkles", "auto_awesome"},
    {"sun.min", "brightness_low"},
    {"terminal", "terminal"},
    {"timer", "timer"},
    {"tray.full", "inbox"},
    {"video.fill", "videocam"},
    {"waveform", "graphic_eq"},
};

// The glyphs the text shapes to in the symbol font, with the font each came from.
std::vector<std::pair<quint32, QString>> shape(const QString& text) {
    // glyphRuns holds glyphs only for laid-out lines, so one line is created at 24 points. Each
    // glyph is recorded with the family of the raw font it came from.
    QTextLayout layout(text, Symbols::font(24));
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<quint32, QString>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            glyphs.emplace_back(index, run.rawFont().familyName());
        }
    }
    return glyphs;
}

class SymbolsTest : public testing::Test {
  protected:
    void SetUp() override { test::ensureWidgetApplication(); }
};

} // namespace

TEST_F(SymbolsTest, EveryUsedNameShapesToTheOneGlyphItStandsFor) {
    for (const Row& row : kUsed) {
        SCOPED_TRACE(row.symbol);
        const QString glyph = Symbols::glyph(row.symbol);
        ASSERT_FALSE(glyph.isEmpty());
        const auto glyphs = shape(glyph);
        ASSERT_EQ(glyphs.size(), 1U);
        // Glyph index 0 is a font's missing-glyph slot, so a non-zero index shows the character
        // exists in the font.
        EXPECT_NE(glyphs[0].first, 0U);
        // Checking the family catches a glyph taken from a fallback font.
        EXPECT_EQ(glyphs[0].second, QStringLiteral("Material Icons"));
        // The font's ligature for the icon's name is the same glyph.
        const auto byName = shape(QString::fromLatin1(row.iconName));
        ASSERT_EQ(byName.size(), 1U) << row.iconName;
        EXPECT_EQ(byName[0].first, glyphs[0].first) << row.iconName;
    }
}

TEST_F(SymbolsTest, TheTableHoldsExactlyTheUsedNames) {
    std::vector<std::string_view> used;
    for (const Row& row : kUsed) {
        used.emplace_back(row.symbol);
    }
    EXPECT_EQ(Symbols::names(), used);
}

TEST_F(SymbolsTest, AnUnknownNameDrawsNothing) {
    EXPECT_TRUE(Symbols::glyph("no.such.symbol").isEmpty());
    // An unknown name gives an empty glyph and an empty box, and drawing it leaves every pixel of
    // the image transparent.
    EXPECT_TRUE(Symbols::size("no.such.symbol", 12).isEmpty());
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::draw(painter, QRectF(0, 0, 20, 20), "no.such.symbol", 12, QFont::Normal, Qt::red);
    painter.end();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
        }
    }
}

TEST_F(SymbolsTest, DrawsInTheColourCentredInTheRectangle) {
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::draw(painter, QRectF(0, 0, 64, 64), "pause.fill", 32, QFont::Normal, QColor(200, 0, 0));
    painter.end();
    int left = 64, right = -1, top = 64, bottom = -1;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Only fully opaque pixels are measured, and partly covered ones are skipped; each
            // opaque pixel has to be exactly the requested colour.
            if (pixel.alpha() == 255) {
                EXPECT_EQ(pixel, QColor(200, 0, 0));
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    ASSERT_GE(right, left);
    // The pause bars sit in the middle of a 32-pixel em square centred in 64.
    EXPECT_NEAR((left + right) / 2.0, 31.5, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 31.5, 1.5);
    // The ink has to be wider than 10 pixels but narrower than the 32-point em.
    EXPECT_GT(right - left, 10);
    EXPECT_LT(right - left, 32);
}

TEST_F(SymbolsTest, TheBoxFollowsTheSize) {
    const QSizeF small = Symbols::size("gearshape", 10);
    const QSizeF large = Symbols::size("gearshape", 20);
    // The box width tracks the point size within half a point: about 10 for 10 and 20 for 20.
    EXPECT_NEAR(small.width(), 10, 0.5);
    EXPECT_NEAR(large.width(), 20, 0.5);
    EXPECT_EQ(Symbols::font(13, QFont::DemiBold).weight(), QFont::DemiBold);
}

namespace {

// The opaque-enough pixels of what was drawn.
struct Ink {
    // Union of the one-pixel rectangles of every inked pixel; it is empty when nothing was drawn.
    QRect bounds;
    // Per column, the lowest and the highest inked row.
    std::map<int, std::pair<int, int>> columns;
};

Ink inkOf(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // A pixel counts as ink only above half alpha, so faint antialiased fringes are left
            // out.
            if (image.pixelColor(x, y).alpha() > 128) {
                ink.bounds |= QRect(x, y, 1, 1);
                // The first ink in a column inserts (y, y); later rows in that column widen the
                // range with min and max.
                auto [place, made] = ink.columns.try_emplace(x, y, y);
                place->second.first = std::min(place->second.first, y);
                place->second.second = std::max(place->second.second, y);
            }
        }
    }
    return ink;
}

} // namespace

// The open and collapse buttons draw these at 0.46 of 20 and 26 points: they must read as chevrons,
// as wide as a text glyph of the size and with their point clearly below (or above) their ends.
TEST_F(SymbolsTest, ChevronsReadAsChevronsAtTheButtonSizes) {
    for (const double button : {20.0, 26.0}) {
        for (const char* name : {"chevron.down", "chevron.up"}) {
            SCOPED_TRACE(std::string(name) + " at " + std::to_string(button));
            // At a 20-point button the glyph size is 9.2, and at 26 it is 11.96.
            const double size = 0.46 * button;
            QImage image(static_cast<int>(button), static_cast<int>(button),
                         QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            Symbols::draw(painter, QRectF(image.rect()), name, size, QFont::DemiBold, Qt::white);
            painter.end();
            const Ink ink = inkOf(image);
            ASSERT_FALSE(ink.bounds.isEmpty());
            // At a 20-point button the ink has to be at least 5.52 wide and 2.76 high.
            EXPECT_GE(ink.bounds.width(), 0.6 * size);
            EXPECT_GE(ink.bounds.height(), 0.3 * size);
            EXPECT_NEAR(ink.bounds.center().x(), button / 2, 1.5);
            EXPECT_NEAR(ink.bounds.center().y(), button / 2, 1.5);
            // at() throws if the centre or left column holds no ink, which fails the test.
            const auto middle = ink.columns.at(ink.bounds.center().x());
            const auto end = ink.columns.at(ink.bounds.left());
            if (std::string(name) == "chevron.down") {
                // Rows grow downwards, so a down chevron's middle column has to reach at least 2
                // rows lower than its left end, and an up chevron's at least 2 rows higher.
                EXPECT_GE(middle.second, end.second + 2);
            } else {
                EXPECT_LE(middle.first, end.first - 2);
            }
        }
    }
}

TEST_F(SymbolsTest, TheWaveformLightsItsBarsOneByOne) {
    EXPECT_EQ(Symbols::layers("waveform"), 5);
    EXPECT_EQ(Symbols::layers("music.note"), 0);
    // Draws the waveform with only the given layer at full opacity and all others at 0, and
    // returns the ink bounds.
    const auto drawn = [](int lit) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        Symbols::drawLayers(painter, QRectF(0, 0, 48, 48), "waveform", 48, QFont::Normal, Qt::white,
                            [lit](int layer) { return layer == lit ? 1.0 : 0.0; });
        painter.end();
        return inkOf(image).bounds;
    };
    // Each bar alone stands in its own band, left to right, and all five span the glyph.
    int previous = -1;
    for (int bar = 0; bar < 5; ++bar) {
        const QRect band = drawn(bar);
        ASSERT_FALSE(band.isEmpty()) << bar;
        // Each bar fits in 8 pixels, a sixth of the 48-pixel glyph, and starts right of where the
        // previous bar ended, so the layers run left to right without overlap.
        EXPECT_LE(band.width(), 48 / 6) << bar;
        EXPECT_GT(band.left(), previous) << bar;
        previous = band.right();
    }
}
