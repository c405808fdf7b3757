/*
 * Watches one widget's mouse events and starts a file drag from it. A left press is remembered
 * only while there is a URL; a move past the platform drag distance with the button still held
 * starts the drag, carrying the URL and a picture of the widget. The filter is a child of the
 * widget, so it is deleted with it.
 */
#include "panel/shelf/DraggableIfPresent.h"

#include <utility>

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QWidget>

namespace orlavo {

DraggableIfPresent::DraggableIfPresent(QWidget* content, std::optional<QUrl> url)
    : QObject(content), content_(content), url_(std::move(url)) {
    content_->installEventFilter(this);
}

std::unique_ptr<QMimeData> DraggableIfPresent::payload() const {
    if (!url_) {
        return nullptr;
    }
    auto data = std::make_unique<QMimeData>();
    data->setUrls({*url_});
    return data;
}

bool DraggableIfPresent::eventFilter(QObject* watched, QEvent* event) {
    if (watched != content_) {
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Every press forgets the last one, so a right press or a press without a URL cannot start
        // a drag.
        pressed_.reset();
        if (mouse->button() == Qt::LeftButton && url_) {
            pressed_ = mouse->position().toPoint();
        }
        break;
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!pressed_ || !(mouse->buttons() & Qt::LeftButton) ||
            (mouse->position().toPoint() - *pressed_).manhattanLength() < QApplication::startDragDistance()) {
            break;
        }
        // Forgotten before the drag, so one press starts at most one drag.
        pressed_.reset();
        // The URL can have been cleared since the press; then there is no payload and no drag.
        if (auto data = payload()) {
            auto* drag = new QDrag(content_);
            drag->setMimeData(data.release());
            drag->setPixmap(content_->grab());
            // exec runs until the drop or cancel, offering copy or link with copy as the default;
            // the move is consumed so the widget does not see it.
            drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        pressed_.reset();
        break;
    default:
        break;
    }
    return false;
}

} // namespace orlavo
