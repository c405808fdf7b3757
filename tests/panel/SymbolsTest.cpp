/*
 * Checks the symbol table that maps the panel's symbol names to glyphs in an icon font. Each name
 * must give a non-empty string that Qt's text layout shapes to exactly one real glyph from that
 * font. That glyph must be the same one the font's ligature for the listed icon name produces. The
 * table's names must match the listed names in the same order, and an unknown name must measure
 * empty and paint no pixel. Drawing must place opaque glyph pixels in the requested colour,
 * centred in the rectangle, with a box width that tracks the size.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "panel/Symbols.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

// Every symbol the panel and the settings window draw, with the icon font's own name for the
// glyph it stands for: the font shapes that name to the glyph, so each row checks the choice.
struct Row {
    // The name passed to the symbol lookup.
    const char* symbol;
    // A ligature name: shaping it in the icon font gives one glyph, which is compared with the
    // symbol's glyph. Several symbols may share one icon name, so the mapping is many to one.
    const char* iconName;
};

// The table test compares this list with the table's names element by element, so rows must follow
// the order the table reports.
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
    // Lays the text out in the symbol font at size 24, so the glyph runs show what the font engine
    // actually shaped, including any fallback font for characters the icon font lacks.
    QTextLayout layout(text, Symbols::font(24));
    // glyphRuns is empty until a layout pass has run; one line with no width limit is enough to
    // produce the runs.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    std::vector<std::pair<quint32, QString>> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (const quint32 index : run.glyphIndexes()) {
            // The family of each run's raw font shows which font supplied the glyph, so a fallback
            // shows up as a different family name.
            glyphs.emplace_back(index, run.rawFont().familyName());
        }
    }
    return glyphs;
}

class SymbolsTest : public testing::Test {
  protected:
    // Fonts, layouts and painters need an application object, so every test makes sure one exists
    // before using them.
    void SetUp() override { test::ensureWidgetApplication(); }
};

} // namespace

TEST_F(SymbolsTest, EveryUsedNameShapesToTheOneGlyphItStandsFor) {
    for (const Row& row : kUsed) {
        SCOPED_TRACE(row.symbol);
        const QString glyph = Symbols::glyph(row.symbol);
        // An empty string would shape to no glyphs and make the following checks meaningless, so
        // the row stops here.
        ASSERT_FALSE(glyph.isEmpty());
        const auto glyphs = shape(glyph);
        // Exactly one glyph: a string of several characters that the font does not join into a
        // ligature would shape to several.
        ASSERT_EQ(glyphs.size(), 1U);
        // Glyph index 0 is a font's missing-glyph slot, so a nonzero index means the font really
        // has this glyph.
        EXPECT_NE(glyphs[0].first, 0U);
        // A glyph taken from a fallback family would pass the index check, so the family is
        // checked as well.
        EXPECT_EQ(glyphs[0].second, QStringLiteral("Material Icons"));
        // The font's ligature for the icon's name is the same glyph.
        const auto byName = shape(QString::fromLatin1(row.iconName));
        ASSERT_EQ(byName.size(), 1U) << row.iconName;
        // Equal indexes tie the symbol to the intended icon; for example, diamond and diamond.fill
        // must both land on the diamond ligature's glyph.
        EXPECT_EQ(byName[0].first, glyphs[0].first) << row.iconName;
    }
}

TEST_F(SymbolsTest, TheTableHoldsExactlyTheUsedNames) {
    std::vector<std::string_view> used;
    for (const Row& row : kUsed) {
        used.emplace_back(row.symbol);
    }
    // Comparing whole vectors catches extra, missing and reordered names at once, so a name added
    // to the table fails here until it also gets a row above.
    EXPECT_EQ(Symbols::names(), used);
}

TEST_F(SymbolsTest, AnUnknownNameDrawsNothing) {
    EXPECT_TRUE(Symbols::glyph("no.such.symbol").isEmpty());
    // An unknown name also gets an empty box, so callers reserve no space for it.
    EXPECT_TRUE(Symbols::size("no.such.symbol", 12).isEmpty());
    // The image starts fully transparent, so any pixel the draw call touched would have nonzero
    // alpha.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    Symbols::draw(painter, QRectF(0, 0, 20, 20), "no.such.symbol", 12, QFont::Normal, Qt::red);
    // Ending the painter flushes the drawing into the image before its pixels are read.
    painter.end();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            // ASSERT stops at the first painted pixel instead of reporting up to 400 failures.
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
            // Only fully opaque pixels count, because antialiased edge pixels are partly
            // transparent and their premultiplied colour would not compare equal.
            if (pixel.alpha() == 255) {
                EXPECT_EQ(pixel, QColor(200, 0, 0));
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    // If no opaque pixel is found, right stays at -1 and left at 64, so this stops the centring
    // checks from running on an empty drawing.
    ASSERT_GE(right, left);
    // The pause bars sit in the middle of a 32-pixel em square centred in 64.
    EXPECT_NEAR((left + right) / 2.0, 31.5, 1.5);
    EXPECT_NEAR((top + bottom) / 2.0, 31.5, 1.5);
    // More than 10 and under 32 pixels wide: real bars, but narrower than the whole 32-pixel em
    // square.
    EXPECT_GT(right - left, 10);
    EXPECT_LT(right - left, 32);
}

TEST_F(SymbolsTest, TheBoxFollowsTheSize) {
    const QSizeF small = Symbols::size("gearshape", 10);
    const QSizeF large = Symbols::size("gearshape", 20);
    // For this icon the box width follows the size one to one: 10 gives about 10 and 20 gives
    // about 20.
    EXPECT_NEAR(small.width(), 10, 0.5);
    EXPECT_NEAR(large.width(), 20, 0.5);
    // The weight passed to font is kept on the returned font.
    EXPECT_EQ(Symbols::font(13, QFont::DemiBold).weight(), QFont::DemiBold);
}
