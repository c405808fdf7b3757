#include "platform/SettingsDefaults.h"

#include <QByteArray>
#include <QFile>
#include <QSettings>

namespace orlavo {

namespace {

QString keyString(std::string_view key) {
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

bool blank(char c) {
    return c == ' ' || c == '\t';
}

QByteArrayView trimmed(QByteArrayView line) {
    while (!line.isEmpty() && blank(line.front())) {
        line = line.sliced(1);
    }
    while (!line.isEmpty() && blank(line.back())) {
        line.chop(1);
    }
    return line;
}

// A backslash that is not itself escaped joins the next line to this one.
bool continues(QByteArrayView line) {
    qsizetype backslashes = 0;
    while (backslashes < line.size() && line[line.size() - 1 - backslashes] == '\\') {
        ++backslashes;
    }
    return backslashes % 2 == 1;
}

bool iniLine(QByteArrayView line) {
    line = trimmed(line);
    if (line.isEmpty() || line.front() == ';') {
        return true;
    }
    if (line.front() == '[') {
        return line.size() > 2 && line.back() == ']';
    }
    const qsizetype equals = line.indexOf('=');
    return equals > 0 && !trimmed(line.first(equals)).isEmpty();
}

UserDefaults::Problem cannotRead(const QString& file, const std::string& why) {
    return {UserDefaults::Problem::Kind::unreadable,
            "can't read the settings file " + file.toStdString() + ": " + why};
}

} // namespace

SettingsDefaults::SettingsDefaults()
    : SettingsDefaults(QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orlavo"),
                                 QStringLiteral("Orlavo"))
                           .fileName()) {}

SettingsDefaults::SettingsDefaults(const QString& file) : file_(file) {
    load();
}

SettingsDefaults::~SettingsDefaults() {
    flush();
}

std::optional<std::string> SettingsDefaults::iniFault(QByteArrayView bytes) {
    if (!bytes.isValidUtf8()) {
        return "it is not UTF-8 text";
    }
    int number = 0;
    bool continued = false;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') {
            ++end;
        }
        const QByteArrayView line = bytes.sliced(start, end - start);
        ++number;
        for (const char c : line) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7f) {
                return "line " + std::to_string(number) + " holds a control character";
            }
        }
        if (!continued && !iniLine(line)) {
            return "line " + std::to_string(number) + " is not a [section], a key=value pair or a ; comment";
        }
        continued = continues(line);
        // One line end: "\r\n", "\n" or "\r".
        const bool crlf = end + 1 < bytes.size() && bytes[end] == '\r' && bytes[end + 1] == '\n';
        start = end + (crlf ? 2 : 1);
    }
    return std::nullopt;
}

std::optional<UserDefaults::Problem> SettingsDefaults::readFault() const {
    QFile file(file_);
    if (!file.exists()) {
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        return cannotRead(file_, file.errorString().toStdString());
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return cannotRead(file_, file.errorString().toStdString());
    }
    if (auto fault = iniFault(bytes)) {
        return cannotRead(file_, *fault);
    }
    return std::nullopt;
}

void SettingsDefaults::load() {
    problem_ = readFault();
    QSettings settings(file_, QSettings::IniFormat);
    // QSettings parses a section only when it is first asked for one of its keys, and only then
    // sets its status: asking for every key parses them all.
    for (const QString& key : settings.allKeys()) {
        values_[key] = settings.value(key);
    }
    if (!problem_ && settings.status() != QSettings::NoError) {
        problem_ = cannotRead(file_, settings.status() == QSettings::FormatError ? "Qt can't parse it"
                                                                                 : "Qt can't open it");
    }
}

bool SettingsDefaults::flush() {
    if (problem_ && problem_->kind == Problem::Kind::unreadable) {
        return false;
    }
    // After a failed write the changes are still unsaved, so this tries again.
    if (unsaved_.empty()) {
        return true;
    }
    // Checked again: the file may have been edited since it was read, and QSettings would rewrite
    // one it can't parse whole. The check narrows that to the moment between it and the write.
    if (auto fault = readFault()) {
        problem_ = std::move(fault);
        return false;
    }
    QSettings settings(file_, QSettings::IniFormat);
    // A temporary file renamed over the old one, never a write in place.
    settings.setAtomicSyncRequired(true);
    for (const QString& key : unsaved_) {
        settings.setValue(key, values_[key]);
    }
    settings.sync();
    switch (settings.status()) {
    case QSettings::NoError:
        unsaved_.clear();
        problem_.reset();
        return true;
    case QSettings::FormatError:
        problem_ = cannotRead(file_, "Qt can't parse it");
        return false;
    case QSettings::AccessError:
        problem_ = Problem{Problem::Kind::unwritable, "can't write the settings file " + file_.toStdString()};
        return false;
    }
    return false;
}

QVariant SettingsDefaults::value(std::string_view key) const {
    const auto found = values_.find(keyString(key));
    return found == values_.end() ? QVariant() : found->second;
}

void SettingsDefaults::set(std::string_view key, QVariant value) {
    QString name = keyString(key);
    values_.insert_or_assign(name, std::move(value));
    unsaved_.insert(std::move(name));
}

bool SettingsDefaults::contains(std::string_view key) const {
    return values_.find(keyString(key)) != values_.end();
}

std::optional<bool> SettingsDefaults::boolean(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Bool) {
        return stored.toBool();
    }
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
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
    const QVariant stored = value(key);
    if (stored.typeId() == QMetaType::Double) {
        return stored.toDouble();
    }
    if (stored.typeId() == QMetaType::QString) {
        bool ok = false;
        const double number = stored.toString().trimmed().toDouble(&ok);
        if (ok) {
            return number;
        }
    }
    return std::nullopt;
}

std::optional<std::string> SettingsDefaults::text(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QString) {
        return std::nullopt;
    }
    return stored.toString().toStdString();
}

std::optional<std::string> SettingsDefaults::data(std::string_view key) const {
    const QVariant stored = value(key);
    if (stored.typeId() != QMetaType::QByteArray) {
        return std::nullopt;
    }
    const QByteArray bytes = stored.toByteArray();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

void SettingsDefaults::setBoolean(std::string_view key, bool value) {
    set(key, value);
}

void SettingsDefaults::setNumber(std::string_view key, double value) {
    set(key, value);
}

void SettingsDefaults::setText(std::string_view key, std::string_view value) {
    set(key, keyString(value));
}

void SettingsDefaults::setData(std::string_view key, std::string_view bytes) {
    set(key, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace orlavo
