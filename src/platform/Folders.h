#pragma once

#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orlavo::Folders {

struct Entry {
    std::string name;
    // A folder itself; a link to one is not.
    bool isFolder = false;
};

// The entries of a folder in listing order, without "." and ".."; nothing when it can't be listed.
std::optional<std::vector<Entry>> list(const std::filesystem::path& folder);

// Visits the entries below a folder that are not folders, depth first in listing order, leaving out
// names that start with "." and everything inside such folders; links are not followed. Only entries
// whose name `wanted` accepts are visited, with their folder and their content modification time
// (links followed; absent when it can't be read). False when the folder itself can't be listed; a
// subfolder that can't be is passed over. `wanted` may be called from several threads at once.
bool walkFiles(const std::filesystem::path& root, const std::function<bool(std::string_view name)>& wanted,
               const std::function<void(const std::filesystem::path& folder, std::string_view name,
                                        std::optional<timespec> modified)>& visit);

} // namespace orlavo::Folders
