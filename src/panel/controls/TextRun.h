#pragma once

#include <QFont>
#include <QStaticText>
#include <QString>

class QColor;
class QPainter;
class QRectF;

namespace orlavo {

// One line of plain text, shaped once per text, font and width: elided at the end to the width it
// is given, after shrinking down to `minimumScale` of its size where allowed. The shrink is exact
// (11.85 points for 12 at 98.7 %): the text is drawn scaled rather than at a whole pixel size,
// which would round a small shrink away and cut the text after all.
class TextRun {
  public:
    TextRun() = default;
    TextRun(const QString& text, QFont font, double minimumScale = 1);
    void set(const QString& text, QFont font, double minimumScale = 1);
    const QString& text() const { return text_; }
    double naturalWidth() const { return natural_; }
    // Draws within the rectangle, vertically centred, aligned left, right or in the middle.
    void draw(QPainter& painter, const QRectF& rect, const QColor& color, Qt::Alignment alignment);
    // What was last drawn, after eliding.
    QString shown() const { return shaped_.text(); }
    // The size it was last drawn at, as a share of its font's: 1 unless it shrank to fit.
    double scale() const { return scale_; }

  private:
    void shape(double width);

    QString text_;
    QFont font_;
    double minimumScale_ = 1;
    double natural_ = 0;
    double width_ = -1;
    double scale_ = 1;
    QStaticText shaped_;
};

} // namespace orlavo
