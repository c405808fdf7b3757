/*
 * Filters key presses and hands plain ones to the slide while the panel is expanded. A key is
 * consumed only if the slide reports that it scrolled.
 */
#include "panel/workspace/ScrollKeys.h"

#include <utility>

#include <QKeyEvent>

#include "panel/controls/KeyboardFocus.h"
#include "panel/workspace/Slide.h"

namespace orlavo::workspace {

ScrollKeys::ScrollKeys(Slide* slide, std::function<bool()> expanded, QObject* parent)
    : QObject(parent), slide_(slide), expanded_(std::move(expanded)) {}

bool ScrollKeys::eventFilter(QObject*, QEvent* event) {
    if (event->type() != QEvent::KeyPress) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // The checks run in order, so the slide is asked only for plain keys while expanded; returning
    // true stops the key before the focused widget sees it.
    return KeyboardFocus::isPlain(*key) && expanded_() && slide_->scrollKey(key->key());
}

} // namespace orlavo::workspace
