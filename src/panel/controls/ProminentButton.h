#pragma once

#include <string>

#include <QAbstractButton>
#include <QMargins>

#include "panel/controls/CachedDrawing.h"

class QVariantAnimation;

namespace orlavo {

// The primary action: white semibold label on the accent capsule with a blue shadow. Reached by
// Tab, ringed around the capsule while it has the keyboard, pressed by Space or Return.
class ProminentButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);
    // The symbol leads the text, as in "Join" with its camera.
    ProminentButton(const QString& text, std::string symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    void setSymbol(std::string symbol);
    const std::string& symbol() const { return symbol_; }
    // Room around the capsule for its shadow: the widget is that much larger than the capsule,
    // as much above as below, so the capsule sits in the middle of wherever the widget is placed.
    static QMargins shadowMargins();
    // Where the press feedback stands: 0 released, 1 pressed.
    double pressAmount() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::string symbol_;
    QVariantAnimation* press_ = nullptr;
    CachedDrawing capsule_;
};

} // namespace orlavo
