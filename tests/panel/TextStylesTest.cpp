/*
 * Checks the panel's named text styles against the fonts installed on the machine. The tests cover
 * which family is chosen, each style's pixel size and weight, how setSize rounds fractional sizes,
 * and whether every digit has the same advance so that changing numbers keep their width. Each
 * test needs a widget application for the font database and metrics.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>

#include "panel/TextStyles.h"
#include "support/WidgetApplication.h"

using namespace orlavo;

namespace {

class TextStylesTest : public testing::Test {
  protected:
    void SetUp() override { test::ensureWidgetApplication(); }
};

} // namespace

TEST_F(TextStylesTest, NotoSansElseDejaVuSans) {
    // The expected family is taken from what the machine has: the first choice if it is installed,
    // else the second. The test fails outright when neither is present, since then no expectation
    // holds.
    const QStringList installed = QFontDatabase::families();
    const QString expected = installed.contains(QStringLiteral("Noto Sans")) ? QStringLiteral("Noto Sans")
                                                                             : QStringLiteral("DejaVu Sans");
    ASSERT_TRUE(installed.contains(expected)) << "neither Noto Sans nor DejaVu Sans is installed";
    EXPECT_EQ(TextStyles::family(), expected);
    // QFontInfo reports the font actually matched, so this also checks that the requested family
    // resolves rather than being substituted.
    EXPECT_EQ(QFontInfo(TextStyles::body()).family(), expected);
}

TEST_F(TextStylesTest, NamedStylesInLogicalPixels) {
    struct Row {
        const char* name;
        QFont font;
        int pixels;
        QFont::Weight weight;
    };
    const Row rows[] = {
        {"body", TextStyles::body(), 13, QFont::Normal},
        {"callout", TextStyles::callout(), 12, QFont::Normal},
        {"headline", TextStyles::headline(), 13, QFont::DemiBold},
        {"caption", TextStyles::caption(), 10, QFont::Normal},
        {"caption2", TextStyles::caption2(), 10, QFont::Medium},
        {"system 22 light", TextStyles::system(22, QFont::Light), 22, QFont::Light},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the requested and the resolved pixel size are checked. A style set in points would
        // report a pixel size of -1 and resolve to a size that depends on the screen's DPI.
        EXPECT_EQ(QFontInfo(row.font).pixelSize(), row.pixels);
        EXPECT_EQ(row.font.weight(), row.weight);
        EXPECT_EQ(row.font.pixelSize(), row.pixels);
    }
}

TEST_F(TextStylesTest, FractionalSizesRoundToWholePixels) {
    struct Row {
        double size;
        int pixels;
    };
    // Sizes round to the nearest whole pixel: 11.5 and 11.96 give 12, and 9.2 gives 9. A size of
    // 0.4 would round to 0, so the font keeps the body size of 13 it started with.
    for (const Row row : {Row{11.5, 12}, Row{11.96, 12}, Row{9.2, 9}, Row{0.4, 13}}) {
        QFont font = TextStyles::body();
        TextStyles::setSize(font, row.size);
        EXPECT_EQ(QFontInfo(font).pixelSize(), row.pixels) << row.size;
    }
}

TEST_F(TextStylesTest, DigitsHaveEqualAdvances) {
    for (const QFont& font :
         {TextStyles::caption(), TextStyles::body(), TextStyles::headline(),
          TextStyles::system(11.5, QFont::DemiBold), TextStyles::system(30, QFont::Light)}) {
        const QFontMetricsF metrics(font);
        const double zero = metrics.horizontalAdvance(QLatin1Char('0'));
        for (char digit = '1'; digit <= '9'; ++digit) {
            // Exact equality: every digit must advance by the same amount as zero.
            EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QLatin1Char(digit)), zero)
                << digit << " at " << font.pixelSize();
        }
    }
}
