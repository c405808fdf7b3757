/*
 * Keeps settings in memory for tests. Each key holds one variant value, and a reader asking for
 * another type gets nothing. Setters mark the store unsaved, and flush clears that mark unless the
 * test has set trouble or failWrites. problem reports either condition.
 */
#include "platform/MemoryDefaults.h"

namespace orlavo {

template <typename T> std::optional<T> MemoryDefaults::get(std::string_view key) const {
    const auto found = values.find(key);
    if (found == values.end()) {
        return std::nullopt;
    }
    // A key stored with another type gives nothing: after setNumber("k", 1), boolean("k") is
    // empty.
    const T* value = std::get_if<T>(&found->second);
    return value ? std::optional<T>(*value) : std::nullopt;
}

void MemoryDefaults::set(std::string_view key, Value value) {
    ++writes;
    unsaved_ = true;
    values.insert_or_assign(std::string(key), std::move(value));
}

bool MemoryDefaults::contains(std::string_view key) const {
    return values.find(key) != values.end();
}

std::optional<bool> MemoryDefaults::boolean(std::string_view key) const {
    return get<bool>(key);
}

std::optional<double> MemoryDefaults::number(std::string_view key) const {
    return get<double>(key);
}

std::optional<std::string> MemoryDefaults::text(std::string_view key) const {
    return get<std::string>(key);
}

std::optional<std::string> MemoryDefaults::data(std::string_view key) const {
    const auto value = get<Data>(key);
    return value ? std::optional<std::string>(value->bytes) : std::nullopt;
}

void MemoryDefaults::setBoolean(std::string_view key, bool value) {
    set(key, value);
}

void MemoryDefaults::setNumber(std::string_view key, double value) {
    set(key, value);
}

void MemoryDefaults::setText(std::string_view key, std::string_view value) {
    set(key, std::string(value));
}

void MemoryDefaults::setData(std::string_view key, std::string_view bytes) {
    set(key, Data{std::string(bytes)});
}

bool MemoryDefaults::flush() {
    // A store that could not be read never saves, and it keeps reporting itself unreadable.
    if (trouble) {
        return false;
    }
    // With no change since the last successful flush, nothing is counted as written.
    if (!unsaved_) {
        return true;
    }
    // A failed write leaves the values unsaved, so a later flush without failWrites saves them and
    // clears the problem.
    if (failWrites) {
        writeTrouble_ = "can't write the settings file: no space left on device";
        return false;
    }
    ++flushes;
    unsaved_ = false;
    writeTrouble_.reset();
    return true;
}

std::optional<UserDefaults::Problem> MemoryDefaults::problem() const {
    if (trouble) {
        return Problem{Problem::Kind::unreadable, *trouble};
    }
    if (writeTrouble_) {
        return Problem{Problem::Kind::unwritable, *writeTrouble_};
    }
    return std::nullopt;
}

} // namespace orlavo
