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

bool lineEnd(char c) {
    return c == '\n' || c == '\r';
}

// One line as QSettings reads an INI file, which is not always one line of the file: a ; not in
// quotes ends it, a backslash takes the next byte along (a line end too), and a quote runs on
// until the next one, across line ends.
struct IniLine {
    qsizetype start = 0;
    qsizetype size = 0;
    // Where the = outside quotes is, or -1.
    qsizetype equals = -1;
    // A line end inside quotes joined the next line to this one.
    bool runsOn = false;
};

// Follows Qt 6.4's own reading step by step, so the check sees the lines Qt sees. Leading
// whitespace, blank lines and comments (a ; first on a line, up to its end whatever it ends with)
// are skipped. False once nothing is left.
bool nextIniLine(QByteArrayView data, qsizetype& position, IniLine& line) {
    const auto space = [](char c) { return blank(c) || lineEnd(c); };
    line = IniLine{};
    qsizetype start = position;
    while (start < data.size() && space(data[start])) {
        ++start;
    }
    bool inQuotes = false;
    qsizetype i = start;
    while (i < data.size()) {
        const char c = data[i++];
        if (c == '=') {
            if (!inQuotes && line.equals == -1) {
                line.equals = i - 1;
            }
        } else if (lineEnd(c)) {
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                --i;
                break;
            } else {
                line.runsOn = true;
            }
        } else if (c == '\\') {
            if (i < data.size()) {
                const char escaped = data[i++];
                // "\r\n" and "\n\r" are one line end.
                if (i < data.size() && lineEnd(escaped) && lineEnd(data[i]) && data[i] != escaped) {
                    ++i;
                }
            }
        } else if (c == '"') {
            inQuotes = !inQuotes;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < data.size() && !lineEnd(data[i])) {
                    ++i;
                }
                while (i < data.size() && space(data[i])) {
                    ++i;
                }
                start = i;
            } else if (!inQuotes) {
                --i;
                break;
            }
        }
    }
    position = i;
    line.start = start;
    line.size = i - start;
    return line.size > 0;
}

// A key or section name as Qt reads it: a backslash separates groups, %XX and %UXXXX stand for a
// character. Qt's own number parsing decides what an escape is, so the check can't drift from it.
QString unescapedKey(QByteArrayView key) {
    const QString decoded = QString::fromUtf8(key);
    QString result;
    qsizetype i = 0;
    while (i < decoded.size()) {
        const QChar c = decoded[i];
        if (c == u'\\') {
            result += u'/';
            ++i;
            continue;
        }
        if (c != u'%' || i == decoded.size() - 1) {
            result += c;
            ++i;
            continue;
        }
        qsizetype digits = 2;
        qsizetype first = i + 1;
        if (decoded[first] == u'U') {
            ++first;
            digits = 4;
        }
        bool ok = false;
        const ushort code =
            first + digits <= decoded.size() ? QStringView(decoded).mid(first, digits).toUShort(&ok, 16) : 0;
        if (!ok) {
            result += u'%';
            ++i;
            continue;
        }
        result += QChar(code);
        i = first + digits;
    }
    return result;
}

// Qt lists such a name but can't read its value back, and rewrites it as another name.
bool emptyGroup(const QString& name) {
    return name.isEmpty() || name.startsWith(u'/') || name.endsWith(u'/') ||
           name.contains(QLatin1String("//"));
}

// Whether Qt reads the line as what it says: a [section] with nothing after it, or a key=value
// pair, each with a name Qt can read back, and never running on into the next line.
bool readAsWritten(QByteArrayView data, const IniLine& line) {
    if (line.runsOn) {
        return false;
    }
    const QByteArrayView text = data.sliced(line.start, line.size);
    if (text.front() == '[') {
        const qsizetype close = text.indexOf(']');
        if (close == -1 || !trimmed(text.sliced(close + 1)).isEmpty()) {
            return false;
        }
        return !emptyGroup(unescapedKey(text.sliced(1, close - 1).trimmed()));
    }
    if (line.equals == -1) {
        return false;
    }
    return !emptyGroup(unescapedKey(data.sliced(line.start, line.equals - line.start).trimmed()));
}

// The 1-based line of the file that holds the byte at the position.
int lineNumber(QByteArrayView data, qsizetype position) {
    int number = 1;
    for (qsizetype i = 0; i < position; ++i) {
        if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == data.size() || data[i + 1] != '\n'))) {
            ++number;
        }
    }
    return number;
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
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if ((byte < 0x20 && !lineEnd(bytes[i]) && bytes[i] != '\t') || byte == 0x7f) {
            return "line " + std::to_string(lineNumber(bytes, i)) + " holds a control character";
        }
    }
    qsizetype position = 0;
    IniLine line;
    while (nextIniLine(bytes, position, line)) {
        if (!readAsWritten(bytes, line)) {
            return "line " + std::to_string(lineNumber(bytes, line.start)) +
                   " is not a [section], a key=value pair or a ; comment";
        }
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
