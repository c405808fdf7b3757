#pragma once

#include <QWidget>

#include "core/PanelTheme.h"
#include "model/AppModel.h"

namespace orlavo {

namespace tiles {

// A view that builds its content from the model again whenever the model announces a change, and
// repaints only when the content differs: it keeps no list of the fields it reads, which would go
// stale the day its builder reads one more.
class ModelTile : public QWidget {
  public:
    ModelTile(AppModel& model, QWidget* parent);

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
    Appearance appearance_ = Appearance::light;
    PanelTheme theme_ = PanelTheme::midnight;
};

} // namespace tiles

} // namespace orlavo
