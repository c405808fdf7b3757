/*
 * Turns the model's focus clock, chosen minutes, current time and countdown text into the focus
 * card's content. build chooses every text, button and size from the clock's phase alone, and
 * press returns an updated copy of a clock without changing the one passed in.
 */
#include "panel/cards/FocusCardContent.h"

#include <algorithm>
#include <cmath>

#include "model/AppModel.h"

namespace orlavo {

FocusCardInputs FocusCardInputs::of(const AppModel& model) {
    // Field order matches FocusCardInputs: clock, minutes, now, countdown.
    return FocusCardInputs{model.clock(), model.minutes(), model.now(), model.countdown()};
}

std::int64_t FocusCardContent::wholeMinutes(double minutes) {
    // A stored setting could hold anything; the conversion stays defined.
    if (!std::isfinite(minutes)) {
        return 0;
    }
    // trunc drops the fraction toward zero (12.7 gives 12, -3.9 gives -3). The clamp keeps the
    // cast to 64 bits defined, so 1e20 gives 1e15.
    return static_cast<std::int64_t>(std::clamp(std::trunc(minutes), -1e15, 1e15));
}

FocusClock FocusCardContent::press(Action action, const FocusClock& clock, double minutes, TimePoint now) {
    FocusClock next = clock;
    // Minutes become seconds here: 25 minutes runs 1500 seconds.
    next.press(action, minutes * 60, now);
    return next;
}

FocusCardContent FocusCardContent::build(const FocusCardInputs& inputs) {
    FocusCardContent card;
    card.phase = inputs.clock.phase;
    // Progress comes from the clock at the given time, not from the countdown text.
    card.progress = inputs.clock.progress(inputs.now);
    const std::string& countdown = inputs.countdown;
    switch (card.phase) {
    case FocusClock::Phase::idle: {
        // Idle shows the chosen length itself, for example 25.0 shows "25" and a spoken "25 minute
        // focus session".
        const std::string minutes = std::to_string(wholeMinutes(inputs.minutes));
        card.centre = minutes;
        card.centreSize = 30;
        card.caption = "min";
        card.title = "Ready to focus";
        card.subtitle = "Make room for one thing.";
        card.ringAccessibleName = minutes + " minute focus session";
        card.main = {Action::start, "Start", "play.fill"};
        break;
    }
    case FocusClock::Phase::running:
        card.centre = countdown;
        card.centreSize = 24;
        card.caption = "left";
        card.title = "Focusing";
        card.subtitle = "Return to what matters.";
        card.ringAccessibleName = "Focusing, " + countdown + " remaining";
        card.main = {Action::pause, "Pause", "pause.fill"};
        card.stop = true;
        break;
    case FocusClock::Phase::paused:
        card.centre = countdown;
        card.centreSize = 24;
        card.caption = "paused";
        card.title = "Paused";
        card.subtitle = "Pick up where you left off.";
        card.ringAccessibleName = "Paused, " + countdown + " remaining";
        card.main = {Action::resume, "Resume", "play.fill"};
        card.stop = true;
        break;
    // No centre text is set in this phase; the ring draws the check mark in its place.
    case FocusClock::Phase::completed:
        card.checkmark = true;
        card.centreSize = 24;
        card.caption = "done";
        card.title = "Session complete";
        card.subtitle = "Well done. Take a breath.";
        card.ringAccessibleName = "Session complete, " + countdown + " remaining";
        card.main = {Action::start, "Start again", "play.fill"};
        break;
    }
    return card;
}

} // namespace orlavo
