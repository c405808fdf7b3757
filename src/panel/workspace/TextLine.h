#pragma once

#include <QFont>
#include <QSize>
#include <QStaticText>
#include <QString>

#include "panel/controls/Theme.h"
#include "panel/workspace/Themed.h"

namespace orlavo::workspace {

// One line of text, shaped once and then only placed: the title, the subtitle and "Mic live".
class TextLine : public Themed {
  public:
    TextLine(const QString& text, QFont font, const AdaptiveColor& color, QWidget* parent);

    void setText(const QString& text);
    QString text() const { return text_.text(); }
    QSize sizeHint() const override { return hint_; }
    QSize minimumSizeHint() const override { return hint_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont font_;
    const AdaptiveColor& color_;
    QStaticText text_;
    QSize hint_;
};

} // namespace orlavo::workspace
