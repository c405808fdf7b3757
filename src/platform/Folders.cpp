#include "platform/Folders.h"
#include "platform/ParallelWork.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orlavo::Folders {

namespace {

class OpenFolder {
  public:
    OpenFolder(int at, const char* path) : fd_(::openat(at, path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
    ~OpenFolder() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;

    int fd() const { return fd_; }

    std::optional<std::vector<Entry>> entries() const {
        if (fd_ < 0) {
            return std::nullopt;
        }
        std::vector<Entry> listed;
        if (!forEachEntry(fd_, [&](std::string_view name, unsigned char type) {
                listed.push_back({std::string(name), isFolder(type, name)});
            })) {
            return std::nullopt;
        }
        return listed;
    }

  private:
    bool isFolder(unsigned char type, std::string_view name) const {
        if (type != DT_UNKNOWN) {
            return type == DT_DIR;
        }
        // Some file systems don't report the type in the listing.
        struct stat info {};
        return ::fstatat(fd_, name.data(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
    }

    int fd_;
};

} // namespace

bool forEachEntry(int fd, const std::function<void(std::string_view name, unsigned char type)>& visit) {
    // Straight from the kernel: a walk over thousands of logs is mostly system calls, and the
    // directory stream would add two more for every folder.
    alignas(dirent64) std::array<char, 32'768> buffer;
    while (true) {
        const ssize_t count = ::getdents64(fd, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return count == 0;
        }
        for (ssize_t offset = 0; offset < count;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer.data() + offset);
            offset += entry->d_reclen;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") {
                visit(name, entry->d_type);
            }
        }
    }
}

std::optional<std::vector<Entry>> list(const std::filesystem::path& folder) {
    return OpenFolder(AT_FDCWD, folder.c_str()).entries();
}

namespace {

using Wanted = std::function<bool(std::string_view name)>;

// One folder of a walk, read whole: its entries, the times of the wanted files among them, and the
// folders to go into.
struct Node {
    explicit Node(std::filesystem::path path) : folder(std::move(path)) {}

    std::filesystem::path folder;
    bool listed = false;
    std::vector<Entry> entries;
    // By entry: whether it is wanted, and its time read while the folder was open.
    std::vector<std::optional<std::optional<timespec>>> found;
    // By entry: the folders walked into.
    std::vector<std::unique_ptr<Node>> inside;
};

void read(Node& node, const Wanted& wanted) {
    const OpenFolder opened(AT_FDCWD, node.folder.c_str());
    auto entries = opened.entries();
    if (!entries) {
        return;
    }
    node.listed = true;
    node.entries = std::move(*entries);
    node.found.resize(node.entries.size());
    node.inside.resize(node.entries.size());
    for (std::size_t i = 0; i < node.entries.size(); ++i) {
        const Entry& entry = node.entries[i];
        if (entry.name.starts_with('.')) {
            continue;
        }
        if (entry.isFolder) {
            node.inside[i] = std::make_unique<Node>(node.folder / entry.name);
            continue;
        }
        if (!wanted(entry.name)) {
            continue;
        }
        struct stat info {};
        node.found[i] = ::fstatat(opened.fd(), entry.name.c_str(), &info, 0) == 0
                            ? std::optional<timespec>(info.st_mtim)
                            : std::nullopt;
    }
}

// Reads every folder of the tree, a few side by side.
void readTree(Node& top, const Wanted& wanted) {
    constexpr unsigned kReaders = 4;
    visitTree(
        std::min(kReaders, std::max(1u, std::thread::hardware_concurrency())), std::vector<Node*>{&top},
        [&](Node& node) { read(node, wanted); },
        [](Node& node, std::vector<Node*>& waiting) {
            for (const auto& inside : node.inside) {
                if (inside) {
                    waiting.push_back(inside.get());
                }
            }
        });
}

} // namespace

bool walkFiles(const std::filesystem::path& root, const Wanted& wanted,
               const std::function<void(const std::filesystem::path& folder, std::string_view name,
                                        std::optional<timespec> modified)>& visit) {
    Node top(root);
    readTree(top, wanted);
    if (!top.listed) {
        return false;
    }
    // Depth first in listing order, whatever order the folders were read in.
    std::vector<std::pair<const Node*, std::size_t>> path = {{&top, 0}};
    while (!path.empty()) {
        auto& [node, next] = path.back();
        if (next == node->entries.size()) {
            path.pop_back();
            continue;
        }
        const std::size_t index = next++;
        const Node* inside = node->inside[index].get();
        if (inside && inside->listed) {
            path.emplace_back(inside, 0);
        } else if (node->found[index]) {
            visit(node->folder, node->entries[index].name, *node->found[index]);
        }
    }
    return true;
}

} // namespace orlavo::Folders
