#pragma once

#include <initializer_list>
#include <vector>

#include <QWidget>

#include "core/PanelTheme.h"
#include "model/AppModel.h"

namespace orlavo {

namespace tiles {

// A view that rebuilds its content from the model when one of the fields it reads changes, and
// repaints only when the content differs.
class ModelTile : public QWidget {
  public:
    ModelTile(AppModel& model, std::initializer_list<AppModel::Field> fields, QWidget* parent);

  protected:
    // Builds the content again; true when it changed.
    virtual bool rebuild() = 0;
    // To be called by the subclass once it is constructed.
    void start();
    bool event(QEvent* event) override;
    Appearance appearance() const { return appearance_; }
    PanelTheme theme() const { return theme_; }

    AppModel& model_;

  private:
    std::vector<AppModel::Field> fields_;
    Appearance appearance_ = Appearance::light;
    PanelTheme theme_ = PanelTheme::midnight;
};

} // namespace tiles

} // namespace orlavo
