#pragma once

#include <QFont>
#include <QSize>
#include <QSizeF>
#include <QStaticText>
#include <QString>

// Private to the workspace: the painted lines of its header and footer.
namespace orlavo::workspace {

// A line of plain text shaped once for the font, to be placed as often as it is painted.
QStaticText shapedText(const QString& text, const QFont& font);
// The whole-pixel size that holds a painted size.
QSize ceilSize(QSizeF size);

} // namespace orlavo::workspace
