#pragma once

#include <map>
#include <mutex>
#include <utility>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QString>
#include <QVariant>

#include "support/PrivateSessionBus.h"

namespace orlavo::test {

// The desktop portal's settings on a private bus; `readOne` false answers only the older Read
// method, which wraps each value once more. A setting nobody set is not found.
class FakePortal {
  public:
    FakePortal(PrivateSessionBus& bus, bool readOne) : connection_(bus.connect(QStringLiteral("portal"))) {
        connection_.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
        object_.on(interface() + QStringLiteral(".ReadOne"), [this, readOne](const QDBusMessage& call) {
            if (!readOne) {
                return call.createErrorReply(QDBusError::UnknownMethod, QStringLiteral("no ReadOne"));
            }
            return answer(call, false);
        });
        object_.on(interface() + QStringLiteral(".Read"),
                   [this](const QDBusMessage& call) { return answer(call, true); });
        object_.serve(connection_, path());
    }

    // Answers later questions; tells nobody.
    void set(const QString& group, const QString& key, const QVariant& value) {
        std::lock_guard lock(mutex_);
        values_[{group, key}] = value;
    }

    // Sets the value and sends the portal's change signal.
    void announce(const QString& group, const QString& key, const QVariant& value) {
        set(group, key, value);
        QDBusMessage signal =
            QDBusMessage::createSignal(path(), interface(), QStringLiteral("SettingChanged"));
        signal << group << key << wrap(value);
        connection_.send(signal);
    }

    static QVariant wrap(const QVariant& inner) { return QVariant::fromValue(QDBusVariant(inner)); }

    // The portal's own connection, from which its signals go.
    const QDBusConnection& connection() const { return connection_; }

  private:
    static QString path() { return QStringLiteral("/org/freedesktop/portal/desktop"); }
    static QString interface() { return QStringLiteral("org.freedesktop.portal.Settings"); }

    QDBusMessage answer(const QDBusMessage& call, bool wrapped) {
        const QVariantList arguments = call.arguments();
        std::lock_guard lock(mutex_);
        const auto found = arguments.size() == 2
                               ? values_.find({arguments[0].toString(), arguments[1].toString()})
                               : values_.end();
        if (found == values_.end()) {
            return call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QString());
        }
        const QVariant value = wrap(found->second);
        return call.createReply(wrapped ? wrap(value) : value);
    }

    QDBusConnection connection_;
    FakeBusObject object_;
    std::mutex mutex_;
    std::map<std::pair<QString, QString>, QVariant> values_;
};

// Returns once a portal setting on `client` has had both its answers, ReadOne's and then Read's,
// found or not.
inline void answerPortalQuestions(const QDBusConnection& client) {
    deliverPending(client, client);
    deliverPending(client, client);
}

} // namespace orlavo::test
