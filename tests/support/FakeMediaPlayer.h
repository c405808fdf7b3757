#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

#include <mutex>

#include "support/PrivateSessionBus.h"

namespace orlavo::test {

// A music player of the test's own on a private bus, answering as an MPRIS player does.
class FakeMediaPlayer {
  public:
    FakeMediaPlayer(PrivateSessionBus& bus, const QString& busName)
        : busName_(busName), connection_(bus.connect(QStringLiteral("player-") + busName)) {
        // GetAll ignores which interface is asked for and returns the whole map, or a bare string
        // after answerWithTheWrongType().
        object_.on(QStringLiteral("org.freedesktop.DBus.Properties.GetAll"),
                   [this](const QDBusMessage& call) {
                       std::lock_guard lock(mutex_);
                       if (!wellFormed_) {
                           return call.createReply(QStringLiteral("not a dictionary"));
                       }
                       return call.createReply(properties_);
                   });
        for (const QString& method :
             {QStringLiteral("PlayPause"), QStringLiteral("Next"), QStringLiteral("Previous"),
              QStringLiteral("Stop"), QStringLiteral("Play")}) {
            // Each call is logged in received_ in arrival order, repeats included. Only PlayPause
            // changes any state.
            object_.on(QStringLiteral("org.mpris.MediaPlayer2.Player.") + method,
                       [this, method](const QDBusMessage& call) {
                           std::lock_guard lock(mutex_);
                           received_ << method;
                           if (method == QLatin1String("PlayPause")) {
                               // Any status other than "Playing", including no status at all,
                               // turns into "Playing".
                               const bool playing =
                                   properties_.value("PlaybackStatus").toString() == QLatin1String("Playing");
                               properties_["PlaybackStatus"] =
                                   playing ? QStringLiteral("Paused") : QStringLiteral("Playing");
                           }
                           return call.createReply();
                       });
        }
        object_.serve(connection_, QStringLiteral("/org/mpris/MediaPlayer2"));
        // The name is claimed only after the object is served, so a client that finds the name can
        // already reach the object.
        connection_.registerService(busName);
    }

    void play(const QString& status, const QString& title, const QVariant& artist) {
        QVariantMap metadata{{"mpris:trackid", QVariant::fromValue(QDBusObjectPath("/org/mpris/track/1"))},
                             {"xesam:title", title},
                             {"mpris:length", qlonglong(215'000'000)}};
        // An invalid artist leaves xesam:artist out. Any valid value, such as a string or a list,
        // is passed on as given.
        if (artist.isValid()) {
            metadata["xesam:artist"] = artist;
        }
        setProperties({{"PlaybackStatus", status}, {"Metadata", metadata}, {"Volume", 1.0}});
    }

    // Replaces the whole map rather than merging into it, and makes answers well-formed again.
    void setProperties(QVariantMap properties) {
        std::lock_guard lock(mutex_);
        properties_ = std::move(properties);
        wellFormed_ = true;
    }

    // Answers property requests with a bare string.
    void answerWithTheWrongType() {
        std::lock_guard lock(mutex_);
        wellFormed_ = false;
    }

    QStringList received() {
        std::lock_guard lock(mutex_);
        return received_;
    }

    const QString& busName() const { return busName_; }

  private:
    QString busName_;
    QDBusConnection connection_;
    FakeBusObject object_;
    std::mutex mutex_;
    QVariantMap properties_;
    bool wellFormed_ = true;
    QStringList received_;
};

} // namespace orlavo::test
