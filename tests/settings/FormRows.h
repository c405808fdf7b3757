#pragma once

#include <string>
#include <variant>
#include <vector>

#include "settings/SettingsRows.h"

namespace orlavo::test {

// Every row of one kind in the form, in order.
template <typename Row> std::vector<Row> rowsOf(const SettingsForm& form) {
    std::vector<Row> rows;
    for (const SettingsSection& section : form) {
        for (const SettingsRow& row : section.rows) {
            if (const Row* match = std::get_if<Row>(&row)) {
                rows.push_back(*match);
            }
        }
    }
    return rows;
}

inline std::vector<std::string> headers(const SettingsForm& form) {
    std::vector<std::string> all;
    for (const SettingsSection& section : form) {
        all.push_back(section.header);
    }
    return all;
}

// The titles of the switches, in order.
inline std::vector<std::string> switchTitles(const SettingsForm& form) {
    std::vector<std::string> titles;
    for (const SwitchRow& row : rowsOf<SwitchRow>(form)) {
        titles.push_back(row.label.title);
    }
    return titles;
}

} // namespace orlavo::test
