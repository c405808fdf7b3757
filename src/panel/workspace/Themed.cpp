/*
 * Takes the appearance from the parent's view context when built, and rereads it from its own
 * whenever the view-context change event arrives.
 */
#include "panel/workspace/Themed.h"

#include <QEvent>

#include "panel/controls/ViewContext.h"

namespace orlavo::workspace {

Themed::Themed(QWidget* parent) : QWidget(parent), appearance_(ViewContext::of(parent).appearance) {}

bool Themed::event(QEvent* event) {
    if (event->type() == ViewContext::changedEvent()) {
        appearance_ = ViewContext::of(this).appearance;
    }
    return QWidget::event(event);
}

} // namespace orlavo::workspace
