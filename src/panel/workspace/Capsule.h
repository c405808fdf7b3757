#pragma once

#include <QPainterPath>

#include "panel/workspace/Themed.h"

namespace orlavo::workspace {

// The microphone capsule's body: the system orange, faint, on a continuous capsule.
class Capsule : public Themed {
  public:
    using Themed::Themed;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QPainterPath shape_;
};

} // namespace orlavo::workspace
