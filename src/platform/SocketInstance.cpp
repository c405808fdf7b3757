/*
 * Makes one copy serve the others over a local socket. claim first tries places where some copy
 * may already listen, then claims its own place, trying again when a running copy closes without
 * answering. Once serving, setOnRequest starts a notifier on the listener, and each accepted
 * connection becomes a Connection that reads one request, passes it to the handler and answers
 * with one byte. Connections are QObject children of this object, so none outlives it.
 */
#include "platform/SocketInstance.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>

#include <sys/socket.h>
#include <unistd.h>

namespace orlavo {

// One later launch's connection: read as it arrives, answered once, then gone. One that sends
// nothing whole within the time-out is dropped.
class SocketInstance::Connection final : public QObject {
  public:
    // The timer has this object as context, so it never fires after the connection is gone; if it
    // fires first, the request is dropped unanswered.
    Connection(InstanceSocket::Descriptor socket, SocketInstance& owner, std::chrono::milliseconds timeout)
        : QObject(&owner), socket_(std::move(socket)), owner_(owner),
          notifier_(std::make_unique<QSocketNotifier>(socket_.get(), QSocketNotifier::Read)) {
        connect(notifier_.get(), &QSocketNotifier::activated, this, &Connection::readable);
        QTimer::singleShot(timeout, this, &Connection::end);
    }

  private:
    void readable() {
        char buffer[64 * 1024];
        // Reads until the reader is no longer incomplete; EAGAIN waits for the next notification,
        // and a closed peer or any other error drops the connection.
        while (reader_.state() == InstanceSocket::RequestReader::State::incomplete) {
            const ssize_t count = ::recv(socket_.get(), buffer, sizeof buffer, MSG_DONTWAIT);
            if (count > 0) {
                reader_.feed(std::string_view(buffer, static_cast<std::size_t>(count)));
            } else if (count < 0 && errno == EINTR) {
                continue;
            } else if (count < 0 && errno == EAGAIN) {
                return;
            } else {
                end();
                return;
            }
        }
        // Read no more, whatever the handler does meanwhile.
        notifier_->setEnabled(false);
        // A request the reader did not finish as complete, or a missing handler, is refused
        // without calling anything.
        const bool accepted = reader_.state() == InstanceSocket::RequestReader::State::complete &&
                              owner_.onRequest_ && owner_.onRequest_(reader_.arguments());
        const char answer = accepted ? InstanceSocket::kAccepted : InstanceSocket::kRefused;
        // One byte into an empty buffer goes at once; a caller gone meanwhile misses nothing.
        [[maybe_unused]] const ssize_t sent = ::send(socket_.get(), &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        end();
    }

    // Deletion is deferred to the event loop, so the object is still alive while the caller's
    // frame returns.
    void end() {
        notifier_->setEnabled(false);
        deleteLater();
    }

    InstanceSocket::Descriptor socket_;
    SocketInstance& owner_;
    // Declared after the socket, so it goes before the socket closes.
    std::unique_ptr<QSocketNotifier> notifier_;
    InstanceSocket::RequestReader reader_;
};

SocketInstance::SocketInstance(InstanceSocket::Folders folders, std::string element,
                               std::chrono::milliseconds timeout)
    : folders_(std::move(folders)), element_(std::move(element)), timeout_(timeout) {}

SocketInstance::~SocketInstance() = default;

SingleInstance::Claim SocketInstance::claim(const std::vector<std::string>& arguments) {
    // A copy started with another environment (without a runtime folder, say) listens elsewhere.
    if (Claim found = handOverToListening(arguments); found.outcome != Claim::Outcome::alone) {
        return found;
    }
    const InstanceSocket::Located located = InstanceSocket::locate(folders_, ::geteuid(), element_);
    if (!located.place) {
        return {Claim::Outcome::alone, located.error};
    }
    // A copy that closes without answering has just ended; the next attempt takes its place.
    for (int attempt = 0; attempt < 3; ++attempt) {
        InstanceSocket::Claimed claimed = InstanceSocket::claim(*located.place, timeout_);
        if (claimed.listener) {
            listener_ = std::move(claimed.listener);
            return {Claim::Outcome::serving, {}};
        }
        // With neither a listener nor a running copy, a place held by something foreign fails, and
        // anything else leaves this copy alone.
        if (!claimed.runningCopy) {
            return {claimed.foreign ? Claim::Outcome::failed : Claim::Outcome::alone, claimed.error};
        }
        // Only a closed connection gives nullopt and leads to another attempt; three such closings
        // in a row give failed.
        if (std::optional<Claim> answered = handOver(claimed.runningCopy, arguments)) {
            return *answered;
        }
    }
    return {Claim::Outcome::failed, "the running copy kept going away"};
}

SingleInstance::Claim SocketInstance::handOverToListening(const std::vector<std::string>& arguments) {
    for (const InstanceSocket::Place& place : InstanceSocket::lookouts(folders_, ::geteuid(), element_)) {
        const InstanceSocket::Descriptor copy = InstanceSocket::connectToRunningCopy(place);
        if (!copy) {
            continue;
        }
        // A copy that closes here moves on to the next place, and alone at the end lets claim go
        // on to claim a place itself.
        if (std::optional<Claim> answered = handOver(copy, arguments)) {
            return *answered;
        }
    }
    return {Claim::Outcome::alone, "no copy listens"};
}

std::optional<SingleInstance::Claim>
SocketInstance::handOver(const InstanceSocket::Descriptor& connection,
                         const std::vector<std::string>& arguments) const {
    // Oversized arguments give failed rather than nullopt, so claim stops at once instead of
    // retrying a request that would be refused unread.
    if (!withinLimits(arguments)) {
        return Claim{Claim::Outcome::failed, "the options are too long to hand over"};
    }
    switch (InstanceSocket::handOver(connection, arguments, timeout_)) {
    case InstanceSocket::Answer::accepted:
        return Claim{Claim::Outcome::handedOver, {}};
    case InstanceSocket::Answer::refused:
        return Claim{Claim::Outcome::failed, "the running copy refused the request"};
    case InstanceSocket::Answer::none:
        return Claim{Claim::Outcome::failed, unanswered(timeout_)};
    case InstanceSocket::Answer::closed:
        break;
    }
    return std::nullopt;
}

void SocketInstance::setOnRequest(OnRequest onRequest) {
    onRequest_ = std::move(onRequest);
    // Launches wait in the socket's queue until there is someone to take them.
    if (listener_ && onRequest_ && !waiting_) {
        waiting_ = std::make_unique<QSocketNotifier>(listener_->descriptor(), QSocketNotifier::Read);
        connect(waiting_.get(), &QSocketNotifier::activated, this, &SocketInstance::acceptWaiting);
        // Takes launches already queued at once rather than waiting for the first notification.
        acceptWaiting();
    }
}

void SocketInstance::acceptWaiting() {
    // Accepts until the listener has nothing pending; each Connection is parented to this object,
    // which owns it until it deletes itself.
    while (InstanceSocket::Descriptor connection = listener_->accept()) {
        new Connection(std::move(connection), *this, timeout_);
    }
}

} // namespace orlavo
