#pragma once

#include <QPointF>
#include <QWidget>

namespace orlavo::workspace {

// Holds the compact forms and moves them by the OLED-care drift.
class Drift : public QWidget {
  public:
    explicit Drift(QWidget* parent) : QWidget(parent) {}

    void setOffset(QPointF offset);
    QPointF offset() const { return offset_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void place();

    QPointF offset_;
};

} // namespace orlavo::workspace
