#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QFutureWatcher>
#include <QObject>

#include "core/ShelfItem.h"
#include "panel/shelf/ShelfIcon.h"

namespace orlavo {

// Finds where the shelf's files are now on a worker thread, so a folder that is slow to list, or
// never answers, holds up nothing on the GUI thread. One search runs at a time; the items asked for
// meanwhile wait together for the next one, so asks never pile up.
class ShelfFiles : public QObject {
  public:
    // Where an item's file is now, or nothing; called on a worker thread, one call at a time.
    using Resolver = std::function<std::optional<std::filesystem::path>(const ShelfItem&)>;

    // What one search found of one item.
    struct Found {
        Uuid id;
        std::optional<std::filesystem::path> file;
        // Read with the file, for its icon; empty when it is missing.
        ShelfIcon::Source icon;
    };
    // Called on this object's thread with the search's number and what it found, in the order asked.
    using Answered = std::function<void(std::uint64_t search, const std::vector<Found>& found)>;

    ShelfFiles(Resolver resolver, Answered answered, QObject* parent = nullptr);
    ~ShelfFiles() override;

    // Looks for these items' files again; the number of the search that will answer for them.
    std::uint64_t request(const std::vector<ShelfItem>& items);
    // A search is on the worker.
    bool searching() const { return searching_; }

    // Through the items' bookmarks, searching a vanished file's folder once per change of it.
    static Resolver bookmarks();
    // Where the item's bookmark last saw its file, read from the bookmark alone; nothing when it is
    // damaged.
    static std::optional<std::filesystem::path> recorded(const ShelfItem& item);

  private:
    void start();
    void finish();

    // Shared with the search on the worker, which may outlive this object.
    std::shared_ptr<const Resolver> resolver_;
    Answered answered_;
    // The search on the worker; cancelled with this object, so one not yet started never runs.
    QFutureWatcher<std::vector<Found>>* search_ = nullptr;
    std::vector<ShelfItem> waiting_;
    bool searching_ = false;
    std::uint64_t started_ = 0;
};

} // namespace orlavo
