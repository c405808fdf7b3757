#pragma once

#include <string>

#include <QString>
#include <QWidget>

#include "panel/controls/CachedDrawing.h"
#include "panel/controls/Theme.h"

class QVBoxLayout;

namespace orlavo {

// The titled card of the usage and agents tiles: a header row (symbol in the tint, the title in
// capitals) over the caller's content, padded 14, on the theme's tile card of radius 16.
class Tile : public QWidget {
    Q_OBJECT

  public:
    Tile(const QString& title, std::string symbol, AdaptiveColor tint, QWidget* parent = nullptr);
    // Where the caller puts the content, below the header.
    QVBoxLayout* contentLayout() const { return content_; }
    // Lets the content reach this far into the left padding, for marks that draw past their
    // place (a pulsing ring); the content then keeps that much room at its own left.
    void setContentBleed(int left);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    std::string symbol_;
    AdaptiveColor tint_;
    QVBoxLayout* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    CachedDrawing card_;
};

} // namespace orlavo
