#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/FileBookmark.h"

namespace orlavo {

// Resolves file bookmarks, keeping what the search of a vanished file's folder found until that
// folder changes: a shelf looked at again and again lists each such folder once per change of it.
// One thread at a time.
class BookmarkResolver {
  public:
    // Looks for the file where it was and in its folder.
    using Find = std::function<std::optional<std::filesystem::path>(const FileBookmark&)>;
    // The time now, as the file system stamps changes.
    using Clock = std::function<std::timespec()>;

    // FileBookmark::resolve and the real-time clock unless a test gives its own.
    explicit BookmarkResolver(Find find = {}, Clock clock = {});

    // As FileBookmark::resolve.
    std::optional<std::filesystem::path> resolve(const FileBookmark& bookmark);

    // At most this many searches are kept; the oldest goes first.
    static constexpr std::size_t kKept = 64;

  private:
    // A folder as it was when it was searched; any change of its entries changes its times.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::timespec modified{};
        std::timespec changed{};

        bool operator==(const Stamp& other) const;
    };
    struct Search {
        FileBookmark bookmark;
        Stamp folder;
        std::optional<std::filesystem::path> found;
    };

    static std::optional<Stamp> stampOf(const std::filesystem::path& folder);

    Find find_;
    Clock clock_;
    std::vector<Search> kept_;
};

} // namespace orlavo
