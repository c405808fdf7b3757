/*
 * Builds the plain content the limit views draw: the per-window rows, the spoken text, the strip's
 * height and the alert strip for one window. Every number shown comes from limitedLeft, which is
 * the share left clamped to 0...100. The colour choice in leftTint reads the unclamped value.
 * Countdowns come from Format::countdown against the time passed in, so the same quotas built at a
 * later time give different content.
 */
#include "panel/tiles/QuotaStripContent.h"

#include <algorithm>
#include <cmath>

#include "core/Format.h"
#include "panel/controls/DisplayNumbers.h"
#include "panel/controls/Theme.h"

namespace orlavo {

namespace {

// The share left as shown: limited to 0...100, 0 without a percent.
double limitedLeft(const QuotaWindow& window) {
    if (!window.usedPercent) {
        return 0;
    }
    // For example, 130 used gives -30, shown as 0; a NaN percent also shows as 0.
    const double left = 100.0 - *window.usedPercent;
    return std::isnan(left) ? 0.0 : std::clamp(left, 0.0, 100.0);
}

} // namespace

namespace QuotaView {

std::string id(const Quota& quota) {
    return std::string(quota.claude ? "c" : "x") + "-" + std::to_string(quota.window.minutes.value_or(0));
}

ColorRole leftTint(const Quota& quota) {
    if (!quota.window.usedPercent) {
        return ColorRole::blue;
    }
    // Reads the unclamped share. 82 used leaves 18, which is orange; 96 leaves 4, which is red;
    // 110 leaves -10, also red. A NaN share fails every test and stays blue.
    const double left = 100.0 - *quota.window.usedPercent;
    if (left >= 100) {
        return ColorRole::blue;
    }
    if (left <= 5) {
        return ColorRole::red;
    }
    if (left <= 20) {
        return ColorRole::orange;
    }
    return ColorRole::blue;
}

ColorRole tint(const Quota& quota) {
    return quota.tint() == Tint::red ? ColorRole::red : ColorRole::orange;
}

std::string toolName(const Quota& quota) {
    return quota.claude ? "Claude Code" : "ChatGPT Codex";
}

} // namespace QuotaView

std::string QuotaStripContent::spoken(const Quota& quota, TimePoint now) {
    const QuotaWindow& window = quota.window;
    const std::string label = window.label();
    // The "Week" label reads as "weekly limit"; other labels are used as they are, such as "5h
    // limit".
    std::string text = QuotaView::toolName(quota) + " " +
                       (label == "Week" ? "weekly limit" : label + " limit") + " resets in " +
                       (window.estimated ? "about " : "") + Format::countdown(window.resetsAt, now);
    if (window.usedPercent) {
        text += ", " + DisplayNumbers::wholeText(limitedLeft(window)) + " percent left";
    }
    return text;
}

QuotaRowContent QuotaStripContent::row(const Quota& quota, TimePoint now) {
    const QuotaWindow& window = quota.window;
    const std::string label = window.label();
    QuotaRowContent row;
    row.id = QuotaView::id(quota);
    row.badge = toolBadge(quota.claude);
    row.windowName = label == "Week" ? "Weekly" : label == "5h" ? "5-hour" : label;
    row.fillColor = QuotaView::leftTint(quota);
    if (window.usedPercent) {
        const double left = limitedLeft(window);
        row.showFill = true;
        row.fillFraction = left / 100.0;
        row.share = DisplayNumbers::wholeText(left) + "% left";
        // At 20 or less left, the share text takes the warning fill colour; otherwise it is
        // blueDeep.
        row.shareColor = left <= 20 ? row.fillColor : ColorRole::blueDeep;
    } else {
        // Without a percent, the row shows "estimate" and no fill.
        row.share = "estimate";
        row.shareColor = ColorRole::secondary;
    }
    row.reset =
        std::string("resets ") + (window.estimated ? "~" : "") + Format::countdown(window.resetsAt, now);
    return row;
}

double QuotaStripContent::heightFor(std::size_t windows) {
    // The first row starts 37 down, and each row adds 24. The last row's trailing 8 gap is
    // replaced by the 14 bottom padding, so the constant is 37 − 8 + 14 = 43.
    return static_cast<double>(windows) * 24 + 43;
}

QuotaStripContent QuotaStripContent::build(const std::vector<Quota>& quotas, TimePoint now) {
    QuotaStripContent strip;
    strip.tooltip = "How much of each subscription limit is used and when it resets. Codex figures come from "
                    "the Codex CLI's own logs. Claude Code shows real figures once you connect its limits in "
                    "Settings → Monitors; until then its 5-hour window (~) is an estimate from your session "
                    "times.";
    strip.accessibleName = "Limits. ";
    // Rows keep the order of the model's quotas. The spoken parts are joined with ". " after the
    // "Limits. " prefix.
    for (std::size_t i = 0; i < quotas.size(); ++i) {
        strip.rows.push_back(row(quotas[i], now));
        strip.accessibleName += (i == 0 ? "" : ". ") + spoken(quotas[i], now);
    }
    strip.height = heightFor(quotas.size());
    return strip;
}

std::string LimitAlertStripContent::message(const Quota& quota) {
    const std::string label = quota.window.label();
    const std::string word = label == "Week" ? "weekly" : label == "5h" ? "5-hour" : label;
    return QuotaView::toolName(quota) + " " + word +
           " limit: " + DisplayNumbers::wholeText(limitedLeft(quota.window)) + "% left";
}

LimitAlertStripContent LimitAlertStripContent::build(const Quota& quota, TimePoint now) {
    LimitAlertStripContent alert;
    alert.tint = QuotaView::tint(quota);
    alert.headline = message(quota);
    // Computed once so the visible reset text and the spoken name carry the same countdown.
    const std::string countdown = Format::countdown(quota.window.resetsAt, now);
    alert.reset = "resets in " + countdown;
    alert.accessibleName = "Warning. " + alert.headline + ", resets in " + countdown + ".";
    return alert;
}

} // namespace orlavo
