#pragma once

#include <QEvent>
#include <QLabel>

#include "panel/controls/ColorRole.h"
#include "panel/controls/ViewContext.h"

// Private to the cards: the plain-text label their texts use.
namespace orlavo::cards {

// A plain-text label in a font and a colour role that follows the view context.
class Text : public QLabel {
  public:
    Text(const QString& text, QFont font, ColorRole role, bool wrap, QWidget* parent)
        : QLabel(parent), role_(role) {
        setTextFormat(Qt::PlainText);
        setText(text);
        setFont(font);
        setWordWrap(wrap);
        setAttribute(Qt::WA_TranslucentBackground);
        recolor();
    }

  protected:
    bool event(QEvent* event) override {
        if (event->type() == ViewContext::changedEvent()) {
            recolor();
        }
        return QLabel::event(event);
    }

  private:
    void recolor() {
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, RoleColor{role_, 1}.resolve(ViewContext::of(this).appearance));
        setPalette(palette);
    }
    ColorRole role_;
};

} // namespace orlavo::cards
