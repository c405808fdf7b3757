#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QWidget>

#include "claude/ClaudeLink.h"
#include "core/Calendar.h"
#include "core/PanelTheme.h"
#include "core/Time.h"
#include "model/AppModel.h"
#include "settings/MonitorsTabContent.h"

class QScrollArea;
class QStackedWidget;
class QTabBar;

namespace orlavo {

class FormPage;

// The settings window's content: the tab bar over the five pages, each painted from its builder.
// Every change goes through the model's setters; the view keeps no copy of a setting.
class PreferencesView : public QWidget {
    Q_OBJECT

  public:
    struct Services {
        ClaudeLink link;
        BatterySource batterySource = BatterySource::upower;
        std::function<Calendar()> calendar;
        std::function<TimePoint()> clock;
        std::function<Appearance()> systemAppearance;
        std::function<void()> openCalendarSettings;
    };

    PreferencesView(AppModel& model, Services services, QWidget* parent = nullptr);

    QTabBar* tabBar() const { return tabs_; }
    // The page shown, as its index in the tab order.
    int currentPage() const;
    // For the owner to call when the desktop's light or dark setting changed.
    void applyAppearance();

  protected:
    void showEvent(QShowEvent* event) override;
    // Ctrl+Tab and Ctrl+Page Down move to the next tab, with Shift or Page Up to the previous one.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    friend class FormPage;
    void modelChanged(AppModel::Field field);
    void selectFromModel();
    void refreshPage(int index);
    // The link row comes into view: read the state afresh.
    void linkRowShown();

    AppModel& model_;
    Services services_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    std::vector<FormPage*> forms_;
    QWidget* about_ = nullptr;
    std::optional<std::size_t> shownPage_;
};

} // namespace orlavo
