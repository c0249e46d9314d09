// ReaderTestSupport.h — what the reader tests share: a reader made by the factory for a fixture,
// the tree and the disk as sets of relative paths, and a progress receiver that records (and can
// cancel the job on) what it hears.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../ArchiveFixtures.h"
#include "Common/Utils/files/IActionProgress.h"
#include "archive/core/ArchiveBase.h"
#include "archive/core/ArchiveReaders.h"
#include "archive/core/ZipEntry.h"
#include "platform/foundation/Thread.h"

namespace reader_test {

namespace fs = std::filesystem;

// Every path of the tree below the root, without the leading "/" of folders made on the way.
inline std::set<std::string> treePaths(const std::shared_ptr<ZipEntry>& root) {
    std::set<std::string> out;
    std::vector<std::shared_ptr<ZipEntry>> stack{root};
    while (!stack.empty()) {
        auto e = stack.back();
        stack.pop_back();
        for (auto& c : e->children()) {
            std::string p = c->path();
            if (!p.empty() && p[0] == '/') p.erase(0, 1);
            out.insert(p);
            stack.push_back(c);
        }
    }
    return out;
}

// The entry at `path` ("a/b/", "a/b/c.txt"), or null.
inline std::shared_ptr<ZipEntry> find(const std::shared_ptr<ZipEntry>& root, const std::string& path) {
    std::vector<std::shared_ptr<ZipEntry>> stack{root};
    while (!stack.empty()) {
        auto e = stack.back();
        stack.pop_back();
        for (auto& c : e->children()) {
            std::string p = c->path();
            if (!p.empty() && p[0] == '/') p.erase(0, 1);
            if (p == path) return c;
            stack.push_back(c);
        }
    }
    return nullptr;
}

// Every item below `dir`, relative ("a/b"), links not followed.
inline std::set<std::string> diskItems(const fs::path& dir) {
    std::set<std::string> out;
    if (!fs::exists(dir)) return out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it)
        out.insert(it->path().lexically_relative(dir).string());
    return out;
}

inline int64_t code(const IArchive& a) { return a.archiveError() ? a.archiveError()->code : 0; }

// Records progress; cancels the job's thread at the first report when asked to.
class Progress : public IActionProgress {
public:
    explicit Progress(bool cancelAtFirst = false) : cancelAtFirst_(cancelAtFirst) {}
    void progressFinished(uint64_t bytes) override {
        finished.push_back(bytes);
        if (cancelAtFirst_) platform::Thread::current()->cancel();
    }
    void progressUpdateCurrentSize(uint64_t size) override {
        positions.push_back(size);
        if (cancelAtFirst_) platform::Thread::current()->cancel();
    }
    std::vector<uint64_t> finished;
    std::vector<uint64_t> positions;

private:
    bool cancelAtFirst_;
};

// A reader of a reader fixture, chosen by the factory.
struct Reader {
    explicit Reader(const std::string& fixture, std::shared_ptr<IActionProgress> progress = nullptr,
                    uint64_t encoding = ArchiveBase::kNoFileEncoding)
        : root(ZipEntry::rootEntry()),
          reader(
              ArchiveReaders::readerFor(archive_fixtures::readerPath(fixture), root, progress, std::nullopt, encoding)),
          progress_(std::move(progress)) {}
    std::shared_ptr<ZipEntry> root;
    std::shared_ptr<ArchiveBase> reader;

private:
    std::shared_ptr<IActionProgress> progress_;
};

}  // namespace reader_test
