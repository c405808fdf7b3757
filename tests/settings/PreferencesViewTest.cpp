/*
 * Drives a real PreferencesView built over a model harness and checks its behaviour from end to
 * end. It covers tab selection read from and written to the model, switches, sliders and fields
 * writing through the model, rows rebuilt without losing the keyboard, appearance switches
 * restyling pages that already exist, focus rings, accessibility texts and locale-aware number
 * entry. The fixture makes the harness in its constructor. open writes the model's settings tab
 * first and then builds the view, so the view reads that tab when it is built. find looks up
 * children by accessible name and skips any that are hidden within the view, which lets a test
 * tell a rebuilt row from the one it replaced.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <tuple>

#include <QAccessible>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTabBar>

#include "model/AppModelFakes.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Theme.h"
#include "settings/FormControls.h"
#include "settings/PreferencesView.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

class PreferencesViewTest : public ::testing::Test {
  protected:
    // The harness has to exist before any view, because every view is built over harness.model.
    PreferencesViewTest() { harness.make(); }

    // Assigning to view destroys any earlier view, so find always searches the one most recently
    // opened. Extra views from another() are owned separately by the caller.
    PreferencesView& open(const std::string& tab) {
        harness.model->setSettingsTab(tab);
        view = another();
        return *view;
    }

    // A view of the same model, built and shown now.
    std::unique_ptr<PreferencesView> another() {
        // The services tie the Claude link to the temporary home folder and fix the calendar to
        // UTC. The lambdas capture this, so later changes to harness.current or system reach the
        // view the next time it asks.
        PreferencesView::Services services{ClaudeLink({home.path(), "/opt/Orlavo/bin/Orlavo", false}),
                                           BatterySource::upower,
                                           [] { return Calendar::utc(); },
                                           [this] { return harness.current; },
                                           [this] { return system; },
                                           {}};
        auto made = std::make_unique<PreferencesView>(*harness.model, std::move(services));
        // The view is shown here because find only returns widgets that are visible within the
        // view.
        made->show();
        return made;
    }

    template <typename Widget> Widget* find(const QString& accessibleName) {
        for (Widget* widget : view->findChildren<Widget*>()) {
            // isVisibleTo drops children that are hidden within the view, such as those on a page
            // that was replaced but not yet deleted. A name shared by an old row and its rebuilt
            // copy therefore matches only the live one.
            if (widget->accessibleName() == accessibleName && widget->isVisibleTo(view.get())) {
                return widget;
            }
        }
        return nullptr;
    }

    test::TemporaryFolder home;
    test::ModelHarness harness;
    // The desktop's light or dark setting, as the portal reports it.
    Appearance system = Appearance::light;
    std::unique_ptr<PreferencesView> view;
};

TEST_F(PreferencesViewTest, OpensOnTheModelsTabAndWritesTheChosenOne) {
    open("monitors");
    // "monitors" is index 2 in the fixed tab order.
    EXPECT_EQ(view->currentPage(), 2);
    view->tabBar()->setCurrentIndex(1);
    // Selecting a tab in the bar writes its tag back to the model, and the shown page follows.
    EXPECT_EQ(harness.model->settingsTab(), "focus");
    EXPECT_EQ(view->currentPage(), 1);
    // A tag naming no tab keeps the page.
    harness.model->setSettingsTab("monitor");
    EXPECT_EQ(view->currentPage(), 1);
    harness.model->setSettingsTab("about");
    EXPECT_EQ(view->currentPage(), 4);
}

TEST_F(PreferencesViewTest, KeyboardMovesAcrossTabs) {
    open("general");
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // The arrow key goes to the tab bar itself, while Ctrl+Tab and Ctrl+Shift+Tab are sent to the
    // whole view.
    QCoreApplication::sendEvent(view->tabBar(), &right);
    EXPECT_EQ(harness.model->settingsTab(), "focus");
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::sendEvent(view.get(), &next);
    EXPECT_EQ(harness.model->settingsTab(), "monitors");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(view.get(), &back);
    // Three steps back from monitors (2) pass focus (1) and general (0), then wrap around to about
    // (4).
    QCoreApplication::sendEvent(view.get(), &back);
    QCoreApplication::sendEvent(view.get(), &back);
    EXPECT_EQ(harness.model->settingsTab(), "about") << "wraps around";
    EXPECT_EQ(view->currentPage(), 4);
}

TEST_F(PreferencesViewTest, UnknownTagOpensGeneral) {
    open("nope");
    // The same fallback as tabIndex with no page shown yet: an unknown tag on a first open gives
    // General.
    EXPECT_EQ(view->currentPage(), 0);
}

TEST_F(PreferencesViewTest, SwitchWritesThroughTheModel) {
    open("general");
    auto* hover = find<SwitchControl>("Open on hover");
    ASSERT_NE(hover, nullptr);
    // The switch starts checked because the harness model has hover opening on.
    EXPECT_TRUE(hover->isChecked());
    hover->click();
    EXPECT_FALSE(harness.model->hoverOpen());
    harness.model->setHoverOpen(true);
    // The switch follows the model in both directions, without a click in between.
    EXPECT_TRUE(hover->isChecked()) << "a change made elsewhere shows at once";
}

TEST_F(PreferencesViewTest, KeyboardStaysOnTheSwitchWhenRowsComeAndGo) {
    open("monitors");
    view->activateWindow();
    // A widget only takes focus in the active window, so the test waits for activation before
    // calling setFocus.
    ASSERT_TRUE(test::runEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
    auto* claude = find<SwitchControl>("Claude Code");
    ASSERT_NE(claude, nullptr);
    claude->setFocus();
    // Turning Claude tracking off rebuilds the Monitors rows, so the switch found afterwards is a
    // new widget.
    claude->click();
    EXPECT_FALSE(harness.model->trackClaude());
    auto* after = find<SwitchControl>("Claude Code");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isChecked());
    // Focus must have moved from the clicked switch to its replacement.
    EXPECT_EQ(QApplication::focusWidget(), after);
    harness.settle();
}

// Every page of a window built in one scheme, then switched, looks as it would built in the other;
// General and Focus are saved as screenshots after each switch.
TEST_F(PreferencesViewTest, EveryPageFollowsASchemeAppliedAfterItWasBuilt) {
    harness.settle();
    open("general");
    const QStringList tabs = {"general", "focus", "monitors", "privacy", "about"};
    // Each page built in the first scheme.
    for (const QString& tab : tabs) {
        harness.model->setSettingsTab(tab.toStdString());
    }
    const std::filesystem::path shots = ORLAVO_SCREENSHOTS;
    // ORLAVO_SCREENSHOTS is a path macro; its folder is created if it is missing.
    std::filesystem::create_directories(shots);
    struct Switch {
        const char* name;
        std::string appearance;
        // The desktop's setting afterwards.
        Appearance system;
    };
    // The cases run in order on the same view: dark and then light while the desktop stays light,
    // and then "system" while the desktop turns dark.
    const std::vector<Switch> switches = {
        {"dark", "dark", Appearance::light},
        {"light", "light", Appearance::light},
        // Following the desktop, whose portal answers after the pages were built.
        {"system-dark", "system", Appearance::dark},
    };
    for (const Switch& to : switches) {
        SCOPED_TRACE(to.name);
        harness.model->setAppearance(to.appearance);
        // applyAppearance is called only when the desktop's own setting changes. For the dark and
        // light cases, the change to the model alone has to restyle the view.
        if (system != to.system) {
            system = to.system;
            view->applyAppearance();
        }
        // fresh is built after the switch, so it shows how each page looks when built from scratch
        // in the new scheme. It is destroyed at the end of each pass.
        const std::unique_ptr<PreferencesView> fresh = another();
        for (const QString& tab : tabs) {
            SCOPED_TRACE(tab.toStdString());
            harness.model->setSettingsTab(tab.toStdString());
            // Layouts settle, and scroll bars come and go, in posted events.
            QCoreApplication::sendPostedEvents();
            const QImage switched = view->grab().toImage();
            const QImage built = fresh->grab().toImage();
            // The two grabs are compared pixel for pixel, so any widget left in the old scheme
            // fails the test.
            EXPECT_TRUE(switched == built) << "the page kept parts of the look it was built in";
            const std::string name = "settings-" + tab.toStdString() + "-switched-to-" + to.name;
            // General and Focus are always saved. Any page that does not match is saved too, with
            // the fresh build next to it as "-expected" so the two can be compared by eye.
            if (tab == "general" || tab == "focus" || switched != built) {
                switched.save(QString::fromStdString((shots / (name + ".png")).string()));
            }
            if (switched != built) {
                built.save(QString::fromStdString((shots / (name + "-expected.png")).string()));
            }
        }
    }
}

// A switch that changes which rows its form has: the page it sits on is replaced while its own
// click handler still runs, so the old page goes only afterwards.
TEST_F(PreferencesViewTest, TheClickedSwitchOutlivesItsHandler) {
    open("monitors");
    QPointer<SwitchControl> claude = find<SwitchControl>("Claude Code");
    ASSERT_NE(claude, nullptr);
    bool seenAfterwards = false;
    // This slot is connected after the view's own handlers, so it runs last. It runs only if the
    // switch survives the whole delivery of its clicked signal.
    QObject::connect(claude.data(), &QAbstractButton::clicked, [&] { seenAfterwards = true; });
    claude->click();
    EXPECT_FALSE(harness.model->trackClaude());
    EXPECT_TRUE(seenAfterwards) << "the switch was gone before its clicked signal had reached everyone";
    ASSERT_FALSE(claude.isNull());
    // The old switch still exists but is hidden within the view, because its page has been
    // replaced.
    EXPECT_FALSE(claude->isVisibleTo(view.get())) << "no longer on the page";
    EXPECT_NE(find<SwitchControl>("Claude Code"), claude.data()) << "the page was rebuilt at once";
    // Delivering the deferred deletions carries out the deleteLater on the old page, and with it
    // the switch, so the QPointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(claude.isNull()) << "the old page is deleted later";
    harness.settle();
}

// The keyboard's place shows on the focus and budget presets.
TEST_F(PreferencesViewTest, PresetButtonsShowTheKeyboardFocus) {
    // The same check runs on a Focus duration preset and on a Monitors budget preset.
    for (const auto& [tab, preset] :
         std::vector<std::pair<std::string, QString>>{{"focus", "45 minutes"}, {"monitors", "$50"}}) {
        SCOPED_TRACE(tab);
        open(tab);
        view->activateWindow();
        ASSERT_TRUE(test::runEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
        auto* button = find<SoftButton>(preset);
        ASSERT_NE(button, nullptr);
        // StrongFocus lets the button take focus by Tab as well as by click.
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus);
        const QImage without = button->grab().toImage();
        // Focus is given as the Tab key would give it.
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        EXPECT_NE(button->grab().toImage(), without) << "nothing drawn for the focus";
        button->clearFocus();
        // Clearing focus has to restore the exact earlier image, so drawing the focus leaves no
        // trace behind.
        EXPECT_EQ(button->grab().toImage(), without);
    }
}

// The chosen segment of "Windows" wears the window's accent, blueDeep, in either scheme; the
// control is saved as a screenshot in both.
TEST_F(PreferencesViewTest, WindowsControlDrawsTheChosenSegmentInTheAccent) {
    const std::filesystem::path shots = ORLAVO_SCREENSHOTS;
    std::filesystem::create_directories(shots);
    // Each tuple gives the model's appearance, the accessible name of the segment that should be
    // checked, and the scheme the accent is resolved in.
    for (const auto& [appearance, segment, scheme] :
         std::vector<std::tuple<std::string, QString, Appearance>>{
             {"dark", "Windows Dark", Appearance::dark}, {"light", "Windows Light", Appearance::light}}) {
        SCOPED_TRACE(appearance);
        harness.model->setAppearance(appearance);
        // open comes after setAppearance, so the view is built already in that scheme.
        open("general");
        QCoreApplication::sendPostedEvents();
        auto* chosen = find<QAbstractButton>(segment);
        ASSERT_NE(chosen, nullptr);
        EXPECT_TRUE(chosen->isChecked());
        const QImage image = chosen->grab().toImage();
        // Inside the body, clear of the label.
        const QColor fill = image.pixelColor(8, image.height() / 2);
        const QColor accent = Theme::blueDeep().resolve(scheme);
        // Each channel may differ from the accent by at most 3.
        EXPECT_NEAR(fill.red(), accent.red(), 3);
        EXPECT_NEAR(fill.green(), accent.green(), 3);
        EXPECT_NEAR(fill.blue(), accent.blue(), 3);
        for (QAbstractButton* other :
             {find<QAbstractButton>("Windows System"),
              find<QAbstractButton>(segment == "Windows Dark" ? "Windows Light" : "Windows Dark")}) {
            ASSERT_NE(other, nullptr);
            // The unchosen segments are sampled at the same point, using the chosen segment's
            // middle height.
            const QColor rest = other->grab().toImage().pixelColor(8, image.height() / 2);
            // The red and blue distances from the accent must add up to more than 60, so an
            // unchosen segment is clearly not accent-filled. Green is not counted.
            EXPECT_GT(std::abs(rest.blue() - accent.blue()) + std::abs(rest.red() - accent.red()), 60)
                << "a segment not chosen looks chosen";
        }
        // The page scrolled to the control.
        for (QWidget* up = chosen->parentWidget(); up != nullptr; up = up->parentWidget()) {
            if (auto* page = qobject_cast<QScrollArea*>(up)) {
                page->ensureWidgetVisible(chosen);
                break;
            }
        }
        QCoreApplication::sendPostedEvents();
        // The whole window is saved after scrolling, so the screenshot shows the control in its
        // page.
        view->grab().save(
            QString::fromStdString((shots / ("settings-windows-control-" + appearance + ".png")).string()));
    }
}

// After the tab bar, every stop Tab makes on a page shows the keyboard is there: a page's scroll area
// is no stop, and each control looks different with the keyboard than without.
TEST_F(PreferencesViewTest, EveryTabStopShowsThatItHasTheKeyboard) {
    // Starting from the tab bar, Tab is pressed up to 60 times and each widget that takes focus is
    // recorded. The loop stops when focus comes back to the tab bar or stops moving. The cap of 60
    // ends the loop if focus cycles without reaching the tab bar.
    for (const std::string tab : {"general", "focus", "monitors", "privacy", "about"}) {
        SCOPED_TRACE(tab);
        open(tab);
        view->activateWindow();
        ASSERT_TRUE(test::runEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
        view->tabBar()->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops;
        for (int step = 0; step < 60; ++step) {
            QWidget* from = QApplication::focusWidget();
            ASSERT_NE(from, nullptr);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QCoreApplication::sendEvent(from, &press);
            QWidget* now = QApplication::focusWidget();
            // If focus stays put, a widget has swallowed Tab; the loop breaks and the check below
            // fails.
            if (now == view->tabBar() || now == from) {
                break;
            }
            stops.push_back(now);
        }
        EXPECT_EQ(QApplication::focusWidget(), view->tabBar()) << "Tab did not come round to the tab bar";
        for (QWidget* stop : stops) {
            SCOPED_TRACE(stop->metaObject()->className() + (" " + stop->accessibleName().toStdString()));
            EXPECT_EQ(qobject_cast<QScrollArea*>(stop), nullptr) << "a scroll area takes the keyboard";
            stop->setFocus(Qt::TabFocusReason);
            // Each stop is grabbed while it has the keyboard and again after focus goes back to
            // the tab bar; the two images must differ.
            const QImage with = stop->grab().toImage();
            view->tabBar()->setFocus(Qt::TabFocusReason);
            EXPECT_NE(stop->grab().toImage(), with) << "no ring while it has the keyboard";
        }
    }
}

// Screen readers hear the minutes, not the slider's internal position.
TEST_F(PreferencesViewTest, SliderSpeaksItsValueInMinutes) {
    // The minutes are set before open, so the slider is built at 25.
    harness.model->setMinutes(25);
    open("focus");
    auto* slider = find<QSlider>("Focus duration");
    ASSERT_NE(slider, nullptr);
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(slider);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Slider);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Focus duration");
    EXPECT_EQ(spoken->text(QAccessible::Value), "25 minutes");
    QAccessibleValueInterface* value = spoken->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toDouble(), 25.0);
    EXPECT_EQ(value->minimumValue().toDouble(), 1.0);
    EXPECT_EQ(value->maximumValue().toDouble(), 180.0);
    EXPECT_EQ(value->minimumStepSize().toDouble(), 1.0);

    // Position 2449 is announced as 24 minutes, while in the next test 2450 stores 25: positions
    // round to whole minutes at the half.
    slider->setValue(2449);
    EXPECT_EQ(spoken->text(QAccessible::Value), "24 minutes");
    // A value set through the accessibility interface is rounded and stored like a move of the
    // thumb, so 90.4 becomes 90.
    value->setCurrentValue(90.4);
    EXPECT_EQ(harness.model->minutes(), 90.0) << "set by a screen reader like a move of the thumb";
    EXPECT_EQ(spoken->text(QAccessible::Value), "90 minutes");
}

TEST_F(PreferencesViewTest, SliderStoresRoundedMinutesAndTheTextsFollow) {
    open("focus");
    auto* slider = find<QSlider>("Focus duration");
    ASSERT_NE(slider, nullptr);
    slider->setValue(2450);
    // With 2450 rounding to 25 and 2449 to 24, the model always holds whole minutes.
    EXPECT_EQ(harness.model->minutes(), 25);
    slider->setValue(2449);
    EXPECT_EQ(harness.model->minutes(), 24);
    EXPECT_EQ(slider->accessibleDescription(), "24 minutes");
    // The same slider stays, so a drag is never cut short.
    EXPECT_EQ(find<QSlider>("Focus duration"), slider);
    // A preset button sets the same model value that the slider does.
    find<SoftButton>("90 minutes")->click();
    EXPECT_EQ(harness.model->minutes(), 90.0);
}

TEST_F(PreferencesViewTest, BudgetFieldReadsTheLocale) {
    open("monitors");
    // The German locale uses a comma as the decimal separator, so "12,5" must parse as 12.5.
    view->setLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* field = find<QLineEdit>("Monthly AI budget in US dollars");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    // An empty field with the placeholder "Off" means no budget is set.
    EXPECT_EQ(field->placeholderText(), "Off");
    field->setText("12,5");
    // Emitting editingFinished by hand commits the text, as leaving the field would.
    emit field->editingFinished();
    EXPECT_EQ(harness.model->budgetUSD(), 12.5);
    field->setText("-20");
    emit field->editingFinished();
    // A negative amount is stored as 0, and the field is emptied so it shows the Off placeholder
    // again.
    EXPECT_EQ(harness.model->budgetUSD(), 0);
    EXPECT_EQ(field->text(), "");
}

TEST_F(PreferencesViewTest, ShelfClearIsOffWhileEmpty) {
    open("privacy");
    auto* clear = find<QPushButton>("Clear File shelf");
    ASSERT_NE(clear, nullptr);
    // The harness shelf starts empty, so its Clear button is disabled.
    EXPECT_FALSE(clear->isEnabled());
}

// The shield runs from blue at its top to deep blue at its bottom.
TEST_F(PreferencesViewTest, PrivacyShieldWearsTheAccentGradient) {
    open("privacy");
    auto* shield = view->findChild<QWidget*>(QStringLiteral("privacyShield"));
    ASSERT_NE(shield, nullptr);
    ASSERT_TRUE(shield->isVisibleTo(view.get()));
    // The shield is rendered into a transparent image, so only its own opaque pixels count.
    QImage image(shield->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shield->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    std::vector<int> greens;
    // On each row, the first fully opaque pixel from the left is sampled, which gives one green
    // value per row from the top of the shield down.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 255) {
                greens.push_back(image.pixelColor(x, y).green());
                break;
            }
        }
    }
    // At least 10 opaque rows are needed, and the green at the top must exceed the green at the
    // bottom by more than 10.
    ASSERT_GE(greens.size(), 10U);
    EXPECT_GT(greens.front(), greens.back() + 10);
}

TEST_F(PreferencesViewTest, ShowingTheMonitorsTabReadsTheLinkState) {
    // A .claude folder is placed in the temporary home and the link state is set to noClaude.
    // Showing the Monitors tab must read the folder and change the state to available.
    std::filesystem::create_directories(home / ".claude");
    harness.model->setClaudeLink(ClaudeLink::State::noClaude);
    open("monitors");
    EXPECT_EQ(harness.model->claudeLink(), ClaudeLink::State::available);
    harness.settle();
}

} // namespace
} // namespace orlavo
