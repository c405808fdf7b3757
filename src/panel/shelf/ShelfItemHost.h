#pragma once

#include <filesystem>
#include <optional>

#include <QPoint>
#include <QWidget>

#include "panel/shelf/ShelfContent.h"

class QScrollArea;

namespace orlavo {

// The shelf's card as its items see it: an item asks it to look for the item's file again, and
// hands it the menu entry the user chose.
class ShelfItemHost : public QWidget {
  public:
    using QWidget::QWidget;

    // What waits for an item's file to be found again.
    enum class Then { nothing, menu, open };
    // The user came to an item (the pointer, the focus, a click): its file is looked for again, and
    // the menu comes up at `at` or the file opens once that is known, so a file deleted or
    // brought back while the panel is open shows as such. A later gesture replaces a waiting one.
    virtual void recheck(const ShelfItem& item, Then then = Then::nothing, QPoint at = {}) = 0;
    // Does what a menu entry says for the item, whose file was last found at `file`.
    virtual void choose(ShelfMenuEntry::Kind kind, const ShelfItem& item,
                        const std::optional<std::filesystem::path>& file) = 0;
    // The row that scrolls the items sideways.
    virtual QScrollArea* scrollArea() const = 0;
};

} // namespace orlavo
