#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orlavo {

// The user's saved settings: values of four kinds under short keys. Each getter gives nothing when
// the key is absent or holds a value it can't read as its kind, so callers can tell a missing
// key (contains) from a malformed one.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    virtual bool contains(std::string_view key) const = 0;
    virtual std::optional<bool> boolean(std::string_view key) const = 0;
    virtual std::optional<double> number(std::string_view key) const = 0;
    virtual std::optional<std::string> text(std::string_view key) const = 0;
    // Bytes stored as data; a text under the key is not data.
    virtual std::optional<std::string> data(std::string_view key) const = 0;

    // A write is read back at once but reaches the file only with the next flush, so a burst of
    // changes costs one write. What is unsaved when the store goes away is written then.
    virtual void setBoolean(std::string_view key, bool value) = 0;
    virtual void setNumber(std::string_view key, double value) = 0;
    virtual void setText(std::string_view key, std::string_view value) = 0;
    virtual void setData(std::string_view key, std::string_view bytes) = 0;

    // Writes the changes made since the last flush. False when they could not be written; they are
    // then kept in memory only.
    virtual bool flush() = 0;
    // Why changes last only until the program ends (the file could not be read whole, or a write
    // failed); nothing while they are kept. Once set it stays, and nothing is written any more.
    virtual std::optional<std::string> problem() const = 0;
};

} // namespace orlavo
