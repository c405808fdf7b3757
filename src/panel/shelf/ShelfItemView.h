#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include "panel/shelf/DraggableIfPresent.h"
#include "panel/shelf/ShelfContent.h"

class QMenu;

namespace orlavo {

class ShelfItemHost;

// One file on the shelf: icon and name, dimmed when missing; opens on a double-click, or on Space
// or Return once Tab has reached it.
class ShelfItemView : public QWidget {
  public:
    ShelfItemView(ShelfItemHost& shelf, ShelfItemContent content, QIcon icon, QWidget* parent = nullptr);
    const ShelfItemContent& content() const { return content_; }
    // The same item found again, present or missing; kept in place with its hover and focus.
    void setContent(ShelfItemContent content, QIcon icon);
    DraggableIfPresent& draggable() { return *draggable_; }
    // The context menu's entries, in order; the caller owns it.
    QMenu* makeMenu(QWidget* parent);
    // Brings the context menu up at a point of the screen.
    void popUpMenu(QPoint at);
    static QSize itemSize();
    // Qt sizes fonts in whole pixels: the name (9.5) is set at twice its size and drawn at half scale.
    static QFont nameFont();
    static constexpr double kNameScale = 0.5;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    // Shows the content: tooltip, spoken name, drag and the painted name.
    void present();

    ShelfItemHost& shelf_;
    ShelfItemContent content_;
    QIcon icon_;
    // The icon drawn at the last painted scale.
    QPixmap pixmap_;
    QString shownName_;
    bool hovering_ = false;
    DraggableIfPresent* draggable_ = nullptr;
};

} // namespace orlavo
