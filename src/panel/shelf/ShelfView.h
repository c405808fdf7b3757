#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "panel/controls/TextButton.h"
#include "panel/shelf/PreviewWindow.h"
#include "panel/shelf/ShelfContent.h"
#include "panel/shelf/ShelfFiles.h"
#include "panel/shelf/ShelfItemHost.h"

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
class ShelfView : public ShelfItemHost {
  public:
    // `resolver` finds the items' files on a worker thread; tests give their own.
    explicit ShelfView(AppModel& model, QWidget* parent = nullptr,
                       ShelfFiles::Resolver resolver = ShelfFiles::bookmarks());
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
    QScrollArea* scrollArea() const override { return scroll_; }
    const ShelfFiles& files() const { return *files_; }

    void recheck(const ShelfItem& item, Then then = Then::nothing, QPoint at = {}) override;
    void choose(ShelfMenuEntry::Kind kind, const ShelfItem& item,
                const std::optional<std::filesystem::path>& file) override;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // False when the card already showed this.
    bool rebuild();
    void setTargeted(bool targeted);
    // Takes what a search found, then does what waited for it.
    void take(std::uint64_t search, const std::vector<ShelfFiles::Found>& found);
    // Where the item's file was last found; before its first search, where its bookmark saw it.
    std::optional<std::filesystem::path> fileOf(const ShelfItem& item) const;
    QIcon iconOf(const ShelfItem& item) const;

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
    TextButton* clear_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* row_ = nullptr;
    QHBoxLayout* rowLayout_ = nullptr;

    struct Known {
        std::optional<std::filesystem::path> file;
        ShelfIcon::Source source;
        QIcon icon;
    };
    struct Waiting {
        Uuid id;
        // The search that answers for the gesture.
        std::uint64_t search = 0;
        Then then = Then::nothing;
        QPoint at;
    };
    ShelfFiles* files_ = nullptr;
    // By item, what the last search found.
    std::map<Uuid, Known> known_;
    std::optional<Waiting> waiting_;
};

} // namespace orlavo
