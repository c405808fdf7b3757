#pragma once

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <functional>
#include <map>
#include <mutex>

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

// Runs the event loop until `done` holds or ten seconds pass.
template <typename Predicate> bool spinUntil(Predicate done) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

// Runs the event loop for a while, for checks that something does not happen.
inline void spinFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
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
        if (!daemon_.waitForStarted(5000)) {
            return;
        }
        QElapsedTimer clock;
        clock.start();
        while (!daemon_.canReadLine() && clock.elapsed() < 5000) {
            daemon_.waitForReadyRead(100);
        }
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
// thread still get answers. Handlers are keyed by "interface.member".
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
        connection.send(handler(message));
        return true;
    }

  private:
    QThread thread_;
    std::mutex mutex_;
    std::map<QString, Handler> handlers_;
    std::map<QString, int> calls_;
};

} // namespace orlavo::test
