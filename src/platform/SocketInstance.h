#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "platform/InstanceSocket.h"
#include "platform/SingleInstance.h"

class QSocketNotifier;

namespace orlavo {

// Where no session bus runs: the running copy listens on a socket in one of the user's private
// folders (InstanceSocket) and takes later launches from there on the main thread.
class SocketInstance final : public QObject, public SingleInstance {
  public:
    // `element` names the display (SingleInstance::displayElement).
    SocketInstance(InstanceSocket::Folders folders, std::string element,
                   std::chrono::milliseconds timeout = kAnswerTimeout);
    ~SocketInstance() override;

    // Hands the arguments to a copy listening at any place a copy may, else listens where this
    // launch does.
    Claim claim(const std::vector<std::string>& arguments) override;
    void setOnRequest(OnRequest onRequest) override;

    // Hands the arguments to a copy listening at any place a copy may, in their order, and never
    // listens itself: `alone` when none listens.
    Claim handOverToListening(const std::vector<std::string>& arguments);

  private:
    class Connection;

    // The running copy's answer on a connection to it; nothing when it went away meanwhile.
    std::optional<Claim> handOver(const InstanceSocket::Descriptor& connection,
                                  const std::vector<std::string>& arguments) const;
    void acceptWaiting();

    InstanceSocket::Folders folders_;
    std::string element_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<InstanceSocket::Listener> listener_;
    // Declared after the listener, so it goes before the socket closes.
    std::unique_ptr<QSocketNotifier> waiting_;
    OnRequest onRequest_;
};

} // namespace orlavo
