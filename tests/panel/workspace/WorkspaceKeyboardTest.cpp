// The expanded workspace by keyboard alone: Tab and Shift+Tab through its controls in reading order,
// a ring on the one that has the keyboard, Space and Return acting on it.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "model/AppModelFakes.h"
#include "panel/controls/Motion.h"
#include "panel/shelf/ShelfItemView.h"
#include "panel/shelf/ShelfView.h"
#include "panel/workspace/WorkspaceView.h"
#include "platform/MotionPreference.h"
#include "support/EventLoop.h"
#include "support/TemporaryFolder.h"

namespace orlavo::test {
namespace {

namespace fs = std::filesystem;

TimePoint later(TimePoint time, int minutes) {
    return time + std::chrono::duration_cast<TimePoint::duration>(std::chrono::minutes(minutes));
}

// What a screen reader says for a control: its label, or a button's own text; a file name's
// isolating marks left out.
std::string spoken(const QWidget* widget) {
    if (!widget->accessibleName().isEmpty()) {
        QString name = widget->accessibleName();
        name.remove(QChar(0x2068)).remove(QChar(0x2069));
        return name.toStdString();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text().toStdString();
    }
    return widget->objectName().toStdString();
}

class WorkspaceKeyboardTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Motion::usePreference(&motion);
        model = &harness.make();
        harness.settle();
        QObject::connect(model, &AppModel::openSettings, [this] { ++settingsOpened; });
        QObject::connect(model, &AppModel::collapsePanel, [this] { ++collapses; });
    }
    void TearDown() override { Motion::usePreference(nullptr); }

    // Every labelled control: the header's buttons, "Set budget", the focus card's button, "Join",
    // the transport buttons, "Clear" and the shelf's items.
    void fillEverything(int shelfItems = 2) {
        model->setOnboarded(true);
        model->setFocusEnabled(true);
        model->setMeetingsEnabled(true);
        model->setNowPlayingEnabled(true);
        harness.monitors->meetings(Meeting{"Design review", later(harness.current, 7),
                                           later(harness.current, 37), "https://meet.example.com/abc",
                                           std::string("Meet"), std::nullopt},
                                   CalendarAuthorization::fullAccess);
        harness.monitors->nowPlaying(
            NowPlaying{"Spotify", "org.mpris.MediaPlayer2.spotify", "Song", "Band", false});
        std::vector<fs::path> files;
        for (int index = 0; index < shelfItems; ++index) {
            files.push_back(folder / ("file-" + std::to_string(index) + ".txt"));
            writeFile(files.back(), "x");
        }
        model->addToShelf(files);
        model->setExpanded(true);
    }

    void showView(int height = 0) {
        view = std::make_unique<WorkspaceView>(*model);
        view->setSystemAppearance(Appearance::dark);
        const Size size = model->panelSize();
        view->resize(static_cast<int>(size.width), static_cast<int>(size.height));
        view->show();
        // The focus card reports its laid-out height in a queued call; the panel follows.
        processPendingEvents();
        const Size measured = model->panelSize();
        view->resize(static_cast<int>(measured.width),
                     height > 0 ? height : static_cast<int>(measured.height));
        view->activateWindow();
        ASSERT_TRUE(runEventsUntil([&] { return view->isActiveWindow(); }));
        // The layouts and the card's report that the resize queued.
        processPendingEvents();
    }

    // A key pressed and let go where the keyboard is.
    static void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers);
        if (QWidget* now = QApplication::focusWidget()) {
            QCoreApplication::sendEvent(now, &up);
        }
        processPendingEvents();
    }
    static void tab() { press(Qt::Key_Tab); }
    static void backTab() { press(Qt::Key_Backtab, Qt::ShiftModifier); }

    // The controls Tab reaches from the view, until it comes round to the first again.
    std::vector<QWidget*> tabRound() {
        std::vector<QWidget*> reached;
        for (int step = 0; step < 40; ++step) {
            tab();
            QWidget* now = QApplication::focusWidget();
            if (!reached.empty() && now == reached.front()) {
                break;
            }
            reached.push_back(now);
        }
        return reached;
    }

    QWidget* focused(const std::string& label) {
        for (int step = 0; step < 40; ++step) {
            tab();
            if (spoken(QApplication::focusWidget()) == label) {
                return QApplication::focusWidget();
            }
        }
        ADD_FAILURE() << "Tab never reached " << label;
        return nullptr;
    }

    FixedMotionPreference motion{true};
    TemporaryFolder folder;
    ModelHarness harness;
    AppModel* model = nullptr;
    std::unique_ptr<WorkspaceView> view;
    int settingsOpened = 0;
    int collapses = 0;
};

TEST_F(WorkspaceKeyboardTest, TabGoesRoundTheLabelledControlsInReadingOrder) {
    fillEverything();
    ASSERT_NO_FATAL_FAILURE(showView());
    EXPECT_EQ(QApplication::focusWidget(), view.get()) << "an opening rings a control before any key";

    const std::vector<QWidget*> reached = tabRound();
    std::vector<std::string> labels;
    for (const QWidget* control : reached) {
        labels.push_back(spoken(control));
    }
    const std::vector<std::string> expected = {
        "Settings", "Collapse workspace", "Set budget",  "Start",      "Join Meet", "Previous track",
        "Play",     "Next track",         "Clear shelf", "file-0.txt", "file-1.txt"};
    EXPECT_EQ(labels, expected);

    // Shift+Tab goes the same way back, from the first round to the last control.
    std::vector<std::string> back;
    for (std::size_t step = 0; step < expected.size(); ++step) {
        backTab();
        back.push_back(spoken(QApplication::focusWidget()));
    }
    const std::vector<std::string> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(back, reversed);

    // Each shows a ring while it has the keyboard, and only then.
    for (QWidget* control : reached) {
        SCOPED_TRACE(spoken(control));
        EXPECT_TRUE(control->isVisibleTo(view.get()));
        control->setFocus(Qt::TabFocusReason);
        const QImage ringed = control->grab().toImage();
        view->setFocus(Qt::OtherFocusReason);
        EXPECT_NE(control->grab().toImage(), ringed) << "nothing drawn for the keyboard";
    }
}

TEST_F(WorkspaceKeyboardTest, ReturnAndSpaceActOnTheRingedControl) {
    fillEverything();
    ASSERT_NO_FATAL_FAILURE(showView());
    ASSERT_NE(focused("Settings"), nullptr);
    press(Qt::Key_Return);
    EXPECT_EQ(settingsOpened, 1);

    ASSERT_NE(focused("Start"), nullptr);
    press(Qt::Key_Space);
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::running);
    // The same button, now "Pause", keeps the keyboard.
    EXPECT_EQ(spoken(QApplication::focusWidget()), "Pause");
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::paused);

    ASSERT_NE(focused("Play"), nullptr);
    press(Qt::Key_Return);
    ASSERT_EQ(harness.monitors->commands.size(), 1U);
    EXPECT_EQ(harness.monitors->commands.back(), "playpause");

    auto* shelf = dynamic_cast<ShelfView*>(view->findChild<QWidget*>("shelf"));
    ASSERT_NE(shelf, nullptr);
    std::vector<fs::path> opened;
    shelf->setActions({[&](const fs::path& file) { opened.push_back(file); }, [](const fs::path&) {}});
    ASSERT_NE(focused("file-1.txt"), nullptr);
    // Each opens once the file is found still there.
    press(Qt::Key_Return);
    EXPECT_TRUE(test::runEventsUntil([&] { return opened.size() == 1; }));
    press(Qt::Key_Space);
    EXPECT_TRUE(test::runEventsUntil([&] { return opened.size() == 2; }));
    EXPECT_EQ(opened, (std::vector<fs::path>{folder / "file-1.txt", folder / "file-1.txt"}));

    ASSERT_NE(focused("Clear shelf"), nullptr);
    press(Qt::Key_Space);
    EXPECT_TRUE(model->shelf().empty());

    ASSERT_NE(focused("Collapse workspace"), nullptr);
    press(Qt::Key_Return);
    EXPECT_EQ(collapses, 1);
}

// Before onboarding the card's "Get started" follows the header's buttons.
TEST_F(WorkspaceKeyboardTest, GetStartedIsReachedAndPressedByKeys) {
    model->setOnboarded(false);
    model->setExpanded(true);
    ASSERT_NO_FATAL_FAILURE(showView());
    std::vector<std::string> labels;
    for (const QWidget* control : tabRound()) {
        labels.push_back(spoken(control));
    }
    EXPECT_EQ(labels, (std::vector<std::string>{"Settings", "Collapse workspace", "Get started"}));
    ASSERT_NE(focused("Get started"), nullptr);
    press(Qt::Key_Return);
    EXPECT_TRUE(model->onboarded());
}

// A click gives the keyboard back to the view, so no ring lingers after the mouse was used; so does
// every opening. A control that hides with the keyboard passes it on, never leaving it on
// something hidden.
TEST_F(WorkspaceKeyboardTest, TheKeyboardNeverStaysOnAHiddenControl) {
    fillEverything();
    ASSERT_NO_FATAL_FAILURE(showView());
    QWidget* start = focused("Start");
    ASSERT_NE(start, nullptr);
    press(Qt::Key_Space);
    QWidget* stop = focused("Stop");
    ASSERT_NE(stop, nullptr);
    press(Qt::Key_Space);
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::idle);
    EXPECT_FALSE(stop->isVisibleTo(view.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
    EXPECT_EQ(spoken(QApplication::focusWidget()), "Join Meet") << "the control after the hidden one";

    // A click on another control, as the window system delivers it.
    QTest::mouseClick(start, Qt::LeftButton, Qt::NoModifier, QPoint(start->width() / 2, start->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    EXPECT_EQ(model->clock().phase, FocusClock::Phase::running) << "the click did not reach the button";

    // Collapsed with a control ringed, then opened again: nothing is ringed.
    ASSERT_NE(focused("Next track"), nullptr);
    model->setExpanded(false);
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    tab();
    EXPECT_EQ(QApplication::focusWidget(), view.get()) << "Tab found a control of the collapsed panel";
    model->setExpanded(true);
    EXPECT_EQ(QApplication::focusWidget(), view.get());
    tab();
    EXPECT_EQ(spoken(QApplication::focusWidget()), "Settings");
}

// Items beyond the card's width scroll into its row as Tab reaches them.
TEST_F(WorkspaceKeyboardTest, AShelfItemReachedByTabComesIntoView) {
    fillEverything(9);
    ASSERT_NO_FATAL_FAILURE(showView());
    auto* shelf = dynamic_cast<ShelfView*>(view->findChild<QWidget*>("shelf"));
    ASSERT_NE(shelf, nullptr);
    QScrollArea* row = shelf->scrollArea();
    ASSERT_GT(row->horizontalScrollBar()->maximum(), 0) << "the row fits: nothing to scroll";
    QWidget* last = focused("file-8.txt");
    ASSERT_NE(last, nullptr);
    const QRect shown(last->mapTo(row->viewport(), QPoint(0, 0)), last->size());
    EXPECT_TRUE(row->viewport()->rect().contains(shown)) << shown.x() << " in " << row->viewport()->width();
    EXPECT_GT(row->horizontalScrollBar()->value(), 0);
}

// The view takes the keyboard without repainting: its own focus draws nothing.
TEST_F(WorkspaceKeyboardTest, TheViewsOwnFocusPaintsNothing) {
    fillEverything();
    ASSERT_NO_FATAL_FAILURE(showView());
    processPendingEvents();
    EventCounter paints(QEvent::Paint);
    view->installEventFilter(&paints);
    view->clearFocus();
    view->setFocus(Qt::OtherFocusReason);
    runEventsFor(50);
    EXPECT_EQ(paints.count, 0);
}

} // namespace
} // namespace orlavo::test
