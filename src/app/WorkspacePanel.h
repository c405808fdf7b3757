#pragma once

#include <functional>

#include <QMenu>
#include <QPainterPath>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace orlavo {

// The panel's window: frameless and translucent, on top of everything, out of every window list.
// As the island it bypasses the window manager (only that puts it above a top panel that asks to
// be on top); as the pill it is a managed window kept above the others, except over a full-screen
// window. It takes the keyboard only when told to.
class WorkspacePanel : public QWidget {
    Q_OBJECT

  public:
    explicit WorkspacePanel(QWidget* parent = nullptr);

    // The Escape key while the panel has the keyboard.
    std::function<void()> onCancel;
    // A press of the primary button anywhere in the panel, before the content sees it.
    std::function<void()> onPress;
    // Just before the window is mapped.
    std::function<void()> onShow;

    // The content fills the panel.
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }
    // Opened by a secondary click or the menu key where the widget under the pointer offers no menu
    // of its own. Secondary clicks reach the content only as that offer, never as clicks.
    void setContextMenu(QMenu* menu) { menu_ = menu; }

    // Island or pill. Changing whether the window manager leaves the window alone unmaps it for a
    // moment: the window manager only reads the bypass flag when a window is mapped.
    void setIsland(bool island);
    bool island() const { return island_; }
    // The pill shown over a full-screen window: only a window the window manager leaves alone stays
    // above one, as the island always does.
    void setAboveFullScreen(bool above);
    bool bypassesWindowManager() const { return island_ || aboveFullScreen_; }
    // Whether the window may take the keyboard; it never does on its own while it may not.
    void setAcceptsFocus(bool accepts);
    bool acceptsFocus() const { return acceptsFocus_; }
    // Clips the window to an outline where nothing blends translucent pixels; no function clips
    // nothing. The outline is read again whenever the window changes size: a hidden window gets its
    // resize only when it is shown again.
    void setShape(std::function<QPainterPath()> shape);

    // Writes the monotonic clock's time of the first painted frame, in nanoseconds, to the file.
    void stampFirstPaint(const QString& file) { firstPaintFile_ = file; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void setForm(bool island, bool aboveFullScreen);
    void applyFlags();
    void applyShape();
    void offerMenu(QPoint at, QPoint global, Qt::KeyboardModifiers modifiers);
    void writeFirstPaint();

    QWidget* content_ = nullptr;
    std::function<QPainterPath()> shape_;
    QPointer<QMenu> menu_;
    bool island_ = true;
    bool aboveFullScreen_ = false;
    bool acceptsFocus_ = false;
    QString firstPaintFile_;
};

} // namespace orlavo
