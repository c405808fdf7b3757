#pragma once

#include <array>
#include <optional>
#include <vector>

#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include "core/PanelTheme.h"
#include "panel/workspace/WorkspaceLayout.h"

class QGraphicsOpacityEffect;
class QWindow;
class QTimer;
class QVariantAnimation;

namespace orlavo {

class AppModel;
class SystemAppearance;

namespace workspace {
class Drift;
class ScrollKeys;
class Slide;
class TextLine;
} // namespace workspace

// The panel's root view: the compact island, the pill or the expanded workspace on the themed
// surface; opens on a click or a hover and closes after the pointer left a hover-opened panel.
// It acts only through the model's operations and callbacks. While the panel has the keyboard the
// view itself holds it until Tab or Shift+Tab moves it through the expanded workspace's controls in
// reading order; a click gives it back to the view, and so does every opening.
class WorkspaceView : public QWidget {
    Q_OBJECT

  public:
    explicit WorkspaceView(AppModel& model, QWidget* parent = nullptr);
    ~WorkspaceView() override;

    // The pointer entered (true) or left (false) the panel. A leave while a menu is open over the
    // panel waits for the menu to close; a leave the panel caused by shrinking from under the
    // pointer doesn't count.
    void hover(bool entered);
    // The surface's outline in the view's coordinates, for windows that can't be translucent.
    QPainterPath surfaceShape() const;
    // Without a compositor the window changes size at once: the spring would only show black
    // corners, so the content only fades.
    void setSpringAllowed(bool allowed);

    // The desktop's light or dark preference, which the daylight theme follows while the
    // appearance setting is "system". The view follows the desktop's own until this is called.
    void setSystemAppearance(Appearance appearance);
    const WorkspaceLayout& layout() const { return layout_; }
    // A focus run is counting down or paused.
    bool active() const;

    // The place of a row's view: it has a layout of its own and takes no room while empty.
    QWidget* place(WorkspaceRow row) const { return rows_[static_cast<std::size_t>(row)]; }
    QWidget* compactIsland() const { return compactIsland_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // The view draws nothing for its own focus.
    void focusInEvent(QFocusEvent*) override {}
    void focusOutEvent(QFocusEvent*) override {}

  private:
    void build();
    void fill();
    void refresh();
    void apply(const WorkspaceLayout& before, const WorkspaceInputs& previous, bool first);
    void startExpanding();
    void startCollapsing();
    void setExpandProgress(double progress);
    void setFormFade(double opacity);
    void setCareOpacity(double opacity);
    void applyCareOpacity();
    void setOpacity(QGraphicsOpacityEffect* effect, double opacity);
    QRectF compactRect() const;
    QRectF surfaceRect() const;
    bool pointerInside() const;
    // Where a control of the expanded workspace lies for the reading order.
    QRectF readingPlace(const QWidget* widget) const;
    // Whether Tab stops at a widget of the expanded workspace.
    bool takesTab(const QWidget* widget) const;
    // The controls Tab moves through, in reading order: top to bottom, then leading to trailing.
    // `focused`, a widget of the expanded workspace holding the keyboard, is among them at its place
    // even once hidden, for the step away from it.
    std::vector<QWidget*> keyboardControls(const QWidget* focused = nullptr) const;
    void menuClosed();
    void paintSurface(QPainter& painter);

    AppModel& model_;
    SystemAppearance* systemAppearance_ = nullptr;
    std::optional<Appearance> system_;
    WorkspaceInputs inputs_;
    WorkspaceLayout layout_;
    bool springAllowed_ = true;

    QWidget* expanded_ = nullptr;
    QWidget* topBand_ = nullptr;
    QWidget* header_ = nullptr;
    workspace::TextLine* title_ = nullptr;
    QWidget* micCapsule_ = nullptr;
    QWidget* micDot_ = nullptr;
    QWidget* batteryGlyph_ = nullptr;
    workspace::Slide* slide_ = nullptr;
    QWidget* content_ = nullptr;
    // Scroll keys are taken at the window, before a focused child sees them.
    workspace::ScrollKeys* scrollKeys_ = nullptr;
    QPointer<QWindow> keyWindow_;
    std::array<QWidget*, kWorkspaceRowCount> rows_{};
    workspace::Drift* care_ = nullptr;
    QWidget* compactIsland_ = nullptr;
    // The pill's row, padded 11 and 7, spacing 10.
    QWidget* compactPill_ = nullptr;

    QTimer* collapseTimer_ = nullptr;
    // The pointer is over the panel, as the last hover said.
    bool hovered_ = false;
    // The panel shrank from under the pointer: the window system's leave that follows isn't the user's.
    bool shrunkAway_ = false;
    // The menu open over the panel while a leave waits for it to close.
    QPointer<QWidget> menu_;
    QGraphicsOpacityEffect* contentFade_ = nullptr;
    QGraphicsOpacityEffect* careFade_ = nullptr;
    QVariantAnimation* expanding_ = nullptr;
    QVariantAnimation* formFading_ = nullptr;
    QVariantAnimation* careDimming_ = nullptr;
    QVariantAnimation* careDrift_ = nullptr;
    double expandProgress_ = 1;
    double formFade_ = 1;
    double careOpacity_ = 1;
    // The collapsed panel's size, where the surface grows from when the panel opens.
    std::optional<QSizeF> compactSize_;

    // The still surface, drawn once per size, scale, theme and appearance.
    QPixmap surface_;
    struct SurfaceKey {
        QSize size;
        double scale = 0;
        PanelTheme theme = PanelTheme::midnight;
        Appearance appearance = Appearance::dark;
        double bottomRadius = 0;
        double topRadius = 0;
        friend bool operator==(const SurfaceKey&, const SurfaceKey&) = default;
    };
    SurfaceKey surfaceKey_;
};

} // namespace orlavo
