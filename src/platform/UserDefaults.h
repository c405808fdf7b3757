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

    // Why changes may last only until the program ends.
    struct Problem {
        enum class Kind {
            // The file could not be read whole, so it is never written: what it holds stays.
            unreadable,
            // The last write failed (a full disk, a folder that takes no new file).
            unwritable,
        };
        Kind kind = Kind::unwritable;
        std::string text;

        friend bool operator==(const Problem&, const Problem&) = default;
    };

    // Writes the changes not yet written. False when they could not be written: they are then kept
    // in memory, and each later flush tries again unless the file could not be read whole.
    virtual bool flush() = 0;
    // Nothing while changes are kept. An unreadable file stays so until the program ends; a write
    // problem goes with the next write that succeeds.
    virtual std::optional<Problem> problem() const = 0;
};

} // namespace orlavo
