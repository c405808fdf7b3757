/*
 * Checks the panel's text styles against Qt's font machinery: which installed family is chosen,
 * the pixel size and weight of each named style, and that fractional sizes survive setSize and are
 * measured and drawn at their own scale through ExactFont. It also checks that digits share one
 * advance width, so a changing number keeps its width. Each test first makes sure a widget
 * application exists, because QFontDatabase and font metrics need one.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include "panel/controls/TextStyles.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

// Fixture whose only job is the application setup before each test.
class TextStylesTest : public testing::Test {
  protected:
    void SetUp() override { test::ensureWidgetApplication(); }
};

} // namespace

TEST_F(TextStylesTest, NotoSansElseDejaVuSans) {
    // The expected family is the preferred one when it is installed, else the fallback.
    const QStringList installed = QFontDatabase::families();
    const QString expected = installed.contains(QStringLiteral("Noto Sans")) ? QStringLiteral("Noto Sans")
                                                                             : QStringLiteral("DejaVu Sans");
    // The assertion fails with a message when neither family is present, instead of comparing
    // against a family the machine can't supply.
    ASSERT_TRUE(installed.contains(expected)) << "neither Noto Sans nor DejaVu Sans is installed";
    EXPECT_EQ(TextStyles::family(), expected);
    // QFontInfo reports the family the font actually resolved to, so this catches body() silently
    // landing on some other face.
    EXPECT_EQ(QFontInfo(TextStyles::body()).family(), expected);
}

TEST_F(TextStylesTest, NamedStylesInLogicalPixels) {
    struct Row {
        const char* name;
        QFont font;
        int pixels;
        QFont::Weight weight;
    };
    // Sizes are logical pixels, not points, so they don't move with screen DPI; the last row
    // checks the generic system() factory with an explicit size and weight.
    const Row rows[] = {
        {"body", TextStyles::body(), 13, QFont::Normal},
        {"callout", TextStyles::callout(), 12, QFont::Normal},
        {"headline", TextStyles::headline(), 13, QFont::DemiBold},
        {"caption", TextStyles::caption(), 10, QFont::Normal},
        {"caption2", TextStyles::caption2(), 10, QFont::Medium},
        {"system 22 light", TextStyles::system(22, QFont::Light), 22, QFont::Light},
    };
    for (const Row& row : rows) {
        // Labels any failure inside the loop with the row's name.
        SCOPED_TRACE(row.name);
        // Checks both what the font database delivered (QFontInfo) and what was requested
        // (font.pixelSize), so both must match.
        EXPECT_EQ(QFontInfo(row.font).pixelSize(), row.pixels);
        EXPECT_EQ(row.font.weight(), row.weight);
        EXPECT_EQ(row.font.pixelSize(), row.pixels);
    }
}

namespace {

// The rightmost column of the image that holds ink.
int inkRight(const QImage& image) {
    // Scans columns from right to left and stops at the first column with any non-transparent
    // pixel; a blank image gives -1.
    for (int x = image.width() - 1; x >= 0; --x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0) {
                return x;
            }
        }
    }
    return -1;
}

} // namespace

TEST_F(TextStylesTest, FractionalSizesAreKeptAndDrawnExactly) {
    struct Row {
        double size;
        double kept;
    };
    // A size below half a pixel leaves the font as it was.
    for (const Row row : {Row{11.5, 11.5}, Row{9.5, 9.5}, Row{12, 12}, Row{10.25, 10.25}, Row{0.4, 13}}) {
        QFont font = TextStyles::body();
        TextStyles::setSize(font, row.size);
        EXPECT_NEAR(TextStyles::sizeOf(font), row.kept, 1e-6) << row.size;
    }

    const QString text = QStringLiteral("2 agents need you");
    // Wraps a DemiBold system font in ExactFont, which measures and draws at the fractional size
    // rather than a rounded one.
    const auto exact = [](double size) {
        return TextStyles::ExactFont(TextStyles::system(size, QFont::DemiBold));
    };
    // Whole sizes measure as Qt does; 11.5 as the face scaled, well apart from 11 and 12.
    const QFontMetricsF twelve(TextStyles::system(12, QFont::DemiBold));
    // At whole sizes ExactFont agrees exactly with QFontMetricsF, so layouts that mix the two line
    // up.
    EXPECT_DOUBLE_EQ(exact(12).advance(text), twelve.horizontalAdvance(text));
    EXPECT_DOUBLE_EQ(exact(12).height(), twelve.height());
    // 11.5 scales 12's advance linearly, to 11.5/12 ≈ 0.958 of it within a hundredth of a pixel;
    // the next two checks keep it more than a pixel from each rounded neighbour, so it isn't
    // snapped to 11 or 12.
    EXPECT_NEAR(exact(11.5).advance(text), twelve.horizontalAdvance(text) * 11.5 / 12, 0.01);
    EXPECT_GT(exact(11.5).advance(text), exact(11).advance(text) + 1);
    EXPECT_LT(exact(11.5).advance(text), exact(12).advance(text) - 1);
    EXPECT_LT(exact(11.5).height(), exact(12).height());

    // And drawn so: the ink ends where the measure says.
    for (const double size : {11.5, 12.0}) {
        // The baseline at y 20 leaves room above for the ascent on a 30-pixel-tall canvas.
        QImage image(200, 30, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        exact(size).draw(painter, QPointF(0, 20), text);
        painter.end();
        // The rightmost inked column must lie within 2 pixels of the measured advance; the slack
        // covers antialiasing and the last glyph's side bearing.
        EXPECT_NEAR(inkRight(image), exact(size).advance(text), 2) << size;
    }
}

TEST_F(TextStylesTest, DigitsHaveEqualAdvances) {
    // The fonts cover small, body, headline, fractional and large light styles, so equal digit
    // widths are checked across sizes and weights.
    for (const QFont& font :
         {TextStyles::caption(), TextStyles::body(), TextStyles::headline(),
          TextStyles::system(11.5, QFont::DemiBold), TextStyles::system(30, QFont::Light)}) {
        const QFontMetricsF metrics(font);
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        // Every digit from 1 to 9 must match the advance of 0 exactly.
        for (char digit = '1'; digit <= '9'; ++digit) {
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero)
                << digit << " at " << font.pixelSize();
        }
    }
}
