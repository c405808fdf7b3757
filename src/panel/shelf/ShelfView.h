#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "panel/shelf/PreviewWindow.h"
#include "panel/shelf/ShelfContent.h"

class QAbstractButton;
class QHBoxLayout;
class QScrollArea;
class QVariantAnimation;

namespace orlavo {

class AppModel;
class ShelfItemView;

// What the shelf asks of the desktop; tests give their own.
struct ShelfActions {
    std::function<void(const std::filesystem::path&)> open;
    std::function<void(const std::filesystem::path&)> showInFolder;

    // The desktop's default application, and its file manager.
    static ShelfActions desktop();
};

// The shelf's card: header with "Clear", the row of items or the hint, the drop target and the preview.
class ShelfView : public QWidget {
  public:
    explicit ShelfView(AppModel& model, QWidget* parent = nullptr);
    ~ShelfView() override;

    void setActions(ShelfActions actions) { actions_ = std::move(actions); }
    const ShelfActions& actions() const { return actions_; }
    AppModel& model() { return model_; }

    const ShelfContent& content() const { return content_; }
    bool targeted() const { return targeted_; }
    // The file shown in the preview window while it is open.
    const std::optional<std::filesystem::path>& preview() const { return preview_; }
    void setPreview(std::optional<std::filesystem::path> file);
    PreviewWindow* previewWindow() const { return previewWindow_; }
    std::vector<ShelfItemView*> itemViews() const;
    QAbstractButton* clearButton() const { return clear_; }
    QScrollArea* scrollArea() const { return scroll_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // False when the items were already as built.
    bool rebuild();
    void setTargeted(bool targeted);

    AppModel& model_;
    ShelfActions actions_;
    ShelfContent content_;
    bool built_ = false;
    bool targeted_ = false;
    // 0 idle, 1 targeted; follows `targeted_` with the ease-out.
    double highlight_ = 0;
    QVariantAnimation* highlighting_ = nullptr;
    std::optional<std::filesystem::path> preview_;
    QPointer<PreviewWindow> previewWindow_;
    QAbstractButton* clear_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;
};

} // namespace orlavo
