#pragma once

#include <QScrollArea>

namespace orlavo::shelf {

// The shelf's row: scrolls sideways only; a plain wheel turns into sideways movement.
class SideScroll : public QScrollArea {
  public:
    explicit SideScroll(QWidget* parent);

  protected:
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace orlavo::shelf
