/*
 * Makes one running copy own a name on the session bus and passes each later launch's arguments to
 * it. `claim` puts the Endpoint object at kPath before asking for the name. If the name is already
 * owned, it removes the object and calls Launch on the owner instead. On the serving side,
 * Endpoint hands each Launch call to `receive`, which asks the bus asynchronously which user sent
 * it. `vouched` checks that answer and the call's signature, then queues the call until a handler
 * is set or passes it to `answer`, which replies.
 */
#include "platform/BusInstance.h"

#include <QByteArrayList>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusVirtualObject>

namespace orlavo {

namespace {

// The one argument shape that is answered: a single array of byte arrays.
const QString kSignature = QStringLiteral("aay");

// Errors meaning nobody owns the name any more, so `claim` tries to take it again.
bool gone(const QDBusMessage& reply) {
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
}

// The owner took longer than the timeout to answer; `claim` reports failure instead of retrying.
bool timedOut(const QDBusMessage& reply) {
    const QString error = reply.errorName();
    return error == QStringLiteral("org.freedesktop.DBus.Error.NoReply") ||
           error == QStringLiteral("org.freedesktop.DBus.Error.Timeout");
}

} // namespace

// The object at kPath; it lives on the main thread, where calls arrive.
class BusInstance::Endpoint final : public QDBusVirtualObject {
  public:
    explicit Endpoint(BusInstance& owner) : owner_(owner) {}

    QString introspect(const QString&) const override {
        return QStringLiteral("<interface name=\"%1\"><method name=\"%2\"><arg name=\"arguments\" "
                              "type=\"aay\" direction=\"in\"/></method></interface>")
            .arg(QLatin1String(kInterface), QLatin1String(kMethod));
    }

    // Returning false leaves other messages to the connection. Returning true takes the call, and
    // `vouched` or `answer` sends its reply later.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(kInterface) || message.member() != QLatin1String(kMethod)) {
            return false;
        }
        owner_.receive(message);
        return true;
    }

  private:
    BusInstance& owner_;
};

BusInstance::BusInstance(const QDBusConnection& bus, const std::string& name,
                         std::chrono::milliseconds timeout, uid_t user, const QString& witness)
    : bus_(bus), name_(QString::fromStdString(name)), timeout_(timeout), user_(user), witness_(witness),
      endpoint_(std::make_unique<Endpoint>(*this)) {
    // Needed so aay arguments can be sent in `claim` and read back with qdbus_cast in `answer`.
    qDBusRegisterMetaType<QByteArrayList>();
}

// Releases the name before the object, the reverse of the order `claim` set them up in.
BusInstance::~BusInstance() {
    if (serving_) {
        bus_.interface()->unregisterService(name_);
    }
    if (registered_) {
        bus_.unregisterObject(QLatin1String(kPath));
    }
}

SingleInstance::Claim BusInstance::claim(const std::vector<std::string>& arguments) {
    // Without a session bus there is no way to reach another copy, so this one runs on its own.
    if (!bus_.isConnected()) {
        return {Claim::Outcome::alone, "no session bus"};
    }
    QByteArrayList request;
    for (const std::string& argument : arguments) {
        request.append(QByteArray::fromStdString(argument));
    }
    // The copy that owns the name may go away before it answers; then the name is free again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // The object is there before the name, so no call finds the name without it.
        registered_ = bus_.registerVirtualObject(QLatin1String(kPath), endpoint_.get());
        if (!registered_) {
            return {Claim::Outcome::alone, "can't serve " + std::string(kPath) + " on the session bus"};
        }
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned =
            bus_.interface()->registerService(name_, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
        if (!owned.isValid()) {
            return {Claim::Outcome::alone, owned.error().message().toStdString()};
        }
        // Any other valid reply means the name is already owned; this copy becomes a client of the
        // owner.
        if (owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            serving_ = true;
            return {Claim::Outcome::serving, {}};
        }
        // This copy won't serve, so the object is removed again before the next attempt or the
        // return.
        bus_.unregisterObject(QLatin1String(kPath));
        registered_ = false;

        QDBusMessage call = QDBusMessage::createMethodCall(name_, QLatin1String(kPath),
                                                           QLatin1String(kInterface), QLatin1String(kMethod));
        call << QVariant::fromValue(request);
        // Blocks the main thread for at most `timeout_` while the owner answers.
        const QDBusMessage reply = bus_.call(call, QDBus::Block, static_cast<int>(timeout_.count()));
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return {Claim::Outcome::handedOver, {}};
        }
        if (timedOut(reply)) {
            return {Claim::Outcome::failed, unanswered(timeout_)};
        }
        // A vanished owner falls through to the next attempt; after three such attempts the loop
        // ends with a failure.
        if (!gone(reply)) {
            return {Claim::Outcome::failed,
                    "the running copy refused the request: " + reply.errorMessage().toStdString()};
        }
    }
    return {Claim::Outcome::failed, "the running copy kept going away"};
}

void BusInstance::setOnRequest(OnRequest onRequest) {
    onRequest_ = std::move(onRequest);
    if (!onRequest_) {
        return;
    }
    // Empties `waiting_` before answering, so the queued calls are answered in the order they
    // arrived.
    const std::vector<QDBusMessage> waiting = std::exchange(waiting_, {});
    for (const QDBusMessage& call : waiting) {
        answer(call);
    }
}

void BusInstance::receive(const QDBusMessage& call) {
    // Asked without waiting, and no longer than the launch waits: the main thread goes on meanwhile.
    QDBusMessage question = QDBusMessage::createMethodCall(witness_, QStringLiteral("/org/freedesktop/DBus"),
                                                           QStringLiteral("org.freedesktop.DBus"),
                                                           QStringLiteral("GetConnectionUnixUser"));
    question << call.service();
    // The watcher and the connection use `endpoint_` as their context, so they are deleted with it
    // and the lambda's `this` is never used after that.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(question, static_cast<int>(timeout_.count())),
                                                endpoint_.get());
    QObject::connect(pending, &QDBusPendingCallWatcher::finished, endpoint_.get(),
                     [this, call](QDBusPendingCallWatcher* answered) {
                         answered->deleteLater();
                         vouched(call, answered->reply());
                     });
}

void BusInstance::vouched(const QDBusMessage& call, const QDBusMessage& caller) {
    const QList<QVariant> user = caller.arguments();
    // Only a successful reply with exactly one uint argument counts as knowing the sender's user;
    // anything else is refused.
    if (caller.type() != QDBusMessage::ReplyMessage || user.size() != 1 ||
        user.constFirst().metaType() != QMetaType::fromType<uint>()) {
        bus_.send(
            call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("can't tell whose launch it is")));
        return;
    }
    if (user.constFirst().toUInt() != user_) {
        bus_.send(call.createErrorReply(QDBusError::AccessDenied, QStringLiteral("another user's launch")));
        return;
    }
    // The signature is checked only after the caller is vouched for, so other users' calls get
    // AccessDenied whatever they sent.
    if (call.signature() != kSignature) {
        bus_.send(call.createErrorReply(QDBusError::InvalidSignature, QStringLiteral("expected aay")));
        return;
    }
    if (!onRequest_) {
        waiting_.push_back(call);
        return;
    }
    answer(call);
}

void BusInstance::answer(const QDBusMessage& call) {
    // constFirst has an argument to read because `vouched` already required the aay signature.
    const QByteArrayList request = qdbus_cast<QByteArrayList>(call.arguments().constFirst());
    std::vector<std::string> arguments;
    for (QByteArray argument : request) {
        // GLib's byte strings carry their terminating NUL.
        if (argument.endsWith('\0')) {
            argument.chop(1);
        }
        arguments.push_back(argument.toStdString());
    }
    // Arguments outside the limits, or a launch the handler turns down, get InvalidArgs; only
    // accepted launches get an empty reply.
    if (!withinLimits(arguments) || !onRequest_(arguments)) {
        bus_.send(call.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("not a launch's options")));
        return;
    }
    bus_.send(call.createReply());
}

} // namespace orlavo
