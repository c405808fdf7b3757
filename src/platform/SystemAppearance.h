#pragma once

#include <optional>

#include <QColor>
#include <QDBusConnection>
#include <QObject>

#include "core/PanelTheme.h"

namespace orlavo {

// Whether the desktop prefers light or dark: the XDG desktop portal's colour-scheme setting while
// it states a preference, else the lightness of the application palette's window colour. The
// portal is asked without blocking, so the palette answers until the portal has.
class SystemAppearance : public QObject {
    Q_OBJECT

  public:
    // Needs the application object for the palette.
    explicit SystemAppearance(QObject* parent = nullptr);
    SystemAppearance(const QDBusConnection& bus, QObject* parent = nullptr);

    Appearance current() const;

    // The portal's values: 1 prefers dark, 2 prefers light, 0 and anything else state none.
    static std::optional<Appearance> fromColorScheme(quint32 scheme);
    static Appearance fromWindowColor(const QColor& window);

  signals:
    // Only when current() changes.
    void changed(Appearance appearance);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void takePortalValue(const QVariant& scheme);
    void update();

    std::optional<Appearance> portal_;
    Appearance palette_ = Appearance::light;
    Appearance current_ = Appearance::light;
};

} // namespace orlavo
