/*
 * Drives the shelf widgets through synthetic Qt events: drops on the card, double-clicks, hover,
 * focus and context menus on the item views, the preview window and the desktop open action.
 * ShelfFixture builds a ShelfView over a model of fakes whose open and show-in-folder actions only
 * record paths. File lookups run off the GUI thread; HeldFolder supplies a resolver that blocks
 * until released, showing that the GUI thread keeps running, that repeated requests collapse into
 * one pending search, and that a view destroyed mid-search goes quietly. The FilePreview tests
 * check that reads refuse anything but regular files, cap long texts and don't decode huge images.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWheelEvent>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/AppModelFakes.h"
#include "panel/WidgetProbes.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/ViewContext.h"
#include "panel/shelf/DraggableIfPresent.h"
#include "panel/shelf/PreviewWindow.h"
#include "panel/shelf/ShelfItemView.h"
#include "panel/shelf/ShelfView.h"
#include "platform/FilePreview.h"
#include "support/TemporaryFolder.h"
#include "support/WidgetApplication.h"

using namespace orlavo;
using namespace orlavo::test;
namespace fs = std::filesystem;

namespace {

// Pixels of `image` inside `rect` that something was drawn on.
int drawnPixels(const QImage& image, const QRect& rect) {
    // Counts pixels with any nonzero alpha; colour doesn't matter.
    int drawn = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            drawn += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    return drawn;
}

// What a widget paints itself, on a transparent image at a scale.
QImage rendered(QWidget& widget, double scale) {
    // The image is in device pixels (size times scale) with the ratio set, so the widget paints in
    // logical coordinates; without DrawWindowBackground, unpainted areas stay transparent.
    QImage image(widget.size() * scale, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// A context menu that is up now.
QMenu* visibleMenu() {
    // Popped-up menus are top-level widgets; the first visible one is taken.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
            return menu;
        }
    }
    return nullptr;
}

// The context menu that came up, once one has; nothing if none does.
QMenu* poppedMenu() {
    // runEventsUntil gives up after its own timeout, in which case this returns null.
    runEventsUntil([] { return visibleMenu() != nullptr; });
    return visibleMenu();
}

// Answers the shelf's searches for files only once the test lets it, like a folder on a server that
// stopped answering. Asked on the GUI thread it gives up after a second, so code that asks there
// fails the test instead of hanging it.
class HeldFolder {
  public:
    ShelfFiles::Resolver resolver() {
        // The state is captured by shared_ptr, so resolver copies running on worker threads keep
        // it alive even if the HeldFolder goes first.
        return [state = state_](const ShelfItem&) -> std::optional<fs::path> {
            // calls counts every search ever made; inside counts those blocked right now.
            ++state->calls;
            ++state->inside;
            std::unique_lock lock(state->mutex);
            // On the GUI thread it waits at most one second; on any other thread it waits until
            // release.
            if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
                state->onGuiThread = true;
                state->wake.wait_for(lock, std::chrono::seconds(1), [&] { return state->released; });
            } else {
                state->wake.wait(lock, [&] { return state->released; });
            }
            --state->inside;
            // Every answer is "not found", so items end up missing once released.
            return std::nullopt;
        };
    }
    void release() {
        {
            // The flag is set under the mutex before notifying, so a waiter can't check it, miss
            // the change and then sleep forever.
            std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->wake.notify_all();
    }
    int calls() const { return state_->calls; }
    // Searches waiting in it now.
    int inside() const { return state_->inside; }
    bool askedOnGuiThread() const { return state_->onGuiThread; }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        bool released = false;
        std::atomic<int> calls = 0;
        std::atomic<int> inside = 0;
        std::atomic<bool> onGuiThread = false;
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// Lets the held searches go however the test ends: the worker must not outlive the program held.
struct ReleaseAtEnd {
    HeldFolder& held;
    // Releases first, then waits until no search is still inside the resolver.
    ~ReleaseAtEnd() {
        held.release();
        waitUntil([this] { return held.inside() == 0; });
    }
};

// A shelf over a model of fakes, whose desktop actions are only written down.
struct ShelfFixture : ::testing::Test {
    // Members are built in declaration order, folder, harness, model, then view, so the model
    // exists before the view is built over it.
    ShelfFixture() : model(harness.make()), view(model) {
        // The first action records opens and the second records show-in-folder requests.
        view.setActions({[this](const fs::path& file) { opened.push_back(file); },
                         [this](const fs::path& file) { shown.push_back(file); }});
        view.resize(420, 92);
    }

    QUrl url(const fs::path& file) const {
        // Built with fromLocalFile, the same form a drop carries, so comparisons match.
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    }

    // Sends a drag over the card and drops it there; whether the drop was accepted.
    bool drop(const QList<QUrl>& urls) {
        // The mime data outlives both events because sendEvent delivers them synchronously.
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &enter);
        // The checks inside the helper require the enter to be accepted and highlight the card,
        // and the drop to clear the highlight whatever its outcome.
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(view.targeted());
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&view, &dropped);
        EXPECT_FALSE(view.targeted());
        return dropped.isAccepted();
    }

    static std::vector<std::string> texts(const QMenu& menu) {
        std::vector<std::string> out;
        for (QAction* action : menu.actions()) {
            // Separators become "-" so whole menus compare as plain string lists.
            out.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        }
        return out;
    }

    static void trigger(QMenu& menu, const QString& text) {
        for (QAction* action : menu.actions()) {
            if (action->text() == text) {
                action->trigger();
                return;
            }
        }
        // Reports a missing entry without aborting the test.
        ADD_FAILURE() << "no entry " << text.toStdString();
    }

    // No search of the shelf's outlives the test: the program would end under it.
    ~ShelfFixture() override { QThreadPool::globalInstance()->waitForDone(); }

    // The files asked for are found, or found gone.
    bool settled() {
        // False means the search was still running when runEventsUntil gave up.
        return runEventsUntil([&] { return !view.files().searching(); });
    }

    ShelfItemView* onlyItem() {
        // Flushes deleteLater so replaced item views are gone before counting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto items = view.itemViews();
        EXPECT_EQ(items.size(), 1U);
        return items.empty() ? nullptr : items.front();
    }

    TemporaryFolder folder;
    ModelHarness harness;
    AppModel& model;
    ShelfView view;
    std::vector<fs::path> opened;
    std::vector<fs::path> shown;
};

TEST_F(ShelfFixture, DropKeepsLocalFilesAndRefusesADropWithNone) {
    writeFile(folder / "a.txt", "a");
    writeFile(folder / "b.pdf", "b");
    // An empty shelf has a dashed border and no clear button.
    EXPECT_TRUE(view.content().dashed);
    EXPECT_FALSE(view.clearButton()->isVisibleTo(&view));

    EXPECT_TRUE(
        drop({url(folder / "a.txt"), QUrl(QStringLiteral("https://example.com/")), url(folder / "b.pdf")}));
    ASSERT_EQ(model.shelf().size(), 2U);
    EXPECT_EQ(model.shelf()[0].name, "a.txt");
    EXPECT_EQ(model.shelf()[1].name, "b.pdf");
    // Old item views go through deleteLater, so they are flushed before counting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view.itemViews().size(), 2U);
    EXPECT_FALSE(view.content().dashed);
    EXPECT_TRUE(view.clearButton()->isVisibleTo(&view));

    // Only links, or a file on another machine: refused, nothing changes.
    const std::vector<ShelfItem> before = model.shelf();
    // Both URLs are refused, so the drop is rejected and the shelf stays as it was.
    EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/a.txt")),
                       QUrl(QStringLiteral("file://server/share/a.txt"))}));
    EXPECT_EQ(model.shelf(), before);

    // Already there: accepted, nothing added.
    EXPECT_TRUE(drop({url(folder / "a.txt")}));
    EXPECT_EQ(model.shelf(), before);

    // A drag without URLs is not taken and does not highlight the card.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_FALSE(enter.isAccepted());
    EXPECT_FALSE(view.targeted());

    // Clear empties it in one step, and the border turns dashed again.
    view.clearButton()->click();
    EXPECT_TRUE(model.shelf().empty());
    EXPECT_TRUE(view.content().dashed);
    EXPECT_FALSE(view.clearButton()->isVisibleTo(&view));
}

TEST_F(ShelfFixture, LeavingTheCardEndsTheHighlight) {
    QMimeData data;
    data.setUrls({url(folder / "a.txt")});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &enter);
    EXPECT_TRUE(view.targeted());
    // Entering a drag sets the targeted fill and a 1.5 border; leaving restores the 0.5 border, as
    // in the ShelfContent cases.
    EXPECT_TRUE(view.content().targetedFill);
    EXPECT_EQ(view.content().borderWidth, 1.5);
    QDragLeaveEvent leave;
    QCoreApplication::sendEvent(&view, &leave);
    EXPECT_FALSE(view.targeted());
    EXPECT_FALSE(view.content().targetedFill);
    EXPECT_EQ(view.content().borderWidth, 0.5);
}

TEST_F(ShelfFixture, PresentItemOpensPreviewsShowsDragsAndIsRemoved) {
    // The content is markup, so the preview must show it literally rather than render it.
    writeFile(folder / "notes.txt", "<b>not bold</b>");
    model.addToShelf({folder / "notes.txt"});
    ShelfItemView* item = onlyItem();
    ASSERT_NE(item, nullptr);

    // Only a present file has a drag payload, carrying its local URL.
    const auto payload = item->draggable().payload();
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(payload->urls(), QList<QUrl>{url(folder / "notes.txt")});

    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &twice);
    // The double-click's open arrives through the event loop, so the test waits for it.
    EXPECT_TRUE(runEventsUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<fs::path>{folder / "notes.txt"});

    std::unique_ptr<QMenu> menu(item->makeMenu(nullptr));
    EXPECT_EQ(texts(*menu),
              (std::vector<std::string>{"Open", "Preview", "Show in Folder", "-", "Remove from Shelf"}));
    trigger(*menu, QStringLiteral("Open"));
    // Unlike the double-click, the menu's Open records the path at once.
    EXPECT_EQ(opened.size(), 2U);
    trigger(*menu, QStringLiteral("Show in Folder"));
    EXPECT_EQ(shown, std::vector<fs::path>{folder / "notes.txt"});

    // Preview opens the file as plain text; closing it clears the preview, and it opens again.
    trigger(*menu, QStringLiteral("Preview"));
    // preview() names the file right away; the window's content loads later, hence the wait below.
    EXPECT_EQ(view.preview(), folder / "notes.txt");
    ASSERT_NE(view.previewWindow(), nullptr);
    ASSERT_TRUE(runEventsUntil([&] { return view.previewWindow() && view.previewWindow()->loaded(); }));
    auto* text = view.previewWindow()->findChild<QPlainTextEdit*>(QStringLiteral("previewText"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("<b>not bold</b>"));
    // Closing clears both preview() and previewWindow() before close() returns.
    view.previewWindow()->close();
    EXPECT_EQ(view.preview(), std::nullopt);
    EXPECT_EQ(view.previewWindow(), nullptr);
    trigger(*menu, QStringLiteral("Preview"));
    EXPECT_EQ(view.preview(), folder / "notes.txt");
    EXPECT_NE(view.previewWindow(), nullptr);

    // Removal empties the model at once; the item view goes through deferred deletion.
    trigger(*menu, QStringLiteral("Remove from Shelf"));
    EXPECT_TRUE(model.shelf().empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(view.itemViews().empty());
}

TEST_F(ShelfFixture, MissingItemShowsTheQuestionMarkFolderAndOffersOnlyRemoval) {
    writeFile(folder / "gone.txt", "x");
    model.addToShelf({folder / "gone.txt"});
    fs::remove(folder / "gone.txt");
    // Setting the same list makes the view look for the files again and find the file gone.
    model.setShelf(model.shelf());
    ShelfItemView* item = onlyItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(settled());
    EXPECT_TRUE(item->content().missing);
    EXPECT_EQ(item->accessibleName(), QStringLiteral("\u2068gone.txt\u2069, missing"));
    EXPECT_EQ(item->draggable().payload(), nullptr);

    ASSERT_EQ(item->content().iconSymbol, "questionmark.folder");
    const int size = static_cast<int>(ShelfItemContent::kIconSize);
    // The icon area is centred horizontally at the top padding; more than a tenth of its pixels
    // inked shows the symbol was drawn.
    const QRect icon((item->width() - size) / 2, static_cast<int>(ShelfItemContent::kVerticalPadding), size,
                     size);
    EXPECT_GT(drawnPixels(rendered(*item, 1), icon), size * size / 10);

    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &twice);
    ASSERT_TRUE(settled());
    // A double-click on a missing item opens nothing, even once the lookup is done.
    EXPECT_TRUE(opened.empty());

    std::unique_ptr<QMenu> menu(item->makeMenu(nullptr));
    EXPECT_EQ(texts(*menu), std::vector<std::string>{"Remove from Shelf"});
    trigger(*menu, QStringLiteral("Remove from Shelf"));
    EXPECT_TRUE(model.shelf().empty());
}

// A file deleted while the panel shows it looks present until the user comes to its item: a
// hover, Tab, a right-click or a double-click finds it gone, in the same item view (its hover and
// focus kept), with the missing tooltip and name and a menu of only "Remove from Shelf".
TEST_F(ShelfFixture, AFileDeletedWhileShownIsFoundGoneWhenTheUserComesToIt) {
    enum class Gesture { hover, tab, rightClick, doubleClick };
    for (const Gesture gesture : {Gesture::hover, Gesture::tab, Gesture::rightClick, Gesture::doubleClick}) {
        SCOPED_TRACE(static_cast<int>(gesture));
        // Each pass starts from an empty shelf and writes both files afresh.
        model.setShelf({});
        writeFile(folder / "report.pdf", "%PDF-1.4");
        writeFile(folder / "notes.txt", "notes");
        model.addToShelf({folder / "report.pdf", folder / "notes.txt"});
        view.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(view.itemViews().size(), 2U);
        ShelfItemView* item = view.itemViews().front();
        ASSERT_TRUE(settled());
        ASSERT_TRUE(item->content().file.has_value());

        fs::remove(folder / "report.pdf");
        // Running pending events alone starts no lookup: the deletion goes unnoticed until a
        // gesture.
        processPendingEvents();
        EXPECT_FALSE(item->content().missing) << "found gone before the user came to it";

        const QPointF centre = QRectF(item->rect()).center();
        switch (gesture) {
        case Gesture::hover: {
            QEnterEvent enter(centre, item->mapTo(&view, centre), item->mapToGlobal(centre));
            QCoreApplication::sendEvent(item, &enter);
            break;
        }
        case Gesture::tab: {
            QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
            QCoreApplication::sendEvent(item, &focus);
            break;
        }
        case Gesture::rightClick: {
            QContextMenuEvent click(QContextMenuEvent::Mouse, centre.toPoint(),
                                    item->mapToGlobal(centre.toPoint()));
            QCoreApplication::sendEvent(item, &click);
            break;
        }
        case Gesture::doubleClick: {
            QMouseEvent twice(QEvent::MouseButtonDblClick, centre, item->mapToGlobal(centre), Qt::LeftButton,
                              Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(item, &twice);
            break;
        }
        }
        // The gesture starts a lookup; the wait ends once the item is marked missing.
        ASSERT_TRUE(runEventsUntil([&] { return item->content().missing; }));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(view.itemViews().size(), 2U);
        // The same pointer shows the item was updated in place, which is how its hover and focus
        // are kept.
        EXPECT_EQ(view.itemViews().front(), item) << "the item view was replaced";
        EXPECT_TRUE(item->toolTip().contains(QStringLiteral("\u2068report.pdf\u2069 is no longer available")))
            << item->toolTip().toStdString();
        EXPECT_EQ(item->accessibleName(), QStringLiteral("\u2068report.pdf\u2069, missing"));
        EXPECT_EQ(item->draggable().payload(), nullptr);
        // The other item stays present: notes.txt still exists.
        EXPECT_FALSE(view.itemViews().back()->content().missing);
        if (gesture == Gesture::rightClick) {
            // The menu comes up once the file is found gone, with the one entry left.
            QMenu* popped = poppedMenu();
            ASSERT_NE(popped, nullptr);
            EXPECT_EQ(texts(*popped), std::vector<std::string>{"Remove from Shelf"});
            popped->close();
        } else {
            std::unique_ptr<QMenu> menu(item->makeMenu(nullptr));
            EXPECT_EQ(texts(*menu), std::vector<std::string>{"Remove from Shelf"});
        }
        if (gesture == Gesture::hover) {
#ifdef ORLAVO_SCREENSHOTS
            saveScreenshot(view, "shelf-item-deleted");
            // Dark, over the black of the panel's surface, at twice the size.
            ViewContext::set(&view, {PanelTheme::midnight, Appearance::dark});
            QImage dark(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
            dark.setDevicePixelRatio(2);
            dark.fill(Qt::black);
            view.render(&dark, QPoint(), QRegion(), QWidget::DrawChildren);
            dark.save(QStringLiteral(ORLAVO_SCREENSHOTS "/shelf-item-deleted-dark.png"));
            ViewContext::set(&view, {});
#endif
            // Ends the hover before the next pass.
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(item, &leave);
        }
        EXPECT_TRUE(opened.empty()) << "a file found gone was opened";
        // Hidden so the next pass's show() starts from a hidden view.
        view.hide();
    }
}

// Looking again and finding everything as it was repaints nothing: the panel is on screen all day.
TEST_F(ShelfFixture, FindingTheFilesAsTheyWereRepaintsNothing) {
    writeFile(folder / "notes.txt", "notes");
    fs::create_directory(folder / "docs");
    model.addToShelf({folder / "notes.txt", folder / "docs"});
    view.show();
    ASSERT_TRUE(settled());
    processPendingEvents();
    // PaintLog records paint rects of the widgets it filters; installed only after settling, so
    // only repaints caused below are counted.
    PaintLog log;
    for (ShelfItemView* item : view.itemViews()) {
        item->installEventFilter(&log);
    }
    view.installEventFilter(&log);
    for (ShelfItemView* item : view.itemViews()) {
        // recheck looks up one item again; each search is let finish before the next.
        view.recheck(item->content().item);
        ASSERT_TRUE(settled());
    }
    // The same list again; nothing differs, so nothing should be repainted.
    model.setShelf(model.shelf());
    ASSERT_TRUE(settled());
    processPendingEvents();
    EXPECT_TRUE(log.rects.empty()) << log.rects.size() << " repaints";
    view.hide();
}

// The clock's ticks announce other fields all day: the card builds nothing again for them. Each
// announcement is checked as it comes, after the card's own handler: content built again holds its
// items in a new buffer.
TEST_F(ShelfFixture, OtherFieldsOfTheModelLeaveTheCardAsItWas) {
    writeFile(folder / "notes.txt", "notes");
    model.addToShelf({folder / "notes.txt"});
    view.show();
    ASSERT_TRUE(settled());
    int others = 0;
    int shelves = 0;
    // The items buffer's address identifies one build of the content.
    const ShelfItemContent* last = view.content().items.data();
    const QMetaObject::Connection watching =
        QObject::connect(&model, &AppModel::changed, &view, [&](AppModel::Field field) {
            if (view.content().items.data() != last) {
                // A changed buffer counts as a rebuild, tallied by which field was announced.
                ++(field == AppModel::Field::shelf ? shelves : others);
            }
            last = view.content().items.data();
        });
    // Three changes to fields other than the shelf, each announced through changed.
    model.setMinutes(model.minutes() + 5);
    model.tick();
    model.setFocusEnabled(!model.focusEnabled());
    EXPECT_EQ(others, 0) << "built again for another field";
    model.setShelf(model.shelf());
    // Setting the shelf, even to the same list, rebuilds exactly once.
    EXPECT_EQ(shelves, 1);
    QObject::disconnect(watching);
    view.hide();
}

// The files' folder never answers: the GUI thread keeps turning at its timer's rate through every
// gesture that looks for the files again, one search waits at a time however often the user asks,
// and once the folder answers, the items show what it said and the last gesture's menu comes up.
TEST_F(ShelfFixture, AFolderThatNeverAnswersHoldsUpNothingOnTheGuiThread) {
    writeFile(folder / "a.txt", "a");
    writeFile(folder / "b.txt", "b");
    model.addToShelf({folder / "a.txt", folder / "b.txt"});
    HeldFolder held;
    ReleaseAtEnd releaseAtEnd{held};
    // A second view that uses the held resolver; the fixture's own view keeps its default one.
    ShelfView shelf(model, nullptr, held.resolver());
    shelf.resize(420, 92);
    shelf.show();
    QTimer ticker;
    int ticks = 0;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms ticker whose ticks show the event loop is still turning.
    ticker.start(10);
    // Waits until the first search is blocked inside the resolver.
    ASSERT_TRUE(runEventsUntil([&] { return held.inside() == 1; }));
    ASSERT_EQ(shelf.itemViews().size(), 2U);
    ShelfItemView* item = shelf.itemViews().front();

    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QCoreApplication::sendEvent(item, &enter);
    QFocusEvent focus(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(item, &focus);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(item, &twice);
    // Hover, Tab focus, double-click, a reassigned shelf, hide and show, and a right-click each
    // ask for the files again.
    model.setShelf(model.shelf());
    shelf.hide();
    shelf.show();
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), item->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(item, &click);
    const int before = ticks;
    // Twenty ticks at 10 ms means at least about 200 ms of event loop while the search stays
    // blocked.
    EXPECT_TRUE(runEventsUntil([&] { return ticks >= before + 20; }));
    EXPECT_EQ(held.inside(), 1) << "the ticks came after the folder answered";
    // Still one call: the later requests were held back rather than started.
    EXPECT_EQ(held.calls(), 1);
    EXPECT_FALSE(held.askedOnGuiThread());
    EXPECT_FALSE(item->content().missing);
    EXPECT_EQ(visibleMenu(), nullptr) << "a menu came up before its entries were known";

    // The first search ends, then one more for all that was asked meanwhile.
    held.release();
    ASSERT_TRUE(runEventsUntil([&] { return !shelf.files().searching(); }));
    // Two items per search and two searches give 4 calls.
    EXPECT_EQ(held.calls(), 4);
    EXPECT_TRUE(item->content().missing);
    EXPECT_TRUE(shelf.itemViews().back()->content().missing);
    // The right-click's menu comes up once the results arrive.
    QMenu* menu = poppedMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(texts(*menu), std::vector<std::string>{"Remove from Shelf"});
    menu->close();
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(held.askedOnGuiThread());
}

// A shelf closed while its search hangs goes at once; the answer that comes later finds no one.
TEST_F(ShelfFixture, AShelfGoesAtOnceWhileItsSearchHangs) {
    writeFile(folder / "a.txt", "a");
    model.addToShelf({folder / "a.txt"});
    HeldFolder held;
    ReleaseAtEnd releaseAtEnd{held};
    {
        // The view is destroyed while its resolver is still blocked.
        ShelfView shelf(model, nullptr, held.resolver());
        ASSERT_TRUE(runEventsUntil([&] { return held.inside() == 1; }));
    }
    held.release();
    ASSERT_TRUE(waitUntil([&] { return held.inside() == 0; }));
    processPendingEvents();
    // Still one call: no further search started after the view was gone.
    EXPECT_EQ(held.calls(), 1);
}

TEST_F(ShelfFixture, ManyItemsScrollSideways) {
    std::vector<fs::path> files;
    // Twelve long names are far wider than the 420-wide card.
    for (int index = 0; index < 12; ++index) {
        files.push_back(folder / ("a-rather-long-file-name-number-" + std::to_string(index) + ".txt"));
        writeFile(files.back(), "x");
    }
    model.addToShelf(files);
    view.show();
    QScrollBar* bar = view.scrollArea()->horizontalScrollBar();
    EXPECT_TRUE(runEventsUntil([&] { return bar->maximum() > 0; }));
    // One notch of vertical wheel (delta -120) sent to the viewport moves the horizontal bar, so
    // the wheel scrolls sideways.
    QWheelEvent wheel(QPointF(50, 40), view.scrollArea()->mapToGlobal(QPointF(50, 40)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view.scrollArea()->viewport(), &wheel);
    EXPECT_GT(bar->value(), 0);
    view.hide();
}

TEST_F(ShelfFixture, EmptyShelfDashesAreFivePointsOnFourOff) {
    // Sized to the card's own height.
    view.resize(420, static_cast<int>(ShelfContent::kHeight));
    ASSERT_TRUE(view.content().dashed);
    for (const double scale : {1.0, 2.0}) {
        const QImage image = rendered(view, scale);
        // Along the top edge, clear of the corners: where the border is drawn over the card's fill.
        std::vector<std::pair<bool, int>> runs;
        for (int x = static_cast<int>(40 * scale); x < image.width() - static_cast<int>(40 * scale); ++x) {
            // A top-row pixel that differs from the one 4 points below, where only the fill lies,
            // is taken as border.
            const bool border = image.pixel(x, 0) != image.pixel(x, static_cast<int>(4 * scale));
            if (runs.empty() || runs.back().first != border) {
                runs.emplace_back(border, 0);
            }
            ++runs.back().second;
        }
        // Six runs or more leave at least four whole dashes and gaps between the cut ends.
        ASSERT_GE(runs.size(), 6U) << scale;
        // The first and last runs are cut by the window chosen; the others are whole.
        for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
            // Run lengths in device pixels divided by the scale give points; the tolerance of
            // about one point allows for antialiased dash ends.
            const double points = runs[i].second / scale;
            EXPECT_NEAR(points, runs[i].first ? ShelfContent::kDash : ShelfContent::kDashGap, 1.01)
                << "scale " << scale << ", run " << i;
        }
    }
}

TEST(ShelfItemViewFont, NamesAreNineAndAHalfPoints) {
    ensureWidgetApplication();
    // The name font scaled by kNameScale lands between the heights of the 9 and 10 system sizes.
    const double height = QFontMetricsF(ShelfItemView::nameFont()).height() * ShelfItemView::kNameScale;
    EXPECT_GT(height, QFontMetricsF(TextStyles::system(9)).height());
    EXPECT_LT(height, QFontMetricsF(TextStyles::system(10)).height());
}

TEST(ShelfActions, TheDesktopOpensOnlyRegularFilesAndFolders) {
    ensureWidgetApplication();
    TemporaryFolder folder;
    // Canonical, so the paths given and the URLs expected agree once symlinks and the folder's own
    // path are resolved.
    const fs::path base = fs::canonical(folder.path());
    writeFile(base / "notes.txt", "x");
    fs::create_directory(base / "docs");
    // A FIFO, which the desktop opener must not be given; opening one can block.
    ASSERT_EQ(::mkfifo((base / "pipe.txt").c_str(), 0600), 0);
    // A link named like a document pointing at the FIFO: the target decides, not the extension.
    fs::create_symlink(base / "pipe.txt", base / "to-pipe.pdf");
    fs::create_symlink(base / "notes.txt", base / "to-notes");

    // What would reach the desktop's opener is only written down.
    QTextBrowser opener;
    std::vector<QUrl> opened;
    QObject::connect(&opener, &QTextBrowser::anchorClicked, [&](const QUrl& url) { opened.push_back(url); });
    // Routes file URLs to the browser's anchorClicked signal, so nothing is launched and each URL
    // is recorded.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "anchorClicked");
    const ShelfActions desktop = ShelfActions::desktop();
    for (const fs::path& refused :
         {base / "pipe.txt", base / "to-pipe.pdf", fs::path("/dev/null"), base / "absent"}) {
        // The FIFO, the link to it, a device and an absent path are all refused.
        desktop.open(refused);
    }
    EXPECT_TRUE(opened.empty());
    desktop.open(base / "notes.txt");
    desktop.open(base / "docs");
    // The link to a regular file is opened as its target's URL.
    desktop.open(base / "to-notes");
    // Unset before the browser on the stack is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    const auto url = [](const fs::path& file) {
        return QUrl::fromLocalFile(QString::fromStdString(file.string()));
    };
    EXPECT_EQ(opened,
              (std::vector<QUrl>{url(base / "notes.txt"), url(base / "docs"), url(base / "notes.txt")}));
}

TEST(PreviewWindow, ShowsAtOnceAndReadsOffTheMainThread) {
    ensureWidgetApplication();
    TemporaryFolder folder;
    writeFile(folder / "big.png", "not read");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> offMainThread = false;
    QThread* main = QThread::currentThread();
    auto* window = new PreviewWindow(
        folder / "big.png", [] {}, nullptr,
        [&, released](const fs::path&, QSize box) {
            offMainThread = QThread::currentThread() != main;
            // The decode of a large image, held until the test lets it go.
            released.wait_for(std::chrono::seconds(30));
            FilePreview::Content content;
            content.kind = FilePreview::Content::Kind::image;
            // The image is no larger than 64 by 48 and no larger than the box.
            content.image = QImage(box.boundedTo(QSize(64, 48)), QImage::Format_RGB32);
            content.image.fill(Qt::red);
            return content;
        });
    window->show();
    // While the image is being decoded the window is up with the file's name.
    EXPECT_TRUE(window->isVisible());
    // The window is up and not loaded while the reader is blocked, so show() doesn't wait for the
    // read.
    EXPECT_FALSE(window->loaded());
    const auto* name = window->findChild<QLabel*>(QStringLiteral("previewName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("\u2068big.png\u2069"));
    release.set_value();
    ASSERT_TRUE(runEventsUntil([&] { return window->loaded(); }));
    EXPECT_TRUE(offMainThread);
    const auto* image = window->findChild<QLabel*>(QStringLiteral("previewImage"));
    ASSERT_NE(image, nullptr);
    // 64 by 48 shows the box was at least that large.
    EXPECT_EQ(image->pixmap().size(), QSize(64, 48));
    window->close();
}

TEST(PreviewWindow, ClosedBeforeTheReadEndsIsFine) {
    ensureWidgetApplication();
    TemporaryFolder folder;
    writeFile(folder / "a.txt", "a");
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> done = false;
    auto* window = new PreviewWindow(
        folder / "a.txt", [] {}, nullptr,
        [&, released](const fs::path& file, QSize box) {
            released.wait_for(std::chrono::seconds(30));
            FilePreview::Content content = FilePreview::read(file, box);
            done = true;
            return content;
        });
    window->show();
    // Closed while the read is blocked; flushing deferred deletes destroys the window before the
    // read ends.
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    release.set_value();
    ASSERT_TRUE(runEventsUntil([&] { return done.load(); }));
    // Turns the loop a little longer so the late result is delivered, with nowhere to go.
    runEventsFor(50);
}

// What the preview reads.

TEST(FilePreview, NeverOpensAFifoAndRefusesWhatIsNotARegularFile) {
    TemporaryFolder folder;
    const fs::path fifo = folder / "pipe.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder / "folder.txt");
    fs::create_symlink(fifo, folder / "link.txt");

    // A FIFO, a folder with a text file's name, a link to the FIFO and a character device.
    for (const fs::path& path : {fifo, folder / "folder.txt", folder / "link.txt", fs::path("/dev/zero")}) {
        auto reading =
            std::async(std::launch::async, [path] { return FilePreview::read(path, QSize(100, 100)); });
        if (reading.wait_for(kPatience) != std::future_status::ready) {
            // Let a blocked reader go before failing.
            const int unblock = ::open(fifo.c_str(), O_RDWR | O_NONBLOCK);
            reading.wait();
            ::close(unblock);
            FAIL() << path << " blocked";
        }
        const FilePreview::Content content = reading.get();
        EXPECT_EQ(content.kind, FilePreview::Content::Kind::unreadable) << path;
        EXPECT_EQ(content.error, QStringLiteral("not a regular file")) << path;
    }
    // An absent file is unreadable too; its error text isn't checked.
    EXPECT_EQ(FilePreview::read(folder / "absent.txt", QSize(100, 100)).kind,
              FilePreview::Content::Kind::unreadable);
}

TEST(FilePreview, ReadsAtMostTheCapOfALargeText) {
    TemporaryFolder folder;
    // 1 MiB of text, beyond kTextLimit.
    const std::string big(1024 * 1024, 'x');
    writeFile(folder / "big.log", big);
    const FilePreview::Content content = FilePreview::read(folder / "big.log", QSize(100, 100));
    ASSERT_EQ(content.kind, FilePreview::Content::Kind::text);
    EXPECT_EQ(content.text.size(), FilePreview::kTextLimit);
    EXPECT_TRUE(content.truncated);
    // size reports the whole file's size even though the text is cut at the cap.
    EXPECT_EQ(content.size, static_cast<std::int64_t>(big.size()));

    writeFile(folder / "small.txt", "hello");
    const FilePreview::Content small = FilePreview::read(folder / "small.txt", QSize(100, 100));
    EXPECT_EQ(small.text, QStringLiteral("hello"));
    EXPECT_FALSE(small.truncated);
}

TEST(FilePreview, ImagesAreScaledAndHugeOnesNotDecoded) {
    ensureWidgetApplication();
    TemporaryFolder folder;
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString((folder / "red.png").string())));
    const FilePreview::Content content = FilePreview::read(folder / "red.png", QSize(100, 100));
    ASSERT_EQ(content.kind, FilePreview::Content::Kind::image);
    // 400 by 200 fitted into 100 by 100 keeps its aspect ratio, giving 100 by 50.
    EXPECT_EQ(content.image.size(), QSize(100, 50));

    // A header claiming 100000 × 100000 pixels.
    writeFile(folder / "huge.png",
              std::string("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x01"
                          "\x86\xa0\x00\x01\x86\xa0\x08\x06\x00\x00\x00\xa8\x52\x0b\xc8",
                          33));
    const FilePreview::Content huge = FilePreview::read(folder / "huge.png", QSize(100, 100));
    // Judged from the header alone: not decoded, classed as other, no image, and the size reported
    // is the 33 bytes written.
    EXPECT_EQ(huge.kind, FilePreview::Content::Kind::other);
    EXPECT_TRUE(huge.image.isNull());
    EXPECT_EQ(huge.size, 33);
}

} // namespace
