#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariant>

namespace orlavo {

// One of the XDG desktop portal's settings, asked without blocking (ReadOne, else the older Read)
// and followed through the portal's change signal. Reports each value it learns, unwrapped.
class PortalSetting : public QObject {
    Q_OBJECT

  public:
    PortalSetting(const QDBusConnection& bus, QString group, QString key, QObject* parent = nullptr);

  signals:
    void valueChanged(const QVariant& value);

  private slots:
    void settingChanged(const QDBusMessage& message);

  private:
    void ask(const QString& method);
    void take(const QVariant& value);

    QDBusConnection bus_;
    QString group_;
    QString key_;
};

} // namespace orlavo
