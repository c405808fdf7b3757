#pragma once

#include <optional>
#include <string>

#include "core/BatteryState.h"
#include "panel/controls/ColorRole.h"

namespace orlavo {

// A drawn battery: outline, level bar, terminal nub, a bolt while charging, and the percentage.
struct BatteryGlyphContent {
    static BatteryGlyphContent build(const BatteryState& state, bool compact, bool showPercent);

    static constexpr double kWidth = 25;
    static constexpr double kHeight = 11;
    static constexpr double kBodyWidth = 22;
    static constexpr double kBodyRadius = 2.5;
    static constexpr double kBarInset = 2;
    static constexpr double kBarHeight = 7;
    static constexpr double kBarRadius = 1.2;
    static constexpr double kBarMaxWidth = 18;
    static constexpr double kBarMinWidth = 2;
    static constexpr double kNubX = 23;
    static constexpr double kNubWidth = 1.5;
    static constexpr double kNubHeight = 4;
    static constexpr double kBoltSize = 7;
    static constexpr const char* kBoltSymbol = "bolt.fill";
    static constexpr double kSpacing = 4;

    RoleColor outline{ColorRole::primary, 0.45};
    double barWidth = kBarMinWidth;
    RoleColor level{ColorRole::primary, 0.75};
    bool bolt = false;
    // "84%"; absent when the percentage is not shown.
    std::optional<std::string> percentText;
    double percentPointSize = 12;
    std::string accessibleName;

    friend bool operator==(const BatteryGlyphContent&, const BatteryGlyphContent&) = default;
};

// The orange dot that says the microphone is in use; its glow breathes whatever the
// reduce-motion setting.
struct MicDotContent {
    static constexpr double kSize = 7;
    static constexpr int kBreathMilliseconds = 1100;
    static constexpr const char* kAccessibleName = "Microphone in use";

    struct Glow {
        double opacity = 0;
        double radius = 0;
        friend bool operator==(const Glow&, const Glow&) = default;
    };

    // The glow at rest (pulse false) and fully out (pulse true).
    static constexpr Glow kRest{0.3, 2};
    static constexpr Glow kFull{0.9, 5};

    // Between rest (0) and full (1), eased in and out, for a breath's progress.
    static Glow glow(double progress);
    // Out and back in one cycle of the breath, 0...1 of it.
    static Glow breath(double phase);
    // The breath at a phase as its pulse compares frames: to a hundredth of its opacity and a
    // twentieth of a point of its radius.
    static long long look(double phase);
};

// The amber dot of a session waiting for the user, with a pulsing ring unless motion is reduced.
struct AttentionDotContent {
    static AttentionDotContent build(bool reduceMotion);

    static constexpr double kSize = 7;
    static constexpr double kRingWidth = 1.5;
    static constexpr double kRingScale = 1.9;
    // The pulse fades out and back in once in this time.
    static constexpr int kPulseMilliseconds = 2000;
    // How far the ring's stroke reaches from the dot's centre.
    static constexpr double kReach = kSize / 2 * kRingScale + kRingWidth * kRingScale / 2;

    // The pulse's opacity at a point of its cycle, 0...1: eased out to a third and back.
    static double fade(double phase);
    // The fade to a hundredth, as the pulse compares frames.
    static long long look(double phase);

    RoleColor dot{ColorRole::amber, 1};
    RoleColor ring{ColorRole::amber, 0.5};
    // The ring's own opacity over its colour's: 0.6, or 0 with reduce motion.
    double ringOpacity = 0.6;
    bool pulses = true;

    friend bool operator==(const AttentionDotContent&, const AttentionDotContent&) = default;
};

} // namespace orlavo

namespace orlavo {

// The variable-colour effect of a layered symbol (the waveform's bars): the layers light up one
// after another and the run repeats. Under reduce motion the symbol is drawn still, all lit.
struct SymbolEffectContent {
    static constexpr int kCycleMilliseconds = 1200;
    // A layer out of its turn.
    static constexpr double kDimOpacity = 0.35;

    // The opacity of one of `layers` layers at a point of the cycle, 0...1.
    static double layerOpacity(int layer, int layers, double phase);
    // Every layer's opacity to a twentieth, as the pulse compares frames.
    static long long look(int layers, double phase);
};

} // namespace orlavo
