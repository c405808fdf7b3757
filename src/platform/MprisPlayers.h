/*
 * Declares the D-Bus backend for media players, whose every call blocks for at most the timeout
 * given at construction.
 */
#pragma once

#include <chrono>

#include <QDBusConnection>

#include "platform/MediaPlayers.h"

namespace orlavo {

class MprisPlayers final : public MediaPlayers {
  public:
    static constexpr std::chrono::milliseconds kTimeout{500};
    // Every MPRIS player owns a bus name starting with this; runningNames keeps only those.
    static constexpr const char* kNamePrefix = "org.mpris.MediaPlayer2.";

    explicit MprisPlayers(QDBusConnection bus, std::chrono::milliseconds timeout = kTimeout);

    std::optional<std::vector<std::string>> runningNames() override;
    std::optional<Status> status(const std::string& busName) override;
    void send(const std::string& busName, Command command) override;

  private:
    QDBusConnection bus_;
    int timeout_;
};

} // namespace orlavo
