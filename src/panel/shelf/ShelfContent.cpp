/*
 * Turns the model's shelf into view data without touching the disk. ShelfInputs::of pairs each
 * item with where the given lookup last found its file; ShelfContent::build maps each pair to an
 * item's name, icon, tooltip and menu, and sets the card's clear button, border and dashes.
 * localFiles filters dropped URLs down to absolute local paths and refuses a drop with none.
 */
#include "panel/shelf/ShelfContent.h"

#include <QFile>

#include "core/OutsideText.h"
#include "model/AppModel.h"

namespace orlavo {

ShelfItemContent ShelfItemContent::build(const ShelfItem& item,
                                         const std::optional<std::filesystem::path>& file) {
    ShelfItemContent content;
    content.item = item;
    // The name is capped and isolated first, and the tooltip and accessible name both reuse it.
    content.name = OutsideText::isolated(item.name, OutsideText::kFileNameLength);
    content.file = file;
    content.missing = !file;
    if (content.missing) {
        content.iconSymbol = "questionmark.folder";
        content.iconOpacity = 0.4;
        content.nameColor = ColorRole::tertiary;
        content.tooltip = content.name + " is no longer available";
        content.accessibleName = content.name + ", missing";
        // A missing file can only be removed; opening, previewing and showing it have nothing to
        // act on.
        content.menu = {{ShelfMenuEntry::Kind::remove, "Remove from Shelf"}};
        return content;
    }
    // The full path, capped at the path length and isolated, becomes the tooltip.
    content.tooltip = OutsideText::isolated(file->native(), OutsideText::kPathLength);
    content.accessibleName = content.name;
    content.menu = {
        {ShelfMenuEntry::Kind::open, "Open"},
        {ShelfMenuEntry::Kind::preview, "Preview"},
        {ShelfMenuEntry::Kind::showInFolder, "Show in Folder"},
        {ShelfMenuEntry::Kind::separator, ""},
        {ShelfMenuEntry::Kind::remove, "Remove from Shelf"},
    };
    return content;
}

ShelfInputs ShelfInputs::of(const AppModel& model, const Where& where, PanelTheme theme, bool targeted) {
    ShelfInputs inputs;
    inputs.theme = theme;
    inputs.targeted = targeted;
    inputs.items.reserve(model.shelf().size());
    for (const ShelfItem& item : model.shelf()) {
        // Items keep the model's order, and the lookup is called once for each.
        inputs.items.push_back({item, where(item)});
    }
    return inputs;
}

ShelfContent ShelfContent::build(const ShelfInputs& inputs) {
    ShelfContent shelf;
    // The Clear button shows only while at least one item, missing or not, is on the shelf.
    shelf.clear = !inputs.items.empty();
    shelf.items.reserve(inputs.items.size());
    for (const ShelfInputs::Entry& entry : inputs.items) {
        shelf.items.push_back(ShelfItemContent::build(entry.item, entry.file));
    }
    shelf.targetedFill = inputs.targeted;
    if (inputs.targeted) {
        // Under a drag the border is full-opacity blue at 1.5; otherwise it is a 0.5 hairline at
        // 0.07, primary on daylight and white on every other theme.
        shelf.border = {ColorRole::blue, 1};
        shelf.borderWidth = 1.5;
    } else {
        shelf.border = {inputs.theme == PanelTheme::daylight ? ColorRole::primary : ColorRole::white, 0.07};
        shelf.borderWidth = 0.5;
    }
    // Dashes follow emptiness alone, so an empty shelf under a drag is dashed and highlighted
    // together.
    shelf.dashed = inputs.items.empty();
    return shelf;
}

std::optional<std::vector<std::filesystem::path>> ShelfContent::localFiles(const QList<QUrl>& urls) {
    std::vector<std::filesystem::path> files;
    for (const QUrl& url : urls) {
        if (!url.isValid() || !url.isLocalFile()) {
            continue;
        }
        // file://server/share names a file on another machine, which no local path reaches.
        const QString host = url.host();
        // An empty host or "localhost" in any case counts as this machine; any other host is
        // skipped.
        if (!host.isEmpty() && host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) != 0) {
            continue;
        }
        // The path is fully decoded, so %20 becomes a space, then turned into the platform's
        // file-name encoding.
        const std::filesystem::path path(QFile::encodeName(url.path(QUrl::FullyDecoded)).toStdString());
        if (!path.is_absolute()) {
            continue;
        }
        files.push_back(path);
    }
    // No usable file at all gives nothing rather than an empty list, which refuses the drop.
    if (files.empty()) {
        return std::nullopt;
    }
    return files;
}

} // namespace orlavo
