/*
 * Shared painting helpers for the controls. They convert logical sizes to device pixels, render a
 * drawing callback into a transparent image, and blur a shape's alpha into a coloured shadow; they
 * also give small path, stroke, scale and press-animation utilities. The blur renders the shape,
 * keeps only its alpha, runs three box passes along each axis, and then tints a solid image
 * through that alpha. Sizes and ratios become integer hundredths so they can serve as cache keys.
 */
#include "panel/controls/ControlPainting.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QAbstractButton>
#include <QPaintDevice>
#include <QPainter>
#include <QVariantAnimation>

#include "panel/controls/Motion.h"
#include "panel/controls/Surfaces.h"

namespace orlavo::controls {

namespace {

// A shadow's blur radius taken as twice the Gaussian's deviation.
double deviation(double blurRadius) {
    // So a blur radius of 6 means a deviation of 3.
    return blurRadius / 2;
}

// Three box passes along each axis: close to a Gaussian, and cheap on the small images here.
void blurAxis(QImage& alpha, int radius, bool horizontal) {
    // A horizontal pass treats each row as a line running along the width; a vertical pass swaps
    // the two.
    const int lines = horizontal ? alpha.height() : alpha.width();
    const int count = horizontal ? alpha.width() : alpha.height();
    const int window = 2 * radius + 1;
    std::vector<int> values(static_cast<std::size_t>(count));
    for (int line = 0; line < lines; ++line) {
        auto at = [&](int index) -> uchar& {
            // A vertical line is read down a column by taking the same index from each scan line.
            return horizontal ? alpha.scanLine(line)[index] : alpha.scanLine(index)[line];
        };
        for (int pass = 0; pass < 3; ++pass) {
            for (int index = 0; index < count; ++index) {
                // Copied first, so the running sum reads this pass's input while the output is
                // written back in place.
                values[static_cast<std::size_t>(index)] = at(index);
            }
            auto value = [&](int index) {
                // Pixels outside the image count as transparent, so coverage fades toward zero at
                // the edges.
                return index >= 0 && index < count ? values[static_cast<std::size_t>(index)] : 0;
            };
            int sum = 0;
            // The first window, centred on index 0, covers −radius to radius.
            for (int index = -radius; index <= radius; ++index) {
                sum += value(index);
            }
            for (int index = 0; index < count; ++index) {
                at(index) = static_cast<uchar>(sum / window);
                // Slides the window by one: the pixel entering on the right is added and the one
                // leaving on the left is dropped. With radius 1, values 0, 90, 0 become 30, 30,
                // 30.
                sum += value(index + radius + 1) - value(index - radius);
            }
        }
    }
}

} // namespace

QSize pixelsOf(QSizeF logicalSize, qreal ratio) {
    // Rounded up so a partial pixel is never lost: 10.2 points at ratio 2 gives 21 pixels.
    return {static_cast<int>(std::ceil(logicalSize.width() * ratio)),
            static_cast<int>(std::ceil(logicalSize.height() * ratio))};
}

QImage paintedImage(QSize pixels, qreal ratio, const std::function<void(QPainter&)>& draw) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Starts fully transparent, so only what draw paints shows.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling by the ratio lets draw work in logical units.
    painter.scale(ratio, ratio);
    draw(painter);
    // Ended explicitly so painting on the image is finished before it is returned.
    painter.end();
    return image;
}

double blurReach(double blurRadius) {
    // Three deviations, rounded up: a blur radius of 6 reaches 9.
    return std::ceil(3 * deviation(blurRadius));
}

QImage blurred(QSizeF logicalSize, qreal ratio, double blurRadius, const QColor& color,
               const std::function<void(QPainter&)>& draw) {
    const QSize pixels = pixelsOf(logicalSize, ratio);
    // Only coverage is kept, so the colour that draw uses has no effect.
    QImage alpha = paintedImage(pixels, ratio, draw).convertToFormat(QImage::Format_Alpha8);
    // The deviation in device pixels, at least one: blur 4 at ratio 2 gives a box radius of 4.
    const int radius = std::max(1, static_cast<int>(std::lround(deviation(blurRadius) * ratio)));
    blurAxis(alpha, radius, true);
    blurAxis(alpha, radius, false);
    QImage result(pixels, QImage::Format_ARGB32_Premultiplied);
    // DestinationIn keeps the solid colour only where the blurred alpha covers it, and scales the
    // colour's alpha by that coverage.
    result.fill(color);
    {
        QPainter painter(&result);
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.drawImage(0, 0, alpha);
    }
    // The ratio is set last, so the caller draws the result at its logical size.
    result.setDevicePixelRatio(ratio);
    return result;
}

qreal ratioOf(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    // A painter with no device counts as ratio 1.
    return device != nullptr ? device->devicePixelRatio() : 1.0;
}

int hundredths(double value) {
    // Example: 1.5 becomes 150, so values that round to the same hundredth share a key.
    return static_cast<int>(std::lround(value * 100));
}

QPainterPath capsule(const QRectF& rect) {
    // Half the height as every corner radius makes both ends fully round.
    const double radius = rect.height() / 2;
    return continuousRoundedRect(rect, {radius, radius, radius, radius});
}

void strokeInside(QPainter& painter, const QRectF& rect, double width, const QColor& color) {
    // Each edge moves in by half the width, so the centred pen's whole stroke stays inside rect.
    const QRectF inset = rect.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(capsule(inset));
}

QVariantAnimation* pressFeedback(QAbstractButton* button) {
    // Parented to the button, which owns it; its current value is the press amount the button
    // reads when it paints.
    auto* animation = new QVariantAnimation(button);
    animation->setDuration(Motion::kPressDuration);
    animation->setEasingCurve(Motion::easeOut());
    // Each new animated value only asks the button to repaint.
    QObject::connect(animation, &QVariantAnimation::valueChanged, button, [button] { button->update(); });
    auto toward = [animation](double target) {
        const double now = animation->currentValue().toDouble();
        animation->stop();
        animation->setStartValue(now);
        animation->setEndValue(target);
        animation->start();
    };
    QObject::connect(button, &QAbstractButton::pressed, animation, [toward] { toward(1); });
    QObject::connect(button, &QAbstractButton::released, animation, [toward] { toward(0); });
    return animation;
}

void scaleAboutCentre(QPainter& painter, const QRectF& rect, double scale) {
    const QPointF centre = rect.center();
    // Translating to the centre, scaling, then translating back keeps the rect's centre fixed
    // while everything grows or shrinks around it.
    painter.translate(centre);
    painter.scale(scale, scale);
    painter.translate(-centre);
}

} // namespace orlavo::controls
