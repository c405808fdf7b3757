#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <sys/types.h>
#include <unistd.h>

#include "platform/SingleInstance.h"

namespace orlavo {

// The running copy owns a well-known name on the session bus and takes later launches through one
// method, Launch(aay): the arguments as bytes, as the file system names files. Only callers of
// `user` are served.
class BusInstance final : public SingleInstance {
  public:
    static constexpr const char* kPath = "/org/orlavo/Orlavo";
    static constexpr const char* kInterface = "org.orlavo.Orlavo";
    static constexpr const char* kMethod = "Launch";

    // Who a caller runs as is the bus's answer: org.freedesktop.DBus, or `witness` in its place.
    BusInstance(const QDBusConnection& bus, const std::string& name,
                std::chrono::milliseconds timeout = kAnswerTimeout, uid_t user = ::geteuid(),
                const QString& witness = QStringLiteral("org.freedesktop.DBus"));
    ~BusInstance() override;
    BusInstance(const BusInstance&) = delete;
    BusInstance& operator=(const BusInstance&) = delete;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnRequest(OnRequest onRequest) override;

  private:
    class Endpoint;

    void receive(const QDBusMessage& call);
    void vouched(const QDBusMessage& call, const QDBusMessage& caller);
    void answer(const QDBusMessage& call);

    QDBusConnection bus_;
    QString name_;
    std::chrono::milliseconds timeout_;
    uid_t user_;
    QString witness_;
    std::unique_ptr<Endpoint> endpoint_;
    bool registered_ = false;
    bool serving_ = false;
    OnRequest onRequest_;
    // Calls that came before the handler.
    std::vector<QDBusMessage> waiting_;
};

} // namespace orlavo
