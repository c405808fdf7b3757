#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "platform/InstanceSocket.h"
#include "platform/SingleInstance.h"

class QSocketNotifier;

namespace orlavo {

// Where no session bus runs: the running copy listens on a socket in the user's private runtime
// folder (InstanceSocket) and takes later launches from there on the main thread.
class SocketInstance final : public QObject, public SingleInstance {
  public:
    explicit SocketInstance(InstanceSocket::Located located,
                            std::chrono::milliseconds timeout = kAnswerTimeout);
    ~SocketInstance() override;

    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnRequest(OnRequest onRequest) override;

  private:
    class Connection;

    void acceptWaiting();

    InstanceSocket::Located located_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<InstanceSocket::Listener> listener_;
    // Declared after the listener, so it goes before the socket closes.
    std::unique_ptr<QSocketNotifier> waiting_;
    OnRequest onRequest_;
};

} // namespace orlavo
