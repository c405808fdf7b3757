#include <gtest/gtest.h>

#include <QIcon>
#include <QImage>

#include "app/SettingsWindow.h"
#include "panel/controls/LeafMark.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

// Task switchers and title bars show the window's icon: the leaf mark, drawn at each size rather than
// scaled from one.
TEST(SettingsWindow, ItsIconIsTheLeafMarkAtEachSize) {
    test::ensureWidgetApplication();
    const SettingsWindow window(QStringLiteral("Orlavo Settings"), nullptr);
    const QIcon icon = window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    for (const int pixels : {16, 32, 48, 256}) {
        SCOPED_TRACE(pixels);
        EXPECT_TRUE(icon.availableSizes().contains(QSize(pixels, pixels)));
        const QImage shown =
            icon.pixmap(QSize(pixels, pixels)).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        EXPECT_EQ(shown, leafMarkImage(pixels));
    }
}

} // namespace
} // namespace orlavo
