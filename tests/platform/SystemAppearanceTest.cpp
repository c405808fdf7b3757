#include <gtest/gtest.h>

#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include "platform/SystemAppearance.h"
#include "support/PrivateSessionBus.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

QVariant variant(const QVariant& inner) {
    return QVariant::fromValue(QDBusVariant(inner));
}

// A portal on a private bus whose colour scheme the test sets; `readOne` false answers only the
// older Read method, which wraps the value once more.
class FakePortal {
  public:
    FakePortal(PrivateSessionBus& bus, bool readOne) : connection_(bus.connect(QStringLiteral("portal"))) {
        connection_.registerService(kService);
        object_.on(kInterface + QStringLiteral(".ReadOne"), [this, readOne](const QDBusMessage& call) {
            if (!readOne) {
                return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne"));
            }
            return call.createReply(variant(QVariant::fromValue(scheme.load())));
        });
        object_.on(kInterface + QStringLiteral(".Read"), [this](const QDBusMessage& call) {
            return call.createReply(variant(variant(QVariant::fromValue(scheme.load()))));
        });
        object_.serve(connection_, kPath);
    }

    void announce(quint32 value) {
        scheme = value;
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << variant(QVariant::fromValue(value));
        connection_.send(signal);
    }

    std::atomic<quint32> scheme{0};

  private:
    QDBusConnection connection_;
    FakeBusObject object_;
};

class SystemAppearanceTest : public testing::Test {
  protected:
    void SetUp() override {
        ensureWidgetApplication();
        QGuiApplication::setPalette(lightPalette());
    }
    void TearDown() override { QGuiApplication::setPalette(lightPalette()); }

    static QPalette lightPalette() {
        QPalette palette;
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
    portal.scheme = 1;
    SystemAppearance appearance(bus.connect(QStringLiteral("client")));
    int changes = 0;
    QObject::connect(&appearance, &SystemAppearance::changed, [&changes] { ++changes; });
    EXPECT_EQ(appearance.current(), Appearance::light);
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::dark; }));

    portal.announce(2);
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::light; }));
    // No preference: the palette decides, and a palette change then counts.
    portal.announce(0);
    runEventsFor(100);
    EXPECT_EQ(appearance.current(), Appearance::light);
    QGuiApplication::setPalette(darkPalette());
    ASSERT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::dark; }));
    EXPECT_EQ(changes, 3);
}

TEST_F(SystemAppearanceTest, OlderPortalAnswersThroughRead) {
    PrivateSessionBus bus;
    if (!bus.running()) {
        GTEST_SKIP() << "dbus-daemon is not installed";
    }
    FakePortal portal(bus, false);
    portal.scheme = 1;
    SystemAppearance appearance(bus.connect(QStringLiteral("client")));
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
    runEventsFor(100);
    EXPECT_EQ(appearance.current(), Appearance::dark);
    QGuiApplication::setPalette(lightPalette());
    EXPECT_TRUE(runEventsUntil([&] { return appearance.current() == Appearance::light; }));
}
