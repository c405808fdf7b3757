#include "panel/tiles/ModelTile.h"

#include <algorithm>

#include <QEvent>

#include "panel/controls/ViewContext.h"

namespace orlavo::tiles {

ModelTile::ModelTile(AppModel& model, std::initializer_list<AppModel::Field> fields, QWidget* parent)
    : QWidget(parent), model_(model), fields_(fields) {
    const ViewContext context = ViewContext::of(this);
    appearance_ = context.appearance;
    theme_ = context.theme;
}

void ModelTile::start() {
    rebuild();
    connect(&model_, &AppModel::changed, this, [this](AppModel::Field field) {
        if (std::find(fields_.begin(), fields_.end(), field) != fields_.end() && rebuild()) {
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
