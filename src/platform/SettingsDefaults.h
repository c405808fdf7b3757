#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include "platform/UserDefaults.h"

namespace orlavo {

// The settings in an INI file through QSettings: Orlavo/Orlavo.ini under the XDG config folder.
// The file is read once, whole, when the store is made; values written by this class keep their
// kind across a restart, and a hand-edited value is read by its text ("true"/"false" for a
// Boolean, a number in C-locale form). Changes reach the file at a flush, which QSettings writes
// through a temporary file renamed over it, keeping its permission bits.
//
// QSettings skips lines it doesn't understand and drops them at its next write, so a file that is
// not INI through and through, when loaded or before any write, is never written: the store then
// keeps changes in memory only. A write that fails leaves them unsaved for the next flush.
class SettingsDefaults final : public UserDefaults {
  public:
    SettingsDefaults();
    explicit SettingsDefaults(const QString& file);
    ~SettingsDefaults() override;
    SettingsDefaults(const SettingsDefaults&) = delete;
    SettingsDefaults& operator=(const SettingsDefaults&) = delete;

    QString fileName() const { return file_; }

    bool contains(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    std::optional<std::string> data(std::string_view key) const override;

    void setBoolean(std::string_view key, bool value) override;
    void setNumber(std::string_view key, double value) override;
    void setText(std::string_view key, std::string_view value) override;
    void setData(std::string_view key, std::string_view bytes) override;

    bool flush() override;
    std::optional<Problem> problem() const override { return problem_; }

    // What keeps the bytes from being an INI file Qt reads whole, or nothing: they must be UTF-8
    // text without control characters whose every line, split as Qt splits them, is blank, a
    // [section], a key=value pair or a ; comment, with names Qt can read back. A backslash joins
    // the next line to this one, except in a comment; a quote must close on its own line.
    static std::optional<std::string> iniFault(QByteArrayView bytes);

  private:
    void load();
    // Why the file as it is now on disk must not be written, or nothing.
    std::optional<Problem> readFault() const;
    QVariant value(std::string_view key) const;
    void set(std::string_view key, QVariant value);

    QString file_;
    std::map<QString, QVariant> values_;
    std::set<QString> unsaved_;
    std::optional<Problem> problem_;
};

} // namespace orlavo
