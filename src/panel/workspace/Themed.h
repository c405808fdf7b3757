#pragma once

#include <QWidget>

#include "core/PanelTheme.h"

namespace orlavo::workspace {

// A widget whose appearance is the nearest ancestor's view context, kept up to date.
class Themed : public QWidget {
  public:
    explicit Themed(QWidget* parent);

  protected:
    bool event(QEvent* event) override;
    Appearance appearance_;
};

} // namespace orlavo::workspace
