#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/FocusClock.h"
#include "core/StoredSettings.h"
#include "core/Time.h"

namespace orlavo {

class AppModel;

struct FocusCardInputs {
    FocusClock clock;
    // The chosen session length.
    double minutes = StoredSettings::minutes.initial;
    // The model's clock.
    TimePoint now;
    // The remaining focus time, "10:00".
    std::string countdown;

    static FocusCardInputs of(const AppModel& model);
};

// The focus timer card: a ring with the time or a check mark, the phase's title and its buttons.
struct FocusCardContent {
    using Action = FocusClock::Action;

    struct Button {
        Action action = Action::start;
        std::string label;
        std::string symbol;

        friend bool operator==(const Button&, const Button&) = default;
    };

    // The chosen minutes with the fraction dropped (12.7 gives 12).
    static std::int64_t wholeMinutes(double minutes);
    // The clock after a button, pressed at `now` (the current time, which the model's clock then
    // takes). Start and "Start again" run `minutes` × 60 seconds; Stop leaves the idle clock.
    static FocusClock press(Action action, const FocusClock& clock, double minutes, TimePoint now);
    static FocusCardContent build(const FocusCardInputs& inputs);

    static constexpr double kSpacing = 20;
    static constexpr double kPadding = 18;
    static constexpr double kRadius = 18;
    static constexpr double kRingSize = 118;
    static constexpr double kRingLineWidth = 7;
    static constexpr double kCentreMaxWidth = 78;
    static constexpr double kCentreSpacing = 2;
    static constexpr double kCheckmarkSize = 26;
    static constexpr double kCaptionTracking = 0.6;
    static constexpr double kCaptionMinimumScale = 0.7;
    static constexpr double kTitleSize = 17;
    static constexpr double kTextSpacing = 6;
    static constexpr double kButtonSpacing = 8;
    static constexpr double kButtonTopPadding = 6;

    FocusClock::Phase phase = FocusClock::Phase::idle;
    // The ring's share, 0...1.
    double progress = 0;
    // The check mark in place of the centre text once the session is complete.
    bool checkmark = false;
    std::string checkmarkSymbol = "checkmark";
    // "25" or "09:59"; counts with a numeric transition.
    std::string centre;
    double centreSize = 30;
    // "min", "left", "paused" or "done"; shown in capitals.
    std::string caption;
    std::string title;
    std::string subtitle;
    // The ring's one spoken label.
    std::string ringAccessibleName;
    Button main;
    // Stop, in the soft style, while the run counts down or is paused.
    bool stop = false;
    std::string stopLabel = "Stop";

    friend bool operator==(const FocusCardContent&, const FocusCardContent&) = default;
};

} // namespace orlavo
