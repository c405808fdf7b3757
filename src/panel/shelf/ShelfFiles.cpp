/*
 * Looks up where shelf files are now, using a Resolver on Qt's global thread pool with one search
 * at a time, and reports back on this object's thread. request merges items by id into waiting_.
 * start moves the whole waiting list into a task whose QPromise feeds the watcher. The watcher's
 * finished signal calls finish, which answers with that search's number and starts the next search
 * if items were asked for meanwhile.
 */
#include "panel/shelf/ShelfFiles.h"

#include <algorithm>
#include <utility>

#include <QPromise>
#include <QThreadPool>

#include "model/AppModel.h"
#include "platform/BookmarkResolver.h"
#include "platform/FileBookmark.h"

namespace orlavo {

ShelfFiles::ShelfFiles(Resolver resolver, Answered answered, QObject* parent)
    : QObject(parent), resolver_(std::make_shared<const Resolver>(std::move(resolver))),
      answered_(std::move(answered)), search_(new QFutureWatcher<std::vector<Found>>(this)) {
    connect(search_, &QFutureWatcherBase::finished, this, &ShelfFiles::finish);
}

ShelfFiles::~ShelfFiles() {
    search_->future().cancel();
}

ShelfFiles::Resolver ShelfFiles::bookmarks() {
    return [resolver = std::make_shared<BookmarkResolver>()](const ShelfItem& item) {
        return AppModel::resolve(item, resolver.get());
    };
}

std::optional<std::filesystem::path> ShelfFiles::recorded(const ShelfItem& item) {
    const auto bookmark = FileBookmark::fromData(item.bookmark);
    if (!bookmark) {
        return std::nullopt;
    }
    return bookmark->path;
}

std::uint64_t ShelfFiles::request(const std::vector<ShelfItem>& items) {
    for (const ShelfItem& item : items) {
        // An id that is already waiting is replaced by the newer item in place, so the list keeps
        // one entry per id.
        const auto same = [&](const ShelfItem& waiting) { return waiting.id == item.id; };
        if (const auto found = std::find_if(waiting_.begin(), waiting_.end(), same);
            found != waiting_.end()) {
            *found = item;
        } else {
            waiting_.push_back(item);
        }
    }
    // The items asked for now go out with the next search, numbered started_ + 1; with search 3
    // running, this returns 4.
    if (searching_) {
        return started_ + 1;
    }
    // An empty shelf has nothing to look for.
    if (!waiting_.empty()) {
        start();
    }
    return started_;
}

void ShelfFiles::start() {
    searching_ = true;
    ++started_;
    auto promise = std::make_shared<QPromise<std::vector<Found>>>();
    search_->setFuture(promise->future());
    QThreadPool::globalInstance()->start(
        [promise, resolver = resolver_, items = std::exchange(waiting_, {})] {
            promise->start();
            // A search cancelled before it began skips the lookups but still finishes, so the
            // watcher is not left waiting.
            if (!promise->isCanceled()) {
                std::vector<Found> found;
                found.reserve(items.size());
                for (const ShelfItem& item : items) {
                    Found entry{item.id, (*resolver)(item), {}};
                    if (entry.file) {
                        entry.icon = ShelfIcon::source(*entry.file);
                    }
                    found.push_back(std::move(entry));
                }
                promise->addResult(std::move(found));
            }
            promise->finish();
        });
}

void ShelfFiles::finish() {
    searching_ = false;
    // A cancelled search added no result, so nothing is answered for it.
    if (search_->future().resultCount() > 0) {
        answered_(started_, search_->result());
    }
    // answered_ may call request, which starts a search itself because searching_ is already
    // false; checking again keeps a second search from starting.
    if (!searching_ && !waiting_.empty()) {
        start();
    }
}

} // namespace orlavo
