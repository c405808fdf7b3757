#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <map>
#include <mutex>

#include "support/EventLoop.h"
#include "support/TemporaryFolder.h"

namespace orlavo::test {

// One core application object for the whole test program.
inline void ensureCoreApplication() {
    if (QCoreApplication::instance() != nullptr) {
        return;
    }
    static int argc = 1;
    static char name[] = "device_monitor_tests";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

// The device tests' names for the shared event loop helpers.
template <typename Done> bool spinUntil(Done&& done) {
    return runEventsUntil(done);
}
inline void spinFor(int milliseconds) {
    runEventsFor(milliseconds);
}

// Returns once the bus has passed on every message `sender` sent so far and this thread has handled
// those that reached `receiver`: the bus answers a connection's call only after what came before it on
// that connection, and a connection reads its messages in order.
inline void deliverPending(const QDBusConnection& sender, const QDBusConnection& receiver) {
    const QDBusMessage ping = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    sender.call(ping, QDBus::Block, static_cast<int>(kPatience.count()));
    receiver.call(ping, QDBus::Block, static_cast<int>(kPatience.count()));
    processPendingEvents();
}

// A session bus of the test's own: a dbus-daemon listening in a temporary folder, stopped with
// this object. Nothing of the user's session is touched.
class PrivateSessionBus {
  public:
    PrivateSessionBus() {
        const std::string config =
            R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=)" +
            folder_.path().string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
        writeFile(folder_ / "bus.conf", config);
        const QString program = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (program.isEmpty()) {
            return;
        }
        daemon_.setProgram(program);
        daemon_.setArguments(
            {QStringLiteral("--config-file=") + QString::fromStdString((folder_ / "bus.conf").string()),
             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        daemon_.start();
        if (!daemon_.waitForStarted(static_cast<int>(kPatience.count()))) {
            return;
        }
        pollUntil([this] { return daemon_.canReadLine() || daemon_.state() == QProcess::NotRunning; },
                  [this] { daemon_.waitForReadyRead(100); });
        address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    }

    ~PrivateSessionBus() {
        for (const QString& name : names_) {
            QDBusConnection::disconnectFromBus(name);
        }
        if (daemon_.state() != QProcess::NotRunning) {
            daemon_.terminate();
            if (!daemon_.waitForFinished(3000)) {
                daemon_.kill();
                daemon_.waitForFinished(3000);
            }
        }
    }

    bool running() const { return !address_.isEmpty(); }
    // For programs the test starts: DBUS_SESSION_BUS_ADDRESS.
    const QString& address() const { return address_; }

    // A new connection of its own, as another program on the bus would have.
    QDBusConnection connect(const QString& name) {
        names_.push_back(name);
        return QDBusConnection::connectToBus(address_, name);
    }

  private:
    TemporaryFolder folder_;
    QProcess daemon_;
    QString address_;
    std::vector<QString> names_;
};

// A D-Bus object answering from a thread of its own, so a test's blocking calls on the main
// thread still get answers. Handlers are keyed by "interface.member"; one that gives no message
// (an invalid one) leaves the call unanswered.
class FakeBusObject : public QDBusVirtualObject {
  public:
    using Handler = std::function<QDBusMessage(const QDBusMessage&)>;

    FakeBusObject() { thread_.start(); }
    ~FakeBusObject() override {
        thread_.quit();
        thread_.wait();
    }

    // Registered from this thread, then answering from its own.
    bool serve(QDBusConnection& connection, const QString& path,
               QDBusConnection::VirtualObjectRegisterOption option = QDBusConnection::SingleNode) {
        const bool registered = connection.registerVirtualObject(path, this, option);
        moveToThread(&thread_);
        return registered;
    }

    void on(const QString& key, Handler handler) {
        std::lock_guard lock(mutex_);
        handlers_[key] = std::move(handler);
    }

    int calls(const QString& key) {
        std::lock_guard lock(mutex_);
        return calls_[key];
    }

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            const QString key = message.interface() + QLatin1Char('.') + message.member();
            ++calls_[key];
            const auto found = handlers_.find(key);
            if (found == handlers_.end()) {
                return false;
            }
            handler = found->second;
        }
        if (const QDBusMessage reply = handler(message); reply.type() != QDBusMessage::InvalidMessage) {
            connection.send(reply);
        }
        return true;
    }

  private:
    QThread thread_;
    std::mutex mutex_;
    std::map<QString, Handler> handlers_;
    std::map<QString, int> calls_;
};

} // namespace orlavo::test
