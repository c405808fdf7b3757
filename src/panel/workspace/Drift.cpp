/*
 * Moves every child widget to cover this widget's own rect shifted by offset_, and reapplies that
 * after each setOffset and each resize.
 */
#include "panel/workspace/Drift.h"

namespace orlavo::workspace {

void Drift::setOffset(QPointF offset) {
    offset_ = offset;
    place();
}

void Drift::resizeEvent(QResizeEvent*) {
    place();
}

void Drift::place() {
    // The offset is rounded to whole pixels by toPoint before it shifts the rect.
    const QRect area = rect().translated(offset_.toPoint());
    for (QObject* child : children()) {
        if (auto* widget = qobject_cast<QWidget*>(child)) {
            widget->setGeometry(area);
        }
    }
}

} // namespace orlavo::workspace
