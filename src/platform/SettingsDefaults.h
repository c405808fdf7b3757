#pragma once

#include <memory>

#include <QString>

#include "platform/UserDefaults.h"

class QSettings;

namespace orlavo {

// The settings in an INI file through QSettings: Orlavo/Orlavo.conf under the XDG config folder.
// Values written by this class keep their kind across a restart; a hand-edited value is read by
// its text ("true"/"false" for a Boolean, a number in C-locale form). QSettings replaces the file
// atomically on every write and leaves a file it could not read alone.
class SettingsDefaults final : public UserDefaults {
  public:
    SettingsDefaults();
    explicit SettingsDefaults(const QString& file);
    ~SettingsDefaults() override;

    QString fileName() const;

    bool contains(std::string_view key) const override;
    std::optional<bool> boolean(std::string_view key) const override;
    std::optional<double> number(std::string_view key) const override;
    std::optional<std::string> text(std::string_view key) const override;
    std::optional<std::string> data(std::string_view key) const override;

    void setBoolean(std::string_view key, bool value) override;
    void setNumber(std::string_view key, double value) override;
    void setText(std::string_view key, std::string_view value) override;
    void setData(std::string_view key, std::string_view bytes) override;

  private:
    std::unique_ptr<QSettings> settings_;
};

} // namespace orlavo
