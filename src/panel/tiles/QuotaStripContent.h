#pragma once

#include <string>
#include <vector>

#include "core/Time.h"
#include "model/AppModel.h"
#include "panel/controls/ColorRole.h"
#include "panel/controls/ToolBadgeContent.h"

namespace orlavo {

// The view-side members of a limit window row.
namespace QuotaView {

// "c" or "x", "-", the window's minutes (0 without): "c-300", "x-10080", "c-0".
std::string id(const Quota& quota);
// From the share left: red at 5 or less, orange at 20 or less, else blue (also without a percent
// and at 100 or more left).
ColorRole leftTint(const Quota& quota);
// The model's warning colour of the window, as a role.
ColorRole tint(const Quota& quota);
// "Claude Code" or "ChatGPT Codex".
std::string toolName(const Quota& quota);

} // namespace QuotaView

struct QuotaRowContent {
    static constexpr double kHeight = 16;
    static constexpr double kSpacing = 8;
    static constexpr double kNameWidth = 52;
    static constexpr double kShareWidth = 62;
    static constexpr double kResetWidth = 104;
    static constexpr double kBarHeight = 5;
    static constexpr double kMinimumFill = 3;

    std::string id;
    ToolBadgeContent badge;
    // "Weekly", "5-hour", or the window's own label.
    std::string windowName;
    // The fill only with a percent; the share left limited to 0...100 as a fraction.
    bool showFill = false;
    double fillFraction = 0;
    ColorRole fillColor = ColorRole::blue;
    // "estimate" or "18% left".
    std::string share;
    ColorRole shareColor = ColorRole::secondary;
    // "resets ~2h 29m".
    std::string reset;

    friend bool operator==(const QuotaRowContent&, const QuotaRowContent&) = default;
};

struct QuotaStripContent {
    // "Claude Code weekly limit resets in 2d 7h, 54 percent left".
    static std::string spoken(const Quota& quota, TimePoint now);
    static QuotaRowContent row(const Quota& quota, TimePoint now);
    static QuotaStripContent build(const std::vector<Quota>& quotas, TimePoint now);
    // 24 per window plus 43.
    static double heightFor(std::size_t windows);

    static constexpr double kPadding = 14;
    static constexpr double kSpacing = 8;
    static constexpr double kRadius = 16;

    std::string symbol = "arrow.clockwise.circle";
    // Shown in capitals.
    std::string header = "Limits";
    std::vector<QuotaRowContent> rows;
    std::string tooltip;
    std::string accessibleName;
    // 24 per window plus 43.
    double height = 43;

    friend bool operator==(const QuotaStripContent&, const QuotaStripContent&) = default;
};

struct LimitAlertStripContent {
    // "ChatGPT Codex weekly limit: 18% left".
    static std::string message(const Quota& quota);
    static LimitAlertStripContent build(const Quota& quota, TimePoint now);

    static constexpr double kHeight = 36;
    static constexpr double kPadding = 14;
    static constexpr double kRadius = 14;
    static constexpr double kFillOpacity = 0.14;
    static constexpr double kBorderOpacity = 0.35;
    static constexpr double kBorderWidth = 0.5;
    // The message may shrink this far before it is truncated.
    static constexpr double kMinimumScale = 0.85;

    std::string symbol = "exclamationmark.triangle.fill";
    // The symbol, the fill and the border.
    ColorRole tint = ColorRole::orange;
    // message() of the quota.
    std::string headline;
    // "resets in 2h 29m", never truncated.
    std::string reset;
    std::string accessibleName;

    friend bool operator==(const LimitAlertStripContent&, const LimitAlertStripContent&) = default;
};

} // namespace orlavo
