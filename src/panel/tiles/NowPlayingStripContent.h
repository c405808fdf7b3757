#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "monitors/NowPlayingMonitor.h"

namespace orlavo {

struct TransportButtonContent {
    std::string symbol;
    // The tooltip and the spoken name.
    std::string label;
    // What the monitor is asked to send.
    std::string command;

    friend bool operator==(const TransportButtonContent&, const TransportButtonContent&) = default;
};

struct NowPlayingStripContent {
    static NowPlayingStripContent build(const NowPlaying& track, bool reduceMotion);
    // A transport click: sends the command to the player of the model's current track, or nothing
    // without a track or a monitor.
    static void send(NowPlayingMonitor* monitor, const std::optional<NowPlaying>& current,
                     std::string_view command);

    static constexpr double kHeight = 56;
    static constexpr double kSpacing = 12;
    static constexpr double kHorizontalPadding = 12;
    static constexpr double kVerticalPadding = 10;
    static constexpr double kRadius = 16;
    static constexpr double kArtworkSize = 32;
    static constexpr double kArtworkRadius = 8;
    static constexpr double kArtworkSymbolSize = 14;
    static constexpr double kButtonSize = 26;
    static constexpr double kButtonSpacing = 2;

    // On the accent square: "waveform" while playing, else "music.note".
    std::string artworkSymbol;
    // The symbol's layers light up in turn; only while playing with motion allowed.
    bool symbolEffect = false;
    std::string title;
    // "Artist · Player".
    std::string subtitle;
    std::string accessibleName;
    // Previous, play or pause, next.
    std::array<TransportButtonContent, 3> buttons;

    friend bool operator==(const NowPlayingStripContent&, const NowPlayingStripContent&) = default;
};

} // namespace orlavo
