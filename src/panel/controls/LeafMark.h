#pragma once

#include <vector>

#include <QBrush>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QWidget>

class QPainter;

namespace orlavo {

// One part of the brand mark: a shape filled, stroked, or both.
struct LeafMarkLayer {
    QPainterPath path;
    QBrush fill;
    QPen stroke;
};
// The brand mark's parts, bottom to top, in a square of `side` at the origin: what paintLeafMark
// paints and what the installed icon is written from.
std::vector<LeafMarkLayer> leafMarkLayers(double side);

// The brand mark in a square image of `pixels` a side, for icons.
QImage leafMarkImage(int pixels);
// The brand mark, drawn in a square of the rectangle's smaller side, centred.
void paintLeafMark(QPainter& painter, const QRectF& rect);

class LeafMark : public QWidget {
    Q_OBJECT

  public:
    explicit LeafMark(double size, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double size_;
};

} // namespace orlavo
