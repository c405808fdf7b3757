#pragma once

#include <QString>

class QWidget;

namespace orlavo {

namespace compact {

// What a line of the compact forms showed when it was last painted, cut or whole.
QString shownText(const QWidget* line);

} // namespace compact

} // namespace orlavo
