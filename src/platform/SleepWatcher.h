#pragma once

#include <functional>

#include <QDBusConnection>
#include <QObject>

namespace orlavo {

// Tells when the computer has woken from sleep.
class SleepWatcher {
  public:
    virtual ~SleepWatcher() = default;
    // Called on the main thread each time the system has woken.
    virtual void setOnWake(std::function<void()> onWake) = 0;
};

// logind's PrepareForSleep(false) on the system bus. Without a bus or logind it never calls.
class LogindSleepWatcher final : public QObject, public SleepWatcher {
    Q_OBJECT

  public:
    explicit LogindSleepWatcher(const QDBusConnection& bus = QDBusConnection::systemBus());
    void setOnWake(std::function<void()> onWake) override;

  private slots:
    void prepareForSleep(bool sleeping);

  private:
    std::function<void()> onWake_;
};

} // namespace orlavo
