#pragma once

#include <map>
#include <string>
#include <variant>

#include "platform/UserDefaults.h"

namespace orlavo {

// Settings held in memory, for tests: values keep the kind they were written with, and a flush
// stands for a write of the settings file.
class MemoryDefaults final : public UserDefaults {
  public:
    struct Data {
        std::string bytes;
        friend bool operator==(const Data&, const Data&) = default;
    };
    using Value = std::variant<bool, double, std::string, Data>;

    // Every value, for tests to seed and inspect.
    std::map<std::string, Value, std::less<>> values;
    // Counts every write, also one that stores an equal value.
    int writes = 0;
    // Counts the flushes that had changes to write and wrote them: the file writes.
    int flushes = 0;
    // Set to play a file that could not be read whole: nothing is written any more.
    std::optional<std::string> trouble;
    // While true, a flush with changes to write fails as a full disk would; the changes wait for
    // the next flush.
    bool failWrites = false;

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
    std::optional<Problem> problem() const override;
    // Changes since the last successful flush.
    bool unsaved() const { return unsaved_; }

  private:
    template <typename T> std::optional<T> get(std::string_view key) const;
    void set(std::string_view key, Value value);

    bool unsaved_ = false;
    // Why the last flush failed, until one succeeds.
    std::optional<std::string> writeTrouble_;
};

} // namespace orlavo
