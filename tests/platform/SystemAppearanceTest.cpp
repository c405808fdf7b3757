/*
 * Tests how SystemAppearance chooses light or dark. A portal color-scheme of 1 or 2 wins, while
 * any other value, or no portal at all, falls back to the lightness of the application palette's
 * window color. Portal answers arrive asynchronously, so the tests spin the event loop until
 * current() settles. The fixture sets a light palette before and after each test, so no test
 * inherits another's dark one.
 */
#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include "platform/SystemAppearance.h"
#include "support/FakePortal.h"
#include "support/PrivateSessionBus.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

class SystemAppearanceTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureWidgetApplication();
        QGuiApplication::setPalette(lightPalette());
    }
    void TearDown() override { QGuiApplication::setPalette(lightPalette()); }

    static QPalette lightPalette() {
        QPalette palette;
        // fromWindowColor reads this grey as light, as the rules test checks with the same 236
        // values.
        palette.setColor(QPalette::Window, QColor(236, 236, 236));
        return palette;
    }
    static QPalette darkPalette() {
        QPalette palette;
        palette.setColor(QPalette::Window, QColor(40, 40, 40));
        return palette;
    }
};

} // namespace

TEST(SystemAppearanceRules, PortalValuesAndWindowLightness) {
    EXPECT_EQ(SystemAppearance::fromColorScheme(1), Appearance::dark);
    EXPECT_EQ(SystemAppearance::fromColorScheme(2), Appearance::light);
    // Zero, values past 2 and the largest quint32 all mean no preference.
    for (const quint32 none : {0U, 3U, 0xFFFFFFFFU}) {
        EXPECT_EQ(SystemAppearance::fromColorScheme(none), std::nullopt) << none;
    }
    EXPECT_EQ(SystemAppearance::fromWindowColor(QColor(30, 30, 30)), Appearance::dark);
    EXPECT_EQ(SystemAppearance::fromWindowColor(QColor(236, 236, 236)), Appearance::light);
}

TEST_F(SystemAppearanceTest, FollowsThePortalAndItsChanges) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    FakePortal portal(bus, true);
    portal.set(kGroup, kKey, 1U);
    SystemAppearance appearance(bus.connect(QStringLiteral("client")));
    int changes = 0;
    QObject::connect(&appearance, &SystemAppearance::changed, [&changes] { ++changes; });
    // Before the portal's answer is processed, the light palette decides.
    EXPECT_EQ(appearance.current(), Appearance::light);
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::dark; }));

    portal.announce(kGroup, kKey, 2U);
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::light; }));
    // No preference: the palette decides, and a palette change then counts.
    portal.announce(kGroup, kKey, 0U);
    // Makes sure the zero has been delivered, so the light result comes from the palette and not
    // from a signal still pending.
    deliverPending(portal.connection(), QDBusConnection(QStringLiteral("client")));
    EXPECT_EQ(appearance.current(), Appearance::light);
    QGuiApplication::setPalette(darkPalette());
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::dark; }));
    // Three changes: to dark, back to light, then to dark through the palette; the zero
    // announcement kept it light and added none.
    EXPECT_EQ(changes, 3);
}

TEST_F(SystemAppearanceTest, OlderPortalAnswersThroughRead) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    FakePortal portal(bus, false);
    portal.set(kGroup, kKey, 1U);
    SystemAppearance appearance(bus.connect(QStringLiteral("client")));
    // With the fake portal built with false, the value set before construction still reaches the
    // client.
    EXPECT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::dark; }));
}

TEST_F(SystemAppearanceTest, WithoutAPortalThePaletteDecides) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    QGuiApplication::setPalette(darkPalette());
    SystemAppearance appearance(bus.connect(QStringLiteral("client")));
    EXPECT_EQ(appearance.current(), Appearance::dark);
    // It is still dark after answerPortalQuestions runs on the client connection, so the missing
    // portal leaves the palette in charge, and later palette changes are followed.
    answerPortalQuestions(QDBusConnection(QStringLiteral("client")));
    EXPECT_EQ(appearance.current(), Appearance::dark);
    QGuiApplication::setPalette(lightPalette());
    EXPECT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::light; }));
}
