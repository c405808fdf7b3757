#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QList>
#include <QUrl>

#include "core/PanelTheme.h"
#include "core/ShelfItem.h"
#include "panel/controls/ColorRole.h"

namespace orlavo {

class AppModel;

// One entry of an item's context menu.
struct ShelfMenuEntry {
    enum class Kind { open, preview, showInFolder, separator, remove };

    Kind kind = Kind::remove;
    // Empty for the separator.
    std::string label;

    friend bool operator==(const ShelfMenuEntry&, const ShelfMenuEntry&) = default;
};

// One file on the shelf: its icon and name, dimmed once the file is gone.
struct ShelfItemContent {
    // `file` is where the item's file is now, or nothing when it is missing.
    static ShelfItemContent build(const ShelfItem& item, const std::optional<std::filesystem::path>& file);

    static constexpr double kSpacing = 3;
    static constexpr double kIconSize = 28;
    static constexpr double kNameSize = 9.5;
    // The name is shortened in the middle within this width.
    static constexpr double kNameWidth = 60;
    static constexpr double kVerticalPadding = 3;
    static constexpr double kHorizontalPadding = 2;
    static constexpr double kRadius = 8;
    static constexpr double kHoverOpacity = 0.07;

    ShelfItem item;
    // Capped and isolated: a file name can hold bidi controls.
    std::string name;
    bool missing = false;
    // Opened on a double-click, previewed, shown in its folder and dragged out; nothing when missing.
    std::optional<std::filesystem::path> file;
    // The symbol standing in for a missing file; empty while the file's own icon shows.
    std::string iconSymbol;
    double iconOpacity = 1;
    ColorRole nameColor = ColorRole::secondary;
    // The file's path, or "report.pdf is no longer available"; plain text.
    std::string tooltip;
    // "report.pdf", or "report.pdf, missing".
    std::string accessibleName;
    std::vector<ShelfMenuEntry> menu;

    friend bool operator==(const ShelfItemContent&, const ShelfItemContent&) = default;
};

struct ShelfInputs {
    struct Entry {
        ShelfItem item;
        std::optional<std::filesystem::path> file;
    };

    std::vector<Entry> items;
    PanelTheme theme = PanelTheme::midnight;
    // A drag carrying URLs is over the card.
    bool targeted = false;

    // Where an item's file was last found; nothing when it is missing.
    using Where = std::function<std::optional<std::filesystem::path>(const ShelfItem&)>;

    // The model's items at the places `where` gives; reads nothing from the disk.
    static ShelfInputs of(const AppModel& model, const Where& where, PanelTheme theme, bool targeted);
};

// The last card of the workspace: dropped files kept within reach, by reference only.
struct ShelfContent {
    static ShelfContent build(const ShelfInputs& inputs);
    // The dropped URLs that are local files, in order; nothing when none is, and the drop is then
    // refused. A file URL naming another host is not local.
    static std::optional<std::vector<std::filesystem::path>> localFiles(const QList<QUrl>& urls);

    static constexpr double kHeight = 92;
    static constexpr double kPadding = 12;
    static constexpr double kSpacing = 8;
    static constexpr double kRadius = 16;
    static constexpr double kHeaderSpacing = 6;
    static constexpr double kRowHeight = 50;
    static constexpr double kItemSpacing = 10;
    static constexpr double kRowPadding = 2;
    static constexpr double kHintMinimumHeight = 44;
    static constexpr double kHintSpacing = 8;
    static constexpr double kDash = 5;
    static constexpr double kDashGap = 4;
    static constexpr double kTargetedFillOpacity = 0.18;
    // The highlight follows the drag with an ease-out curve this long.
    static constexpr int kHighlightMilliseconds = 150;

    std::string symbol = "tray.full";
    // Shown in capitals.
    std::string header = "Shelf";
    // Only while the shelf holds something.
    bool clear = false;
    std::string clearLabel = "Clear";
    std::string clearAccessibleName = "Clear shelf";
    std::vector<ShelfItemContent> items;
    // While the shelf is empty.
    std::string hintSymbol = "arrow.down.doc";
    std::string hint = "Drop files here to keep them within reach. References only; nothing is copied.";

    // Blue at 0.18 under a drag, else the theme's tile fill.
    bool targetedFill = false;
    RoleColor border{ColorRole::white, 0.07};
    double borderWidth = 0.5;
    // Dashed while the shelf is empty, whatever the drag.
    bool dashed = true;

    friend bool operator==(const ShelfContent&, const ShelfContent&) = default;
};

} // namespace orlavo
