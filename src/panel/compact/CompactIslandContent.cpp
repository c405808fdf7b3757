/*
 * Turns the model into the island's content. CompactInputs::of copies a snapshot of the model
 * values the compact forms need, and CompactIslandContent::build derives the size, the gap, the
 * status, the mic dot, the focus countdown and the battery from that snapshot alone. The status
 * takes the first row that holds, in this order: a playing track, a meeting starting within 15
 * minutes, agents needing attention, a limit alert with a used percent, and finally the title.
 * CompactText holds the small numbers and strings those rows share.
 */
#include "panel/compact/CompactIslandContent.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "core/OutsideText.h"
#include "core/PanelGeometry.h"
#include "panel/controls/DisplayNumbers.h"
#include "panel/tiles/MeetingTileContent.h"
#include "panel/tiles/QuotaStripContent.h"

namespace orlavo {

CompactInputs CompactInputs::of(const AppModel& model, TimePoint systemNow, bool reduceMotion) {
    CompactInputs inputs;
    inputs.title = model.title();
    inputs.notchWidth = model.notchWidth();
    inputs.topBand = model.topBand();
    inputs.now = model.now();
    inputs.systemNow = systemNow;
    inputs.nowPlayingEnabled = model.nowPlayingEnabled();
    inputs.nowPlaying = model.nowPlaying();
    inputs.meetingsEnabled = model.meetingsEnabled();
    inputs.nextMeeting = model.nextMeeting();
    inputs.attention = model.attention();
    inputs.limitAlert = model.limitAlert();
    inputs.micIndicator = model.micIndicator();
    inputs.micLive = model.micLive();
    inputs.showBattery = model.showBattery();
    inputs.battery = model.battery();
    // Only the clock's phase is copied; the countdown text comes separately from the model.
    inputs.focus = model.clock().phase;
    inputs.countdown = model.countdown();
    inputs.reduceMotion = reduceMotion;
    return inputs;
}

// True for a running or paused clock; any other phase counts as inactive.
bool focusActive(const FocusClock& clock) {
    return clock.phase == FocusClock::Phase::running || clock.phase == FocusClock::Phase::paused;
}

namespace CompactText {

// A NaN used percent shows 100 left, and other values clamp to 0 through 100 before
// DisplayNumbers::whole. For example, 37.4 used gives 62.6 to whole, and 130 used gives 0.
std::int64_t percentLeft(double usedPercent) {
    const double left = 100 - usedPercent;
    return DisplayNumbers::whole(std::isnan(left) ? 100.0 : std::clamp(left, 0.0, 100.0));
}

// For example, 1 gives "Agent needs you" and 3 gives "3 agents need you".
std::string agentsNeedYou(int count) {
    return count == 1 ? "Agent needs you" : std::to_string(count) + " agents need you";
}

// "Week" and "5h" are spelled out for speech; any other label is returned unchanged.
std::string spokenWindowName(const QuotaWindow& window) {
    const std::string label = window.label();
    if (label == "Week") {
        return "weekly";
    }
    if (label == "5h") {
        return "5-hour";
    }
    return label;
}

// Negative once the start has passed, which the meeting row still accepts as "within 15 minutes".
std::int64_t minutesUntil(TimePoint start, TimePoint now) {
    // Calendar times are bounded, but the conversion stays defined whatever they hold.
    const double minutes = std::ceil(std::chrono::duration_cast<Seconds>(start - now).count() / 60);
    return static_cast<std::int64_t>(std::clamp(minutes, -1e15, 1e15));
}

} // namespace CompactText

namespace {

// A running clock shows a blue dot and "Focus running, …"; any other phase shows amber and
// "Paused, …", each followed by the countdown and "remaining".
FocusIndicatorContent islandFocus(const CompactInputs& inputs) {
    const bool running = inputs.focus == FocusClock::Phase::running;
    FocusIndicatorContent focus;
    focus.dot = running ? ColorRole::blue : ColorRole::amber;
    focus.countdown = inputs.countdown;
    focus.accessibleName = (running ? "Focus running, " : "Paused, ") + inputs.countdown + " remaining";
    return focus;
}

// Fills the status after the mark from the first row that holds.
void islandStatus(const CompactInputs& inputs, CompactIslandContent& island) {
    // A track counts only when now-playing is enabled and a track exists and is playing. Its title
    // is capped by OutsideText::isolated, and any overflow elides at the tail.
    if (inputs.nowPlayingEnabled && inputs.nowPlaying && inputs.nowPlaying->playing) {
        island.status = CompactIslandContent::Status::track;
        island.symbol = "waveform";
        island.symbolEffect = !inputs.reduceMotion;
        island.text = OutsideText::isolated(inputs.nowPlaying->title, OutsideText::kNameLength);
        island.textSize = 11.5;
        island.textWeight = QFont::Medium;
        island.elideTail = true;
        return;
    }
    if (inputs.meetingsEnabled && inputs.nextMeeting) {
        const std::int64_t minutes = CompactText::minutesUntil(inputs.nextMeeting->start, inputs.now);
        // Meetings more than 15 minutes away fall through to the rows below.
        if (minutes <= 15) {
            island.status = CompactIslandContent::Status::meeting;
            island.symbol = "video.fill";
            // Shows "Now" once the meeting is in progress by the system time; otherwise the
            // minutes are floored at 0, so a meeting 7 minutes away shows "in 7m".
            island.text = MeetingTileContent::inProgress(*inputs.nextMeeting, inputs.systemNow)
                              ? "Now"
                              : "in " + std::to_string(std::max<std::int64_t>(minutes, 0)) + "m";
            island.textSize = 11.5;
            island.monospacedDigits = true;
            return;
        }
    }
    if (inputs.attention >= 1) {
        island.status = CompactIslandContent::Status::agents;
        island.attentionDot = AttentionDotContent::build(inputs.reduceMotion);
        island.text = CompactText::agentsNeedYou(inputs.attention);
        island.textSize = 11.5;
        return;
    }
    // A limit alert without a used percent falls through to the title.
    if (inputs.limitAlert && inputs.limitAlert->window.usedPercent) {
        const Quota& quota = *inputs.limitAlert;
        const std::string left = std::to_string(CompactText::percentLeft(*quota.window.usedPercent));
        const std::string countdown = Format::countdown(quota.window.resetsAt, inputs.now);
        island.status = CompactIslandContent::Status::limit;
        island.badge = toolBadge(quota.claude);
        island.text = left + "%";
        island.percentColor = QuotaView::tint(quota);
        // The rest is the reset countdown behind a middle dot; the accessible name spells out the
        // tool, the window, the percent left and the countdown.
        island.rest = " · " + countdown;
        island.textSize = 11.5;
        island.monospacedDigits = true;
        island.statusAccessibleName = QuotaView::toolName(quota) + " " +
                                      CompactText::spokenWindowName(quota.window) + " limit " + left +
                                      " percent left, resets in " + countdown;
        return;
    }
    island.status = CompactIslandContent::Status::title;
    island.text = inputs.title;
}

} // namespace

CompactIslandContent CompactIslandContent::build(const CompactInputs& inputs) {
    CompactIslandContent island;
    island.accessibleName = inputs.title + " island";
    island.height = inputs.topBand;
    // The width comes from PanelGeometry for the notch width, the half width and 320.
    island.width = PanelGeometry::compactIslandWidth(inputs.notchWidth, kHalfWidth, 320);
    // Uses the notch width when known, else kMinimumGap.
    island.minimumGap = inputs.notchWidth.value_or(kMinimumGap);
    // The gap is whatever the width leaves after both halves, but never less than the minimum. For
    // example, width 400 with half width 150 gives 100, unless the minimum is larger.
    island.gap = std::max(island.minimumGap, island.width - 2 * kHalfWidth);
    islandStatus(inputs, island);

    // Shown only when the mic indicator is enabled and the mic is live.
    island.micDot = inputs.micIndicator && inputs.micLive;
    FocusClock clock;
    clock.phase = inputs.focus;
    const bool active = focusActive(clock);
    if (active) {
        island.focus = islandFocus(inputs);
    }
    if (inputs.showBattery && inputs.battery) {
        // The percent gives way to the focus countdown.
        island.battery = BatteryGlyphContent::build(*inputs.battery, true, !active);
    }
    return island;
}

} // namespace orlavo
