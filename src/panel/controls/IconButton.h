#pragma once

#include <string>

#include <QAbstractButton>

#include "panel/controls/CachedDrawing.h"

namespace orlavo {

// A round symbol button; its label is its tooltip and its spoken name. Reached by Tab, ringed
// while it has the keyboard, pressed by Space or Return.
class IconButton : public QAbstractButton {
    Q_OBJECT

  public:
    IconButton(std::string symbol, const QString& label, double size, QWidget* parent = nullptr);
    // Another symbol and label in the same place, such as play becoming pause.
    void setSymbol(std::string symbol, const QString& label);
    const std::string& symbol() const { return symbol_; }
    bool hovering() const { return hovering_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool hitButton(const QPoint& position) const override;

  private:
    std::string symbol_;
    double size_;
    bool hovering_ = false;
    CachedDrawing face_;
};

} // namespace orlavo
