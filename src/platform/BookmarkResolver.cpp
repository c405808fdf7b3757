#include "platform/BookmarkResolver.h"

#include <algorithm>
#include <utility>

#include <sys/stat.h>

namespace orlavo {

namespace {

// File systems stamp times in steps (a clock tick, or two seconds on FAT): a folder changed within
// this long of its search may change again under the same stamp, so that search is not kept.
constexpr std::time_t kStampStep = 2;

bool same(const std::timespec& a, const std::timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

bool BookmarkResolver::Stamp::operator==(const Stamp& other) const {
    return device == other.device && inode == other.inode && same(modified, other.modified) &&
           same(changed, other.changed);
}

BookmarkResolver::BookmarkResolver(Find find, Clock clock)
    : find_(std::move(find)), clock_(std::move(clock)) {
    if (!find_) {
        find_ = [](const FileBookmark& bookmark) { return bookmark.resolve(); };
    }
    if (!clock_) {
        clock_ = [] {
            std::timespec now{};
            ::clock_gettime(CLOCK_REALTIME, &now);
            return now;
        };
    }
}

std::optional<BookmarkResolver::Stamp> BookmarkResolver::stampOf(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        return std::nullopt;
    }
    return Stamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                 info.st_mtim, info.st_ctim};
}

std::optional<std::filesystem::path> BookmarkResolver::resolve(const FileBookmark& bookmark) {
    // Still where it was: the one answer that needs no search.
    struct stat info {};
    if (::stat(bookmark.path.c_str(), &info) == 0) {
        return bookmark.path;
    }
    const std::timespec now = clock_();
    const std::optional<Stamp> folder = stampOf(bookmark.path.parent_path());
    const auto kept = std::find_if(kept_.begin(), kept_.end(),
                                   [&](const Search& search) { return search.bookmark == bookmark; });
    if (folder && kept != kept_.end() && kept->folder == *folder) {
        return kept->found;
    }
    if (kept != kept_.end()) {
        kept_.erase(kept);
    }
    // Stamped before the search: a change during it makes the next look search again.
    std::optional<std::filesystem::path> found = find_(bookmark);
    const bool settled = folder && folder->modified.tv_sec + kStampStep < now.tv_sec &&
                         folder->changed.tv_sec + kStampStep < now.tv_sec;
    if (settled) {
        if (kept_.size() >= kKept) {
            kept_.erase(kept_.begin());
        }
        kept_.push_back({bookmark, *folder, found});
    }
    return found;
}

} // namespace orlavo
