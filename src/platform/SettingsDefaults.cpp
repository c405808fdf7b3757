#include "platform/SettingsDefaults.h"

#include <QByteArray>
#include <QSettings>
#include <QVariant>

namespace orlavo {

namespace {

QString keyString(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

} // namespace

SettingsDefaults::SettingsDefaults()
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            QStringLiteral("Orlavo"), QStringLiteral("Orlavo"))) {}

SettingsDefaults::SettingsDefaults(const QString& file)
    : settings_(std::make_unique<QSettings>(file, QSettings::IniFormat)) {}

SettingsDefaults::~SettingsDefaults() = default;

QString SettingsDefaults::fileName() const {
    return settings_->fileName();
}

bool SettingsDefaults::contains(std::string_view key) const {
    return settings_->contains(keyString(key));
}

std::optional<bool> SettingsDefaults::boolean(std::string_view key) const {
    const QVariant value = settings_->value(keyString(key));
    if (value.typeId() == QMetaType::Bool) {
        return value.toBool();
    }
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true")) {
            return true;
        }
        if (text == QLatin1String("false")) {
            return false;
        }
    }
    return std::nullopt;
}

std::optional<double> SettingsDefaults::number(std::string_view key) const {
    const QVariant value = settings_->value(keyString(key));
    if (value.typeId() == QMetaType::Double) {
        return value.toDouble();
    }
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SettingsDefaults::text(std::string_view key) const {
    const QVariant value = settings_->value(keyString(key));
    if (value.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return value.toString().toStdString();
}

std::optional<std::string> SettingsDefaults::data(std::string_view key) const {
    const QVariant value = settings_->value(keyString(key));
    if (value.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QByteArray bytes = value.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void SettingsDefaults::setBoolean(std::string_view key, bool value) {
    settings_->setValue(keyString(key), value);
    settings_->sync();
}

void SettingsDefaults::setNumber(std::string_view key, double value) {
    settings_->setValue(keyString(key), value);
    settings_->sync();
}

void SettingsDefaults::setText(std::string_view key, std::string_view value) {
    settings_->setValue(keyString(key), keyString(value));
    settings_->sync();
}

void SettingsDefaults::setData(std::string_view key, std::string_view bytes) {
    settings_->setValue(keyString(key), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    settings_->sync();
}

} // namespace orlavo
