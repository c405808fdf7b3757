/*
 * Turns CompactInputs into the pill's content and splits a short row between the title and the
 * limit. build fills each optional piece only when its input holds: agents at one or more, a limit
 * only with a known used percent, the battery when shown and known, and focus while focusActive
 * holds. fit takes room from the title first, then from the limit's reset.
 */
#include "panel/compact/CompactPillContent.h"

#include <algorithm>

#include "core/Format.h"
#include "panel/tiles/QuotaStripContent.h"

namespace orlavo {

CompactPillContent CompactPillContent::build(const CompactInputs& inputs) {
    CompactPillContent pill;
    pill.title = inputs.title;
    if (inputs.attention >= 1) {
        pill.attentionDot = AttentionDotContent::build(inputs.reduceMotion);
        pill.agents = Agents{std::to_string(inputs.attention), CompactText::agentsNeedYou(inputs.attention)};
    }
    if (inputs.limitAlert && inputs.limitAlert->window.usedPercent) {
        const Quota& quota = *inputs.limitAlert;
        const std::string left = std::to_string(CompactText::percentLeft(*quota.window.usedPercent));
        Limit limit;
        limit.symbolColor = QuotaView::tint(quota);
        limit.percent = left + "%";
        limit.text = limit.percent + " · " + Format::countdown(quota.window.resetsAt, inputs.now);
        limit.accessibleName = QuotaView::toolName(quota) + " " +
                               CompactText::spokenWindowName(quota.window) + " limit " + left +
                               " percent left";
        pill.limit = limit;
    }
    pill.micDot = inputs.micIndicator && inputs.micLive;
    if (inputs.showBattery && inputs.battery) {
        pill.battery = BatteryGlyphContent::build(*inputs.battery, true, true);
    }
    FocusClock clock;
    clock.phase = inputs.focus;
    if (focusActive(clock)) {
        FocusIndicatorContent focus;
        // Running shows a blue dot; any other active phase shows amber.
        focus.dot = inputs.focus == FocusClock::Phase::running ? ColorRole::blue : ColorRole::amber;
        focus.countdown = inputs.countdown;
        focus.textSize = 12;
        pill.focus = focus;
    }
    return pill;
}

CompactPillContent::Fit CompactPillContent::fit(const Widths& widths, double width) {
    double over = std::max(0.0, widths.natural() - width);
    Fit fit{widths.title, widths.limit};
    // Example: natural 300 in 268 leaves 32 over. A title of 50 drops to 18 and the limit keeps
    // its width. A title of 20 drops to 0, and the remaining 12 comes from the limit, but never
    // more than limit − limitKept.
    const double fromTitle = std::min(over, fit.title);
    fit.title -= fromTitle;
    over -= fromTitle;
    fit.limit -= std::min(over, std::max(0.0, widths.limit - widths.limitKept));
    return fit;
}

} // namespace orlavo
