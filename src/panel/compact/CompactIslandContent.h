#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <QFont>

#include "core/BatteryState.h"
#include "core/FocusClock.h"
#include "core/QuotaWindow.h"
#include "core/StoredSettings.h"
#include "core/Time.h"
#include "model/AppModel.h"
#include "monitors/Meeting.h"
#include "monitors/NowPlayingMonitor.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/StatusGlyphContent.h"
#include "panel/controls/ToolBadgeContent.h"

namespace orlavo {

// What the collapsed island and pill read. `now` is the model's clock; `systemNow` the current
// time, read only for whether the next meeting is in progress.
struct CompactInputs {
    std::string title = "Orlavo";
    std::optional<double> notchWidth;
    double topBand = 37;
    TimePoint now;
    TimePoint systemNow;
    bool nowPlayingEnabled = false;
    std::optional<NowPlaying> nowPlaying;
    bool meetingsEnabled = false;
    std::optional<Meeting> nextMeeting;
    int attention = 0;
    std::optional<Quota> limitAlert;
    bool micIndicator = StoredSettings::micIndicator.initial;
    bool micLive = false;
    bool showBattery = StoredSettings::showBattery.initial;
    std::optional<BatteryState> battery;
    FocusClock::Phase focus = FocusClock::Phase::idle;
    // The focus countdown, "24:59".
    std::string countdown;
    bool reduceMotion = false;

    static CompactInputs of(const AppModel& model, TimePoint systemNow, bool reduceMotion);
};

// Texts both compact forms share.
namespace CompactText {

// 100 − used, limited to 0...100 (not a number counts as 100 left), then whole.
std::int64_t percentLeft(double usedPercent);
// "Agent needs you", "3 agents need you".
std::string agentsNeedYou(int count);
// "weekly", "5-hour", or the window's own label.
std::string spokenWindowName(const QuotaWindow& window);
// Minutes to the meeting by the model's clock, rounded up; negative once it has begun.
std::int64_t minutesUntil(TimePoint start, TimePoint now);

} // namespace CompactText

// The dot and countdown of a running or paused focus run.
struct FocusIndicatorContent {
    static constexpr double kDotSize = 6;

    ColorRole dot = ColorRole::blue;
    std::string countdown;
    double textSize = 11.5;
    // Empty where the countdown is read as shown.
    std::string accessibleName;

    friend bool operator==(const FocusIndicatorContent&, const FocusIndicatorContent&) = default;
};

// A focus run is counting down or paused: the compact forms show its indicator, the workspace its card.
bool focusActive(const FocusClock& clock);

// The collapsed panel hanging from the top edge: the mark and one status line on the left, a gap,
// then indicators and the open button on the right.
struct CompactIslandContent {
    // Which status shows after the mark: the first that holds, in this order.
    enum class Status { track, meeting, agents, limit, title };

    static CompactIslandContent build(const CompactInputs& inputs);

    static constexpr double kHalfWidth = 132;
    static constexpr double kLeadingPadding = 12;
    static constexpr double kTrailingPadding = 8;
    static constexpr double kLeftSpacing = 7;
    static constexpr double kRightSpacing = 8;
    static constexpr double kMarkSize = 18;
    // The gap's least length when no notch width is known.
    static constexpr double kMinimumGap = 20;
    static constexpr double kButtonSize = 20;
    static constexpr const char* kButtonSymbol = "chevron.down";
    static constexpr const char* kButtonLabel = "Open workspace";

    // "Orlavo island".
    std::string accessibleName;
    double width = 320;
    double height = 37;
    // The gap between the halves: at least the notch's width, or kMinimumGap; as laid out, the
    // width the halves leave (56 without a notch).
    double minimumGap = kMinimumGap;
    double gap = 56;

    Status status = Status::title;
    // Before the text: "waveform", "video.fill", or none.
    std::string symbol;
    // The waveform's layers light up in turn, unless motion is reduced.
    bool symbolEffect = false;
    std::optional<AttentionDotContent> attentionDot;
    std::optional<ToolBadgeContent> badge;
    // The status text; for the limit, the percent run in `percentColor` then `rest` in the default
    // colour ("12%", " · 1h 40m").
    std::string text;
    ColorRole percentColor = ColorRole::primary;
    std::string rest;
    double textSize = 12;
    QFont::Weight textWeight = QFont::DemiBold;
    bool monospacedDigits = false;
    // Only the track title is cut at its tail; the others keep their natural size.
    bool elideTail = false;
    // Only the limit status has a label of its own; the others are read as shown.
    std::string statusAccessibleName;

    bool micDot = false;
    std::optional<FocusIndicatorContent> focus;
    std::optional<BatteryGlyphContent> battery;

    friend bool operator==(const CompactIslandContent&, const CompactIslandContent&) = default;
};

} // namespace orlavo
