#pragma once

#include <QIcon>

#include "core/ShelfItem.h"

namespace orlavo::ShelfIcon {

// The icon of the item's file as the desktop's icon theme draws its type; an empty icon for an
// item whose file is gone. Reads the file's folder: call it when the item view is built, not
// while painting.
QIcon of(const ShelfItem& item);

} // namespace orlavo::ShelfIcon
