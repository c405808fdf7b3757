/*
 * Calls relaidOut, when it is set, only after Qt has handled each LayoutRequest, so listeners see
 * the finished layout.
 */
#include "panel/workspace/Header.h"

#include <QEvent>

namespace orlavo::workspace {

bool Header::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest && relaidOut) {
        relaidOut();
    }
    return handled;
}

} // namespace orlavo::workspace
