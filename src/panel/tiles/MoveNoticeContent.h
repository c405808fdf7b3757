#pragma once

#include <string>

#include "panel/controls/ColorRole.h"

namespace orlavo {

// Asks the user to install the application instead of running it from its mount.
struct MoveNoticeContent {
    static constexpr double kHeight = 36;
    static constexpr double kSpacing = 8;
    static constexpr double kPadding = 14;
    static constexpr double kRadius = 14;
    static constexpr double kFillOpacity = 0.14;
    static constexpr double kBorderOpacity = 0.35;
    static constexpr double kBorderWidth = 0.5;
    static constexpr double kMinimumScale = 0.8;

    std::string symbol = "arrow.down.app.fill";
    // The symbol, the fill and the border.
    ColorRole tint = ColorRole::blue;
    std::string text = "Install Orlavo or extract its AppImage, then open it from there.";

    friend bool operator==(const MoveNoticeContent&, const MoveNoticeContent&) = default;
};

} // namespace orlavo
