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

// Calls visit(name, type) for each entry the kernel lists in the open folder `fd`, in listing order,
// without "." and ".."; `type` is the listing's DT_ value (DT_UNKNOWN where the file system doesn't
// say); `name.data()` is NUL-terminated, so it can go to the *at() calls. False when the listing
// fails; what was visited before stays visited.
bool forEachEntry(int fd, const std::function<void(std::string_view name, unsigned char type)>& visit);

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
