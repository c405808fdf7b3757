#pragma once

#include <string>

#include <QAbstractButton>
#include <QSlider>
#include <QWidget>

#include "core/PanelTheme.h"
#include "panel/controls/SoftButton.h"
#include "settings/SettingsRows.h"

class QLabel;

namespace orlavo {

// The appearance the settings window draws in, from the nearest view context.
Appearance appearanceOf(const QWidget* widget);
QColor roleColor(const QWidget* widget, RoleColor color);

// An on/off switch: a capsule with a knob, blueDeep when on. Space toggles it.
class SwitchControl : public QAbstractButton {
    Q_OBJECT

  public:
    explicit SwitchControl(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {38, 22}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A slider over minutes in hundredths, so a stored fraction shows exactly where the thumb sits.
// Screen readers get the minutes and the text given for them, not the hundredths.
class MinutesSlider : public QSlider {
    Q_OBJECT

  public:
    static constexpr int kScale = 100;

    MinutesSlider(double minimum, double maximum, QWidget* parent = nullptr);
    double minutes() const;
    void setMinutes(double minutes);
    // The value as spoken, for example "25 minutes".
    QString valueText() const { return valueText_; }
    void setValueText(const QString& text);

  private:
    QString valueText_;
};

// A symbol drawn like a text glyph, hidden from accessibility.
class SymbolView : public QWidget {
    Q_OBJECT

  public:
    SymbolView(std::string symbol, double pointSize, QFont::Weight weight, ColorRole color, double width,
               QWidget* parent = nullptr);
    void setSymbol(std::string symbol);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string symbol_;
    double pointSize_;
    QFont::Weight weight_;
    ColorRole color_;
    double width_;
};

// A settings row's label: the symbol, then the title over the detail.
class SettingLabelView : public QWidget {
    Q_OBJECT

  public:
    explicit SettingLabelView(const SettingLabel& label, QWidget* parent = nullptr);
    void showContent(const SettingLabel& label);

  private:
    SymbolView* symbol_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
};

// One island template: the swatch with its border, its name under it.
class SwatchButton : public QAbstractButton {
    Q_OBJECT

  public:
    explicit SwatchButton(const ThemeSwatch& swatch, QWidget* parent = nullptr);
    void showContent(const ThemeSwatch& swatch);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    ThemeSwatch swatch_;
};

// The inset rounded group behind a section's rows.
class FormGroup : public QWidget {
    Q_OBJECT

  public:
    explicit FormGroup(QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A label for texts that come from outside or hold markup-like characters: always plain text.
QLabel* plainLabel(const std::string& text, const QFont& font, QWidget* parent = nullptr);
void setRole(QLabel* label, ColorRole role);
// Resolves every role label under the widget again, after the appearance changed.
void applyRoles(QWidget* root);

} // namespace orlavo
