#include <gtest/gtest.h>

#include <future>

#include <QByteArrayList>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QTimer>

#include "platform/BusInstance.h"
#include "support/PrivateSessionBus.h"
#include "support/WidgetApplication.h"

namespace orlavo {
namespace {

using namespace std::chrono_literals;
using Outcome = SingleInstance::Claim::Outcome;

const std::string kName = SingleInstance::busName(":0");

bool ready(const std::future<SingleInstance::Claim>& claim) {
    return claim.wait_for(0s) == std::future_status::ready;
}

class BusInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test::ensureWidgetApplication();
        bus_ = std::make_unique<test::PrivateSessionBus>();
        if (!bus_->running()) {
            GTEST_SKIP() << "dbus-daemon is not installed";
        }
    }

    QDBusConnection connection(const char* name) { return bus_->connect(QString::fromLatin1(name)); }

    // A later launch on a connection of its own, claiming from a thread while this thread's event
    // loop serves, as another process would.
    std::future<SingleInstance::Claim> laterLaunch(const char* name, std::vector<std::string> arguments,
                                                   std::chrono::milliseconds timeout = 10s) {
        return std::async(std::launch::async, [bus = connection(name), arguments, timeout] {
            BusInstance later(bus, kName, timeout);
            return later.claim(arguments);
        });
    }

    SingleInstance::Claim served(std::future<SingleInstance::Claim> claim) {
        EXPECT_TRUE(test::runEventsUntil([&] { return ready(claim); }));
        return ready(claim) ? claim.get() : SingleInstance::Claim{};
    }

    std::unique_ptr<test::PrivateSessionBus> bus_;
};

TEST_F(BusInstanceTest, TheFirstOwnsTheName) {
    QDBusConnection first = connection("first");
    BusInstance running(first, kName);
    ASSERT_EQ(running.claim({"--expanded"}).outcome, Outcome::serving);
    EXPECT_TRUE(first.interface()->isServiceRegistered(QString::fromStdString(kName)));
    BusInstance otherDisplay(connection("other"), SingleInstance::busName(":1"));
    EXPECT_EQ(otherDisplay.claim({}).outcome, Outcome::serving);
}

// Here every caller is this test's user: a running copy that serves another user refuses them all.
TEST_F(BusInstanceTest, TakesOnlyItsOwnUsersLaunches) {
    BusInstance running(connection("first"), kName, SingleInstance::kAnswerTimeout, ::geteuid() + 1);
    ASSERT_EQ(running.claim({}).outcome, Outcome::serving);
    int calls = 0;
    running.setOnRequest([&](const std::vector<std::string>&) {
        ++calls;
        return true;
    });
    const SingleInstance::Claim claim = served(laterLaunch("second", {"--expanded"}));
    EXPECT_EQ(claim.outcome, Outcome::failed);
    EXPECT_EQ(calls, 0);
}

// GLib's tools send byte strings with their terminating NUL; any other NUL stays for the options
// to refuse.
TEST_F(BusInstanceTest, TakesGLibByteStrings) {
    BusInstance running(connection("first"), kName);
    ASSERT_EQ(running.claim({}).outcome, Outcome::serving);
    std::vector<std::string> received;
    running.setOnRequest([&](const std::vector<std::string>& arguments) {
        received = arguments;
        return true;
    });
    qDBusRegisterMetaType<QByteArrayList>();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QString::fromStdString(kName), QLatin1String(BusInstance::kPath),
        QLatin1String(BusInstance::kInterface), QLatin1String(BusInstance::kMethod));
    call << QVariant::fromValue(QByteArrayList{QByteArray("--expanded\0", 11), QByteArray("a\0b\0", 4)});
    QDBusPendingCall pending = connection("gdbus").asyncCall(call);
    ASSERT_TRUE(test::runEventsUntil([&] { return pending.isFinished(); }));
    EXPECT_FALSE(pending.isError()) << pending.error().message().toStdString();
    EXPECT_EQ(received, (std::vector<std::string>{"--expanded", std::string("a\0b", 3)}));
}

// The bus says which user a caller runs as; while that answer is slow to come, the running copy's
// main thread goes on at its pace, and a launch no one vouched for is refused in the end.
TEST_F(BusInstanceTest, WaitsForNoAnswerOnTheMainThread) {
    const QString witness = QStringLiteral("org.orlavo.test.Witness");
    const QString question = QStringLiteral("org.freedesktop.DBus.GetConnectionUnixUser");
    QDBusConnection silent = connection("silent");
    ASSERT_TRUE(silent.registerService(witness));
    test::FakeBusObject never;
    never.on(question, [](const QDBusMessage&) { return QDBusMessage(); });
    ASSERT_TRUE(never.serve(silent, QStringLiteral("/org/freedesktop/DBus")));

    BusInstance running(connection("first"), kName, 2s, ::geteuid(), witness);
    ASSERT_EQ(running.claim({}).outcome, Outcome::serving);
    int calls = 0;
    running.setOnRequest([&](const std::vector<std::string>&) { return ++calls > 0; });

    std::future<SingleInstance::Claim> claim = laterLaunch("second", {"--expanded"});
    // Ticks of a timer while the question is out, as the panel's timers tick.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (never.calls(question) > 0 && !ready(claim)) {
            ++ticks;
        }
    });
    timer.start(10);
    EXPECT_TRUE(test::runEventsUntil([&] { return ticks >= 5 || ready(claim); }));
    EXPECT_GE(ticks, 5) << "the main thread waited for the bus";
    timer.stop();
    const SingleInstance::Claim refused = served(std::move(claim));
    EXPECT_EQ(refused.outcome, Outcome::failed);
    EXPECT_NE(refused.reason.find("can't tell whose launch it is"), std::string::npos) << refused.reason;
    EXPECT_EQ(calls, 0);
}

TEST(BusInstance, WithoutABusNothingTells) {
    test::ensureWidgetApplication();
    BusInstance instance(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/orlavo-test-bus"),
                                      QStringLiteral("none")),
        kName);
    const SingleInstance::Claim claim = instance.claim({});
    EXPECT_EQ(claim.outcome, Outcome::alone);
    EXPECT_FALSE(claim.reason.empty());
}

} // namespace
} // namespace orlavo
