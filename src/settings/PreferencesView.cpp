/*
 * Builds the settings window: a tab bar over a stacked widget that holds four form pages and a
 * fixed About page, in the order of Preferences::tabs(). Each FormPage calls its build function to
 * get a SettingsForm from the model, then either leaves it alone, updates its row views in place
 * when the form kept its shape, or rebuilds its widgets. Row views turn user actions into model
 * setters or PreferencesActions calls; the model's changed signal comes back to modelChanged,
 * which refreshes the visible page so the rows show what was stored. The tab bar and the model's
 * settingsTab follow each other in both directions, with signals blocked on the way back to avoid
 * a loop. Appearance is resolved once per change and stored in the ViewContext, the palette, the
 * About page's styles and the tab icons.
 */
#include "settings/PreferencesView.h"

#include <cmath>
#include <utility>

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QStackedWidget>
#include <QTabBar>
#include <QVBoxLayout>

#include "core/StoredSettings.h"
#include "panel/controls/AccentSymbol.h"
#include "panel/controls/LeafMark.h"
#include "panel/controls/Palettes.h"
#include "panel/controls/ProgressRing.h"
#include "panel/controls/SoftButton.h"
#include "panel/controls/Symbols.h"
#include "panel/controls/TextStyles.h"
#include "panel/controls/Theme.h"
#include "panel/controls/ViewContext.h"
#include "settings/AboutTabContent.h"
#include "settings/FocusTabContent.h"
#include "settings/FormControls.h"
#include "settings/GeneralTabContent.h"
#include "settings/PreferencesActions.h"
#include "settings/PreferencesContent.h"
#include "settings/PrivacyTabContent.h"
#include "settings/SegmentButton.h"

namespace orlavo {

namespace {

// The Monitors tab, which holds the Claude Code link row.
constexpr int kMonitorsPage = 2;

// QString::fromStdString reads the bytes as UTF-8.
QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// One row of a form, updated in place while the form keeps its shape.
class RowView : public QWidget {
  public:
    using QWidget::QWidget;
    // Each override takes its own alternative with std::get, which throws std::bad_variant_access
    // for any other, so a view may only be given a row whose variant index matches the one it was
    // built from; FormPage guarantees this through sameShape.
    virtual void showContent(const SettingsRow& row) = 0;
};

// Constructing the layout with the row as parent installs it on the row; these 12 by 8 margins are
// the common inset that most row kinds share.
QHBoxLayout* rowLayout(QWidget* row) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(8);
    return layout;
}

// A title on the leading side; the caller adds the content after the stretch.
QLabel* addTitle(QHBoxLayout* layout, const std::string& title, QWidget* row) {
    // The stretch of factor 1 pushes every widget added after it to the trailing edge.
    QLabel* label = plainLabel(title, TextStyles::body(), row);
    layout->addWidget(label);
    layout->addStretch(1);
    return label;
}

// Turning off autoDefault keeps the button from becoming the default button that Enter presses
// when it has focus inside a dialog.
QPushButton* pushButton(const std::string& title, QWidget* parent) {
    auto* button = new QPushButton(text(title), parent);
    button->setAutoDefault(false);
    return button;
}

class SwitchRowView final : public RowView {
  public:
    // The setting is kept in a member, not captured, so a click writes whichever setting the row
    // shown last names.
    SwitchRowView(const SwitchRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        label_ = new SettingLabelView(row.label, this);
        layout->addWidget(label_, 1);
        toggle_ = new SwitchControl(this);
        layout->addWidget(toggle_, 0, Qt::AlignVCenter);
        setting_ = row.setting;
        // clicked comes only from the user, never from setChecked, so only real presses reach the
        // model.
        QObject::connect(toggle_, &QAbstractButton::clicked, this,
                         [this, &model](bool on) { PreferencesActions::setSwitch(model, setting_, on); });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<SwitchRow>(any);
        setting_ = row.setting;
        label_->showContent(row.label);
        toggle_->setAccessibleName(text(row.label.title));
        toggle_->setAccessibleDescription(text(row.label.detail));
        // Blocks the toggle's signals while the model's value is set, so showing a stored value
        // never looks like a user change.
        const QSignalBlocker blocker(toggle_);
        toggle_->setChecked(row.on);
        // Asks for a repaint, since the change was made while the control's signals were blocked.
        toggle_->update();
    }

  private:
    SettingLabelView* label_ = nullptr;
    SwitchControl* toggle_ = nullptr;
    SettingSwitch setting_ = SettingSwitch::hoverOpen;
};

class DisplayPickerRowView final : public RowView {
  public:
    // Each item's data holds its choice's tag, which is what the model stores as the display ID.
    DisplayPickerRowView(const DisplayPickerRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        label_ = new SettingLabelView(row.label, this);
        layout->addWidget(label_, 1);
        list_ = new QComboBox(this);
        list_->setAccessibleName(text(row.label.title));
        list_->setMinimumWidth(160);
        layout->addWidget(list_);
        // activated is emitted only for a user's pick, unlike currentIndexChanged, so clearing and
        // refilling the list in showContent never writes to the model.
        QObject::connect(list_, &QComboBox::activated, this, [this, &model](int index) {
            model.setDisplayID(list_->itemData(index).toString().toStdString());
        });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<DisplayPickerRow>(any);
        label_->showContent(row.label);
        const QSignalBlocker blocker(list_);
        // The list is refilled from the row each time, so choices that appear or disappear show
        // up; the blocker keeps clear() and addItem() from emitting.
        list_->clear();
        int chosen = -1;
        for (const Choice& choice : row.choices) {
            if (choice.chosen) {
                // The count before addItem is the new item's index: when the third choice is the
                // chosen one, count is 2 and index 2 gets selected; if several are marked, the
                // last wins, and if none is, -1 is kept.
                chosen = list_->count();
            }
            list_->addItem(text(choice.title), text(choice.tag));
        }
        // A stored screen that is gone marks no row.
        list_->setCurrentIndex(chosen);
    }

  private:
    SettingLabelView* label_ = nullptr;
    QComboBox* list_ = nullptr;
};

class SegmentedRowView final : public RowView {
  public:
    // The number of segments is fixed here; later rows with the same variant only change which
    // segment is checked.
    SegmentedRowView(const SegmentedRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        addTitle(layout, row.title, this);
        group_ = new QButtonGroup(this);
        // The segments' bodies side by side; the room between them is their rings'.
        auto* segments = new QHBoxLayout;
        segments->setSpacing(0);
        layout->addLayout(segments);
        for (const Choice& segment : row.segments) {
            auto* button = new SegmentButton(text(segment.title), this);
            button->setAccessibleName(text(row.title + " " + segment.title));
            group_->addButton(button);
            segments->addWidget(button);
            QObject::connect(button, &QAbstractButton::clicked, this,
                             [&model, tag = segment.tag] { model.setAppearance(tag); });
        }
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<SegmentedRow>(any);
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted while
        // each segment takes the model's chosen flag and restored after, which also lets no
        // segment be checked.
        group_->setExclusive(false);
        const auto buttons = group_->buttons();
        // Stops at the shorter of the two lists, so a row with more or fewer segments than buttons
        // never indexes out of range.
        for (std::size_t index = 0; index < row.segments.size() && index < std::size_t(buttons.size());
             ++index) {
            buttons[int(index)]->setChecked(row.segments[index].chosen);
        }
        group_->setExclusive(true);
    }

  private:
    QButtonGroup* group_ = nullptr;
};

class ThemePickerRowView final : public RowView {
  public:
    // The vertical margins add 4 to the usual 8, giving this taller row more room above and below.
    ThemePickerRowView(const ThemePickerRow& row, AppModel& model) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 4 + 8, 12, 4 + 8);
        column->setSpacing(static_cast<int>(ThemePickerRow::kSpacing));
        column->addWidget(plainLabel(row.title, TextStyles::body(), this));
        auto* swatches = new QHBoxLayout;
        swatches->setSpacing(static_cast<int>(ThemePickerRow::kSwatchSpacing));
        for (const ThemeSwatch& swatch : row.swatches) {
            auto* button = new SwatchButton(swatch, this);
            swatches->addWidget(button);
            buttons_.push_back(button);
            QObject::connect(button, &QAbstractButton::clicked, this,
                             [&model, theme = swatch.theme] { model.setPanelTheme(theme); });
        }
        swatches->addStretch(1);
        column->addLayout(swatches);
    }
    // Passes each swatch to the button at the same position; swatches beyond the buttons built are
    // ignored.
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<ThemePickerRow>(any);
        for (std::size_t index = 0; index < row.swatches.size() && index < buttons_.size(); ++index) {
            buttons_[index]->showContent(row.swatches[index]);
        }
    }

  private:
    std::vector<SwatchButton*> buttons_;
};

class FocusDurationRowView final : public RowView {
  public:
    // The figure is a fixed square where the ring and the number label both take its whole rect,
    // so the number sits inside the ring; a progress of 1.0 draws it as a full circle.
    FocusDurationRowView(const FocusDurationRow& row, AppModel& model) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 6 + 8, 12, 6 + 8);
        layout->setSpacing(18);
        auto* figure = new QWidget(this);
        figure->setFixedSize(int(FocusDurationRow::kFigureSize), int(FocusDurationRow::kFigureSize));
        auto* ring = new ProgressRing(FocusDurationRow::kRingLineWidth, figure);
        ring->setProgress(1.0);
        ring->setGeometry(figure->rect());
        figure_ = plainLabel("", TextStyles::system(22, QFont::Light), figure);
        figure_->setAlignment(Qt::AlignCenter);
        figure_->setGeometry(figure->rect());
        layout->addWidget(figure);

        auto* column = new QVBoxLayout;
        column->setSpacing(8);
        column->addWidget(plainLabel(row.title, TextStyles::headline(), this));
        // The range comes from the stored setting's bounds; the page step is 15 minutes in the
        // slider's raw units, which are kScale per minute, so PageUp and PageDown move a quarter
        // hour.
        slider_ = new MinutesSlider(StoredSettings::minutes.minimum, StoredSettings::minutes.maximum, this);
        slider_->setAccessibleName(text(row.accessibleName));
        slider_->setPageStep(15 * MinutesSlider::kScale);
        column->addWidget(slider_);
        auto* texts = new QHBoxLayout;
        QLabel* minimum = plainLabel(row.minimumText, TextStyles::caption2(), this);
        setRole(minimum, ColorRole::tertiary);
        value_ = plainLabel("", TextStyles::system(10, QFont::Medium), this);
        setRole(value_, ColorRole::blueDeep);
        QLabel* maximum = plainLabel(row.maximumText, TextStyles::caption2(), this);
        setRole(maximum, ColorRole::tertiary);
        texts->addWidget(minimum);
        texts->addStretch(1);
        texts->addWidget(value_);
        texts->addStretch(1);
        texts->addWidget(maximum);
        column->addLayout(texts);
        layout->addLayout(column, 1);
        // Only the user's moves write, rounded; the model's value comes back through showContent().
        QObject::connect(slider_, &QSlider::valueChanged, this,
                         [this, &model] { model.setMinutes(FocusTab::sliderMoved(slider_->minutes())); });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<FocusDurationRow>(any);
        figure_->setText(text(row.figure));
        value_->setText(text(row.accessibleValue));
        slider_->setAccessibleDescription(text(row.accessibleValue));
        // Without the blocker, setting the model's value would emit valueChanged and write the
        // value back through sliderMoved, re-rounding it and re-entering the model during its own
        // change.
        const QSignalBlocker blocker(slider_);
        slider_->setMinutes(row.sliderValue);
        slider_->setValueText(text(row.accessibleValue));
    }

  private:
    QLabel* figure_ = nullptr;
    QLabel* value_ = nullptr;
    MinutesSlider* slider_ = nullptr;
};

// Soft buttons that each write their value; used by the focus and the budget presets.
class PresetButtons {
  public:
    // The write function is copied into each button's handler with that preset's value; the parent
    // is the connection context, so the handlers end when the parent row is destroyed.
    PresetButtons(QWidget* parent, QHBoxLayout* layout, const std::vector<PresetButton>& presets,
                  std::function<void(double)> write) {
        for (const PresetButton& preset : presets) {
            auto* button = new SoftButton(text(preset.title), adaptiveColor(preset.tint), parent);
            button->setAccessibleName(text(preset.accessibleName));
            button->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(button);
            buttons_.push_back(button);
            QObject::connect(button, &QAbstractButton::clicked, parent,
                             [write, value = preset.value] { write(value); });
        }
    }
    // The buttons are fixed at construction; only their tints follow later rows, and extra presets
    // beyond the buttons are ignored.
    void showContent(const std::vector<PresetButton>& presets) {
        for (std::size_t index = 0; index < presets.size() && index < buttons_.size(); ++index) {
            buttons_[index]->setTint(adaptiveColor(presets[index].tint));
        }
    }

  private:
    std::vector<SoftButton*> buttons_;
};

class PresetRowView final : public RowView {
  public:
    PresetRowView(const PresetRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        // The optional exists because PresetButtons needs the row and its layout first; emplace
        // builds it in place, and the stretch after it keeps the buttons on the leading side.
        presets_.emplace(this, layout, row.presets, [&model](double value) { model.setMinutes(value); });
        layout->addStretch(1);
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        presets_->showContent(std::get<PresetRow>(any).presets);
    }

  private:
    std::optional<PresetButtons> presets_;
};

class LinkRowView final : public RowView {
  public:
    // The link is held by reference in the handler, so it must live as long as this row; here it
    // is the owning view's services, which outlive its pages.
    LinkRowView(const LinkRow& row, AppModel& model, const ClaudeLink& link) {
        auto* layout = rowLayout(this);
        label_ = new SettingLabelView(row.label, this);
        layout->addWidget(label_, 1);
        layout->addSpacing(8);
        button_ = pushButton("", this);
        layout->addWidget(button_, 0, Qt::AlignTop);
        QObject::connect(button_, &QPushButton::clicked, this,
                         [this, &model, &link] { PreferencesActions::pressLink(model, link, action_); });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<LinkRow>(any);
        label_->showContent(row.label);
        // With no button in the row the button is hidden and action_ keeps its last value, which
        // no click can then reach.
        button_->setVisible(row.button.has_value());
        if (row.button) {
            button_->setText(text(row.button->title));
            action_ = row.button->action;
        }
    }

  private:
    SettingLabelView* label_ = nullptr;
    QPushButton* button_ = nullptr;
    LinkAction action_ = LinkAction::connect;
};

class LastScanRowView final : public RowView {
  public:
    LastScanRowView(const LastScanRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        addTitle(layout, row.title, this);
        // A progress bar with range 0 to 0 has no known end and shows a busy animation; it is
        // shown only while the row says a scan runs.
        spinner_ = new QProgressBar(this);
        spinner_->setRange(0, 0);
        spinner_->setTextVisible(false);
        spinner_->setFixedSize(40, 6);
        spinner_->setAccessibleName(QStringLiteral("Scanning"));
        layout->addWidget(spinner_);
        text_ = plainLabel("", TextStyles::body(), this);
        setRole(text_, ColorRole::secondary);
        layout->addWidget(text_);
        QPushButton* rescan = pushButton(row.button, this);
        layout->addWidget(rescan);
        QObject::connect(rescan, &QPushButton::clicked, this, [&model] { model.rescan(); });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<LastScanRow>(any);
        spinner_->setVisible(row.spinner);
        text_->setText(text(row.text));
    }

  private:
    QProgressBar* spinner_ = nullptr;
    QLabel* text_ = nullptr;
};

class ValueRowView final : public RowView {
  public:
    // The title is updated as well as the value, because a same-shaped form may carry different
    // text in the same slot.
    explicit ValueRowView(const ValueRow& row) {
        auto* layout = rowLayout(this);
        title_ = addTitle(layout, row.title, this);
        value_ = plainLabel("", TextStyles::body(), this);
        setRole(value_, ColorRole::secondary);
        layout->addWidget(value_);
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<ValueRow>(any);
        title_->setText(text(row.title));
        value_->setText(text(row.value));
        // Reads as the title and value joined by a colon, so a screen reader hears both together.
        value_->setAccessibleName(text(row.title + ": " + row.value));
    }

  private:
    QLabel* title_ = nullptr;
    QLabel* value_ = nullptr;
};

class CalendarAccessRowView final : public RowView {
  public:
    // The open function is copied into the handler and an empty one is skipped, so a missing
    // calendar service makes the button do nothing; the row has nothing to update later.
    CalendarAccessRowView(const CalendarAccessRow& row, const std::function<void()>& open) {
        auto* layout = rowLayout(this);
        addTitle(layout, row.title, this);
        QPushButton* button = pushButton(row.button, this);
        layout->addWidget(button);
        QObject::connect(button, &QPushButton::clicked, this, [open] {
            if (open) {
                open();
            }
        });
    }
    void showContent(const SettingsRow&) override {}
};

class BudgetRowView final : public RowView {
  public:
    BudgetRowView(const BudgetRow& row, AppModel& model) {
        auto* layout = rowLayout(this);
        layout->setSpacing(6);
        addTitle(layout, row.title, this);
        field_ = new QLineEdit(this);
        field_->setPlaceholderText(text(row.placeholder));
        field_->setAccessibleName(text(row.accessibleName));
        field_->setAlignment(Qt::AlignRight);
        field_->setFixedWidth(int(BudgetRow::kFieldWidth));
        layout->addWidget(field_);
        QLabel* unit = plainLabel(row.unit, TextStyles::body(), this);
        setRole(unit, ColorRole::secondary);
        layout->addWidget(unit);
        presets_.emplace(this, layout, row.presets, [&model](double value) { model.setBudgetUSD(value); });
        // editingFinished comes on Return or when the field loses focus; enterBudget parses the
        // text in the widget's locale.
        QObject::connect(field_, &QLineEdit::editingFinished, this, [this, &model] {
            PreferencesActions::enterBudget(model, field_->text(), locale());
            // A refused entry shows the placeholder again, even when the stored 0 didn't change.
            field_->setText(MonitorsTab::formatBudget(model.budgetUSD(), locale()));
        });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        const auto& row = std::get<BudgetRow>(any);
        // While the field has the keyboard its text is left alone, so a model change elsewhere
        // never replaces what the user is typing.
        if (!field_->hasFocus()) {
            field_->setText(text(row.text));
        }
        presets_->showContent(row.presets);
    }

  private:
    QLineEdit* field_ = nullptr;
    std::optional<PresetButtons> presets_;
};

// The privacy shield, filled with the accent gradient.
class ShieldView final : public QWidget {
  public:
    // The width is at least kSymbolSize and both sides are rounded up: a measured 20.3 by 22.6
    // with a kSymbolSize of 24 gives 24 by 23.
    ShieldView(std::string symbol, QWidget* parent) : QWidget(parent), symbol_(std::move(symbol)) {
        setObjectName(QStringLiteral("privacyShield"));
        const QSizeF size = Symbols::size(symbol_, PrivacyStatementRow::kSymbolSize, QFont::Normal);
        setFixedSize(static_cast<int>(std::ceil(std::max(size.width(), PrivacyStatementRow::kSymbolSize))),
                     static_cast<int>(std::ceil(size.height())));
    }

  protected:
    // The appearance is read at each paint, so a switch between light and dark shows on the next
    // repaint without rebuilding.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        paintAccentSymbol(painter, QRectF(rect()), symbol_, PrivacyStatementRow::kSymbolSize, QFont::Normal,
                          appearanceOf(this));
    }

  private:
    std::string symbol_;
};

class PrivacyStatementRowView final : public RowView {
  public:
    // The shield is aligned to the top, so it stays level with the headline when the paragraph
    // wraps over several lines; nothing here changes after it is built.
    explicit PrivacyStatementRowView(const PrivacyStatementRow& row) {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 4 + 8, 12, 4 + 8);
        layout->setSpacing(14);
        layout->addWidget(new ShieldView(row.symbol, this), 0, Qt::AlignTop);
        auto* column = new QVBoxLayout;
        column->setSpacing(4);
        column->addWidget(plainLabel(row.headline, TextStyles::headline(), this));
        QLabel* paragraph = plainLabel(row.paragraph, TextStyles::body(), this);
        paragraph->setWordWrap(true);
        setRole(paragraph, ColorRole::secondary);
        column->addWidget(paragraph);
        layout->addLayout(column, 1);
    }
    void showContent(const SettingsRow&) override {}
};

class ResetRowView final : public RowView {
  public:
    // The clock is called at click time, so the reset gets the time of the press rather than of
    // the build.
    ResetRowView(const ResetRow& row, AppModel& model, const std::function<TimePoint()>& clock) {
        auto* layout = rowLayout(this);
        addTitle(layout, row.title, this);
        button_ = pushButton(row.button, this);
        button_->setAccessibleName(text(row.button + " " + row.title));
        layout->addWidget(button_);
        QObject::connect(button_, &QPushButton::clicked, this, [&model, clock, action = row.action] {
            PreferencesActions::reset(model, action, clock());
        });
        showContent(row);
    }
    void showContent(const SettingsRow& any) override {
        // Only the enabled state follows later rows; title, button text and action stay as built.
        button_->setEnabled(std::get<ResetRow>(any).enabled);
    }

  private:
    QPushButton* button_ = nullptr;
};

// Two forms have the same shape when sections, headers, footer presence, row counts and each row's
// variant kind all match; footer text and row contents may still differ, and those are what
// refresh updates in place.
bool sameShape(const SettingsForm& a, const SettingsForm& b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t section = 0; section < a.size(); ++section) {
        const auto& left = a[section];
        const auto& right = b[section];
        if (left.header != right.header || left.footer.has_value() != right.footer.has_value() ||
            left.rows.size() != right.rows.size()) {
            return false;
        }
        for (std::size_t row = 0; row < left.rows.size(); ++row) {
            if (left.rows[row].index() != right.rows[row].index()) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

// One tab's grouped form in a scroll area: rebuilt when its shape changes, else updated in place,
// so a slider or field keeps the keyboard while the model follows it.
class FormPage : public QScrollArea {
  public:
    // The page is a child of the view and calls build_ anew on every refresh, so it always reads
    // the model's current state.
    FormPage(PreferencesView& view, std::function<SettingsForm()> build)
        : QScrollArea(&view), view_(view), build_(std::move(build)) {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab goes from control to control; the page itself would be a stop with nothing to show.
        setFocusPolicy(Qt::NoFocus);
    }

    // The first call has no widget yet and always rebuilds; after that an equal form does nothing,
    // a same-shaped one updates in place, and any other rebuilds; form_ then holds what is shown.
    void refresh() {
        SettingsForm form = build_();
        if (widget() != nullptr && form == form_) {
            return;
        }
        if (widget() != nullptr && sameShape(form, form_)) {
            // rows_ is one flat list in form order, the order rebuild filled it, so one running
            // index across sections pairs each row with its view.
            std::size_t index = 0;
            for (std::size_t section = 0; section < form.size(); ++section) {
                if (form[section].footer) {
                    // The label exists because sameShape matched footer presence and rebuild
                    // stored one label for every section that has a footer.
                    footers_[section]->setText(text(form[section].footer->text));
                    setRole(footers_[section], form[section].footer->color);
                }
                for (const SettingsRow& row : form[section].rows) {
                    rows_[index++]->showContent(row);
                }
            }
        } else {
            rebuild(form);
        }
        form_ = std::move(form);
    }

  private:
    // std::visit picks the view for the row's alternative; the final branch compiles only for
    // ResetRow, so it takes the one kind not listed before it.
    RowView* makeRow(const SettingsRow& row, QWidget* parent) {
        AppModel& model = view_.model_;
        RowView* made = std::visit(
            [&](const auto& typed) -> RowView* {
                using Row = std::decay_t<decltype(typed)>;
                if constexpr (std::is_same_v<Row, SwitchRow>) {
                    return new SwitchRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, DisplayPickerRow>) {
                    return new DisplayPickerRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, SegmentedRow>) {
                    return new SegmentedRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, ThemePickerRow>) {
                    return new ThemePickerRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, FocusDurationRow>) {
                    return new FocusDurationRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, PresetRow>) {
                    return new PresetRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, LinkRow>) {
                    return new LinkRowView(typed, model, view_.services_.link);
                } else if constexpr (std::is_same_v<Row, LastScanRow>) {
                    return new LastScanRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, ValueRow>) {
                    return new ValueRowView(typed);
                } else if constexpr (std::is_same_v<Row, CalendarAccessRow>) {
                    return new CalendarAccessRowView(typed, view_.services_.openCalendarSettings);
                } else if constexpr (std::is_same_v<Row, BudgetRow>) {
                    return new BudgetRowView(typed, model);
                } else if constexpr (std::is_same_v<Row, PrivacyStatementRow>) {
                    return new PrivacyStatementRowView(typed);
                } else {
                    return new ResetRowView(typed, model, view_.services_.clock);
                }
            },
            row);
        // Row views are built without a parent; this puts each one into its section's group.
        made->setParent(parent);
        return made;
    }

    void rebuild(const SettingsForm& form) {
        // The scroll position and the focused row are read before the old content goes, so both
        // can be restored on the new one.
        const int scrolled = verticalScrollBar()->value();
        // The keyboard stays on the row it was on, which keeps its place when rows come or go below it.
        std::optional<std::size_t> focusedRow;
        const QWidget* focused = QApplication::focusWidget();
        // The rows are separate widgets, so at most one of them can contain the focus widget.
        for (std::size_t index = 0; focused != nullptr && index < rows_.size(); ++index) {
            if (rows_[index]->isAncestorOf(focused)) {
                focusedRow = index;
            }
        }
        // The old row pointers go at once; their widgets are deleted with the old content below.
        rows_.clear();
        // One slot per section, null where a section has no footer, so refresh can index footers_
        // by section.
        footers_.assign(form.size(), nullptr);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 16, 20, 16);
        column->setSpacing(6);
        for (std::size_t index = 0; index < form.size(); ++index) {
            const SettingsSection& section = form[index];
            // Puts 10 pixels more between sections on top of the column's spacing of 6.
            if (index > 0) {
                column->addSpacing(10);
            }
            if (!section.header.empty()) {
                QLabel* header = plainLabel(section.header, TextStyles::headline(), content);
                column->addWidget(header);
            }
            auto* group = new FormGroup(content);
            auto* rows = new QVBoxLayout(group);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            for (const SettingsRow& row : section.rows) {
                RowView* view = makeRow(row, group);
                rows->addWidget(view);
                rows_.push_back(view);
            }
            column->addWidget(group);
            if (section.footer) {
                QLabel* footer = plainLabel(section.footer->text, TextStyles::callout(), content);
                footer->setWordWrap(true);
                setRole(footer, section.footer->color);
                column->addWidget(footer);
                footers_[index] = footer;
            }
        }
        column->addStretch(1);
        // The old page may hold the control whose handler runs now: it goes once that returned.
        if (QWidget* old = takeWidget()) {
            old->setParent(this);
            old->hide();
            old->deleteLater();
        }
        setWidget(content);
        // Drawn in the view's appearance, read afresh each time it changes.
        applyRoles(content);
        // QScrollBar clamps the value to its range, so a shorter new form scrolls to its end
        // instead of failing.
        verticalScrollBar()->setValue(scrolled);
        // Focus goes to the first child in findChildren order that takes Tab focus; if the form
        // now has fewer rows than the remembered index, focus is not restored.
        if (focusedRow && *focusedRow < rows_.size()) {
            for (QWidget* child : rows_[*focusedRow]->findChildren<QWidget*>()) {
                if (child->focusPolicy() & Qt::TabFocus) {
                    child->setFocus();
                    break;
                }
            }
        }
    }

    // The page reads the view's private model and services through this reference.
    PreferencesView& view_;
    std::function<SettingsForm()> build_;
    // The form shown last, which the next refresh is compared against.
    SettingsForm form_;
    // Every row view of the page in form order, across all sections.
    std::vector<RowView*> rows_;
    // One label per section, null for sections without a footer.
    std::vector<QLabel*> footers_;
};

namespace {

// The About tab: a centred column, built once, since nothing on it changes while the program runs.
QWidget* aboutPage(const AboutContent& about, QWidget* parent) {
    // Stretches above the mark and above the footer center the mark, titles and version badge
    // vertically; the shadow's colour is set later by showAboutIn.
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setSpacing(int(AboutContent::kSpacing));
    column->addStretch(1);
    auto* mark = new LeafMark(AboutContent::kMarkSize, page);
    auto* shadow = new QGraphicsDropShadowEffect(mark);
    shadow->setBlurRadius(14);
    shadow->setOffset(0, 8);
    mark->setGraphicsEffect(shadow);
    mark->setAccessibleName({});
    column->addWidget(mark, 0, Qt::AlignHCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    QLabel* title =
        plainLabel(about.title, TextStyles::system(AboutContent::kTitleSize, QFont::DemiBold), page);
    titles->addWidget(title, 0, Qt::AlignHCenter);
    QLabel* tagline = plainLabel(about.tagline, TextStyles::body(), page);
    setRole(tagline, ColorRole::secondary);
    titles->addWidget(tagline, 0, Qt::AlignHCenter);
    column->addLayout(titles);
    QLabel* version = plainLabel(about.version, TextStyles::system(10, QFont::Medium), page);
    // The object name is how showAboutIn finds the badge and the selector its style sheet uses.
    version->setObjectName(QStringLiteral("version"));
    version->setContentsMargins(10, 4, 10, 4);
    setRole(version, about.versionColor);
    column->addWidget(version, 0, Qt::AlignHCenter);
    column->addStretch(1);
    QLabel* footer = plainLabel(about.footer, TextStyles::caption(), page);
    setRole(footer, about.footerColor);
    footer->setContentsMargins(0, 0, 0, 14);
    column->addWidget(footer, 0, Qt::AlignHCenter);
    return page;
}

// The About page's colours that are not a label's: the mark's shadow and the version badge.
void showAboutIn(QWidget* page, Appearance appearance) {
    // Every child with a drop shadow takes blueDeep at 30% opacity in the given appearance.
    for (QWidget* child : page->findChildren<QWidget*>()) {
        if (auto* shadow = qobject_cast<QGraphicsDropShadowEffect*>(child->graphicsEffect())) {
            shadow->setColor(Theme::withOpacity(Theme::blueDeep().resolve(appearance), 0.3));
        }
    }
    if (auto* version = page->findChild<QLabel*>(QStringLiteral("version"))) {
        // The badge gets haze at 80% opacity as an ARGB hex colour with rounded corners.
        version->setStyleSheet(
            QStringLiteral("QLabel#version { background: %1; border-radius: 9px; }")
                .arg(Theme::withOpacity(Theme::haze().resolve(appearance), 0.8).name(QColor::HexArgb)));
    }
}

QIcon symbolIcon(const std::string& symbol, Appearance appearance) {
    // 36 by 36 pixels at a device pixel ratio of 2 make an 18 by 18 logical icon; the fill clears
    // the pixmap, whose contents start undefined.
    QPixmap pixmap(QSize(36, 36));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    Symbols::draw(painter, QRectF(0, 0, 18, 18), symbol, 15, QFont::Normal,
                  Theme::blueDeep().resolve(appearance));
    return QIcon(pixmap);
}

} // namespace

// Tabs and pages are added in the same order, so a tab's index is its page's index and its
// position in tabs(); the four forms take indices 0 to 3 and About is 4.
PreferencesView::PreferencesView(AppModel& model, Services services, QWidget* parent)
    : QWidget(parent), model_(model), services_(std::move(services)) {
    setFixedSize(int(Preferences::kWidth), int(Preferences::kHeight));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 0);
    column->setSpacing(0);
    tabs_ = new QTabBar(this);
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    tabs_->setFocusPolicy(Qt::StrongFocus);
    tabs_->setAccessibleName(QStringLiteral("Settings tabs"));
    for (const PreferencesTab& tab : Preferences::tabs()) {
        tabs_->addTab(text(tab.title));
    }
    column->addWidget(tabs_, 0, Qt::AlignHCenter);
    pages_ = new QStackedWidget(this);
    column->addWidget(pages_, 1);

    forms_.push_back(new FormPage(
        *this, [this] { return GeneralTab::content(PreferencesActions::generalInputs(model_)); }));
    forms_.push_back(
        new FormPage(*this, [this] { return FocusTab::content(PreferencesActions::focusInputs(model_)); }));
    // Without a calendar service the Monitors tab works in UTC.
    forms_.push_back(new FormPage(*this, [this] {
        return MonitorsTab::content(PreferencesActions::monitorsInputs(
            model_, services_.batterySource, services_.calendar ? services_.calendar() : Calendar::utc(),
            locale()));
    }));
    forms_.push_back(new FormPage(*this, [this] { return PrivacyTab::content(model_.shelf().empty()); }));
    for (FormPage* form : forms_) {
        pages_->addWidget(form);
    }
    about_ = aboutPage(AboutTab::content(model_.title()), pages_);
    pages_->addWidget(about_);

    // currentChanged gives -1 when the bar has no current tab; the tag is written only when it
    // differs, so a change that came from the model does not write it again.
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index < 0) {
            return;
        }
        const std::string& tag = Preferences::tabs()[std::size_t(index)].tag;
        if (model_.settingsTab() != tag) {
            model_.setSettingsTab(tag);
        }
    });
    // Every model change reaches modelChanged with the field that changed.
    connect(&model_, &AppModel::changed, this, &PreferencesView::modelChanged);
    // Appearance comes first so the ViewContext is set before selectFromModel builds the first
    // page and applies roles to it.
    applyAppearance();
    selectFromModel();
}

int PreferencesView::currentPage() const {
    return pages_->currentIndex();
}

// Changes made while hidden refreshed nothing, so the tab and page are synced again here; showing
// the Monitors page also refreshes the link.
void PreferencesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    selectFromModel();
    refreshPage(currentPage());
    if (currentPage() == kMonitorsPage) {
        linkRowShown();
    }
}

// Ctrl+Tab and Ctrl+PageDown step forward, Ctrl+Shift+Tab (which Qt may deliver as Backtab) and
// Ctrl+PageUp step back; other keys go to QWidget.
void PreferencesView::keyPressEvent(QKeyEvent* event) {
    const bool control = event->modifiers().testFlag(Qt::ControlModifier);
    int step = 0;
    if (control && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_PageDown)) {
        step = event->modifiers().testFlag(Qt::ShiftModifier) ? -1 : 1;
    } else if (control && (event->key() == Qt::Key_Backtab || event->key() == Qt::Key_PageUp)) {
        step = -1;
    }
    if (step == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    const int count = tabs_->count();
    // Adding the count keeps the result non-negative: from tab 0 stepping back with 5 tabs gives
    // (0 - 1 + 5) % 5 = 4; the unblocked currentChanged then writes the tag to the model.
    tabs_->setCurrentIndex((tabs_->currentIndex() + step + count) % count);
    event->accept();
}

void PreferencesView::modelChanged(AppModel::Field field) {
    if (field == AppModel::Field::settingsTab) {
        // The page before is kept so the link refreshes only when Monitors has just become the
        // page shown.
        const std::optional<std::size_t> before = shownPage_;
        selectFromModel();
        if (shownPage_ == std::size_t(kMonitorsPage) && before != shownPage_ && isVisible()) {
            linkRowShown();
        }
        return;
    }
    if (field == AppModel::Field::appearance) {
        applyAppearance();
    }
    // Turning tracking on while the Monitors page is visible refreshes the link at once.
    if (field == AppModel::Field::trackClaude && model_.trackClaude() && currentPage() == kMonitorsPage &&
        isVisible()) {
        linkRowShown();
    }
    // Pages out of sight catch up when shown.
    if (isVisible()) {
        refreshPage(currentPage());
    }
}

void PreferencesView::selectFromModel() {
    // tabIndex falls back to the page shown, or General, when the model's tag names no tab.
    const std::size_t index = Preferences::tabIndex(model_.settingsTab(), shownPage_);
    shownPage_ = index;
    {
        // The blocker keeps currentChanged from writing the tag back to the model that it came
        // from.
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(int(index));
    }
    pages_->setCurrentIndex(int(index));
    refreshPage(int(index));
}

void PreferencesView::refreshPage(int index) {
    // Indices outside the form pages are ignored, which covers About at 4 and the -1 of an empty
    // stack.
    if (index >= 0 && std::size_t(index) < forms_.size()) {
        forms_[std::size_t(index)]->refresh();
    }
}

void PreferencesView::linkRowShown() {
    // The link is only refreshed while Claude tracking is on.
    if (model_.trackClaude()) {
        PreferencesActions::refreshLink(model_, services_.link);
    }
}

void PreferencesView::applyAppearance() {
    // Without a system appearance service, light is taken as the system's.
    const Appearance system = services_.systemAppearance ? services_.systemAppearance() : Appearance::light;
    const Appearance appearance = Palettes::windowAppearance(model_.scheme(), system);
    QPalette palette = Palettes::palette(appearance);
    // The tint of every control in the window.
    palette.setColor(QPalette::Highlight, Theme::blueDeep().resolve(appearance));
    setPalette(palette);
    setAutoFillBackground(true);
    // Every page reads the appearance from here, also those built before it changed.
    ViewContext::set(this, {model_.panelTheme(), appearance});
    // Before the labels' colours: a new style sheet brings back the palette of the one before.
    showAboutIn(about_, appearance);
    applyRoles(this);
    // Icons are drawn again because their colour is the appearance's blueDeep.
    for (std::size_t index = 0; index < Preferences::tabs().size(); ++index) {
        tabs_->setTabIcon(int(index), symbolIcon(Preferences::tabs()[index].symbol, appearance));
    }
}

} // namespace orlavo
