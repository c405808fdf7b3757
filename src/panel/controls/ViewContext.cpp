/*
 * Stores the context as a dynamic property on a widget and finds it again by walking up the
 * parents.
 */
#include "panel/controls/ViewContext.h"

#include <QCoreApplication>
#include <QVariant>
#include <QWidget>

namespace orlavo {

namespace {

constexpr const char* kProperty = "orlavoViewContext";

} // namespace

ViewContext ViewContext::of(const QWidget* widget) {
    for (const QWidget* current = widget; current != nullptr; current = current->parentWidget()) {
        const QVariant value = current->property(kProperty);
        // Only a value of exactly this type counts; a property of the same name holding anything
        // else is passed over.
        if (value.metaType() == QMetaType::fromType<ViewContext>()) {
            return value.value<ViewContext>();
        }
    }
    return {};
}

void ViewContext::set(QWidget* widget, const ViewContext& context) {
    if (widget == nullptr) {
        return;
    }
    widget->setProperty(kProperty, QVariant::fromValue(context));
    // findChildren searches recursively, so every descendant is told; the widget itself is put
    // first so it hears before its children.
    QList<QWidget*> reached = widget->findChildren<QWidget*>();
    reached.prepend(widget);
    for (QWidget* view : reached) {
        QEvent changed(changedEvent());
        QCoreApplication::sendEvent(view, &changed);
        view->update();
    }
}

QEvent::Type ViewContext::changedEvent() {
    // Registered on first use and reused, so every caller compares against the same event type.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

} // namespace orlavo
