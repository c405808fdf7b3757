/*
 * Rebuilds a tile's content from the model once in start and again on each model change,
 * repainting only when rebuild reports a change. The appearance and theme are read from the view
 * context at construction and again on its change event.
 */
#include "panel/tiles/ModelTile.h"

#include <QEvent>

#include "panel/controls/ViewContext.h"

namespace orlavo::tiles {

ModelTile::ModelTile(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    const ViewContext context = ViewContext::of(this);
    appearance_ = context.appearance;
    theme_ = context.theme;
}

void ModelTile::start() {
    rebuild();
    connect(&model_, &AppModel::changed, this, [this] {
        if (rebuild()) {
            update();
        }
    });
}

bool ModelTile::event(QEvent* event) {
    if (event->type() == ViewContext::changedEvent()) {
        const ViewContext context = ViewContext::of(this);
        appearance_ = context.appearance;
        theme_ = context.theme;
    }
    return QWidget::event(event);
}

} // namespace orlavo::tiles
