#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabBar>

#include "model/AppModelFakes.h"
#include "panel/Controls.h"
#include "settings/FormControls.h"
#include "settings/PreferencesView.h"
#include "support/TemporaryFolder.h"

namespace orlavo {
namespace {

class PreferencesViewTest : public ::testing::Test {
  protected:
    PreferencesViewTest() { harness.make(); }

    PreferencesView& open(const std::string& tab) {
        harness.model->setSettingsTab(tab);
        PreferencesView::Services services{ClaudeLink({home.path(), "/opt/Orlavo/bin/Orlavo", false}),
                                           BatterySource::upower,
                                           [] { return Calendar::utc(); },
                                           [this] { return harness.current; },
                                           [] { return Appearance::light; },
                                           {}};
        view = std::make_unique<PreferencesView>(*harness.model, std::move(services));
        view->show();
        return *view;
    }

    template <typename Widget> Widget* find(const QString& accessibleName) {
        for (Widget* widget : view->findChildren<Widget*>()) {
            if (widget->accessibleName() == accessibleName && widget->isVisibleTo(view.get())) {
                return widget;
            }
        }
        return nullptr;
    }

    test::TemporaryFolder home;
    test::ModelHarness harness;
    std::unique_ptr<PreferencesView> view;
};

TEST_F(PreferencesViewTest, OpensOnTheModelsTabAndWritesTheChosenOne) {
    open("monitors");
    EXPECT_EQ(view->currentPage(), 2);
    view->tabBar()->setCurrentIndex(1);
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
    QCoreApplication::sendEvent(view->tabBar(), &right);
    EXPECT_EQ(harness.model->settingsTab(), "focus");
    QKeyEvent next(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::sendEvent(view.get(), &next);
    EXPECT_EQ(harness.model->settingsTab(), "monitors");
    QKeyEvent back(QEvent::KeyPress, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    QCoreApplication::sendEvent(view.get(), &back);
    QCoreApplication::sendEvent(view.get(), &back);
    QCoreApplication::sendEvent(view.get(), &back);
    EXPECT_EQ(harness.model->settingsTab(), "about") << "wraps around";
    EXPECT_EQ(view->currentPage(), 4);
}

TEST_F(PreferencesViewTest, UnknownTagOpensGeneral) {
    open("nope");
    EXPECT_EQ(view->currentPage(), 0);
}

TEST_F(PreferencesViewTest, SwitchWritesThroughTheModel) {
    open("general");
    auto* hover = find<SwitchControl>("Open on hover");
    ASSERT_NE(hover, nullptr);
    EXPECT_TRUE(hover->isChecked());
    hover->click();
    EXPECT_FALSE(harness.model->hoverOpen());
    harness.model->setHoverOpen(true);
    EXPECT_TRUE(hover->isChecked()) << "a change made elsewhere shows at once";
}

TEST_F(PreferencesViewTest, KeyboardStaysOnTheSwitchWhenRowsComeAndGo) {
    open("monitors");
    view->activateWindow();
    ASSERT_TRUE(test::runEventsUntil([&] { return QApplication::activeWindow() == view.get(); }));
    auto* claude = find<SwitchControl>("Claude Code");
    ASSERT_NE(claude, nullptr);
    claude->setFocus();
    claude->click();
    EXPECT_FALSE(harness.model->trackClaude());
    auto* after = find<SwitchControl>("Claude Code");
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(after->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), after);
    harness.settle();
}

TEST_F(PreferencesViewTest, SliderStoresRoundedMinutesAndTheTextsFollow) {
    open("focus");
    auto* slider = find<QSlider>("Focus duration");
    ASSERT_NE(slider, nullptr);
    slider->setValue(2450);
    EXPECT_EQ(harness.model->minutes(), 25);
    slider->setValue(2449);
    EXPECT_EQ(harness.model->minutes(), 24);
    EXPECT_EQ(slider->accessibleDescription(), "24 minutes");
    // The same slider stays, so a drag is never cut short.
    EXPECT_EQ(find<QSlider>("Focus duration"), slider);
    find<SoftButton>("90 minutes")->click();
    EXPECT_EQ(harness.model->minutes(), 90.0);
}

TEST_F(PreferencesViewTest, BudgetFieldReadsTheLocale) {
    open("monitors");
    view->setLocale(QLocale(QLocale::German, QLocale::Germany));
    auto* field = find<QLineEdit>("Monthly AI budget in US dollars");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "Off");
    field->setText("12,5");
    emit field->editingFinished();
    EXPECT_EQ(harness.model->budgetUSD(), 12.5);
    field->setText("-20");
    emit field->editingFinished();
    EXPECT_EQ(harness.model->budgetUSD(), 0);
    EXPECT_EQ(field->text(), "");
}

TEST_F(PreferencesViewTest, ShelfClearIsOffWhileEmpty) {
    open("privacy");
    auto* clear = find<QPushButton>("Clear File shelf");
    ASSERT_NE(clear, nullptr);
    EXPECT_FALSE(clear->isEnabled());
}

// The shield runs from blue at its top to deep blue at its bottom.
TEST_F(PreferencesViewTest, PrivacyShieldWearsTheAccentGradient) {
    open("privacy");
    auto* shield = view->findChild<QWidget*>(QStringLiteral("privacyShield"));
    ASSERT_NE(shield, nullptr);
    ASSERT_TRUE(shield->isVisibleTo(view.get()));
    QImage image(shield->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    shield->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    std::vector<int> greens;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y).alpha() == 255) {
                greens.push_back(image.pixelColor(x, y).green());
                break;
            }
        }
    }
    ASSERT_GE(greens.size(), 10U);
    EXPECT_GT(greens.front(), greens.back() + 10);
}

TEST_F(PreferencesViewTest, ShowingTheMonitorsTabReadsTheLinkState) {
    std::filesystem::create_directories(home / ".claude");
    harness.model->setClaudeLink(ClaudeLink::State::noClaude);
    open("monitors");
    EXPECT_EQ(harness.model->claudeLink(), ClaudeLink::State::available);
    harness.settle();
}

} // namespace
} // namespace orlavo
