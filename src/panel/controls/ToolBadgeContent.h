#pragma once

#include <string>

#include <QColor>

namespace orlavo {

// The small coloured square that marks a coding tool: a white symbol on the tool's colour.
// Decorative: the text beside it names the tool.
struct ToolBadgeContent {
    static constexpr double kSize = 16;
    static constexpr double kRadius = 4.5;

    std::string symbol;
    // Point size of the bold symbol.
    double glyphSize = 0;
    QColor square;

    friend bool operator==(const ToolBadgeContent&, const ToolBadgeContent&) = default;
};

// gemini wins over claude; with neither the badge is Codex's.
ToolBadgeContent toolBadge(bool claude, bool gemini = false);

} // namespace orlavo
