// PhotoLibraryService.h — the photo-library work that the screens outside the photo library ask
// for: the items the picture picker offers, an item's picture, the export of items into the
// folder tree, the saving of files into the library and the deletion of items. The library that
// reads the photo library's index gives the implementation (PhotoLibraryWork, Common_photos), and
// the program installs it at launch, as it gives the library its questions' alerts:
//
//     platform::photos::PhotoLibraryService::install(std::make_shared<PhotoLibraryWork>());
//
// so that the screens, the picker among them, link nothing of the library itself (its SQLite
// index). With nothing installed the default object answers: it is not available (isAvailable),
// it offers nothing, makes no picture, writes, saves and deletes nothing; a screen checks
// isAvailable before it starts such work and tells the user kNotAvailable instead.
//
// Every function but install and shared may run long (the library reads and writes files, and a
// deletion waits for the user's answer): call them off the main thread where the screen would
// otherwise stop answering, as the screens' jobs do. Thread-safe.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

// How long work reports its progress: the caller's own object, passed on untouched to the work.
class IActionProgress;

namespace platform::photos {

class PhotoLibraryService {
public:
    // What a screen says when the photo library's work is asked of a program that has none.
    static constexpr const char* kNotAvailable = "The photo library is not available.";

    virtual ~PhotoLibraryService() = default;

    // The service the screens use from now on; null puts the default (not available) one back.
    static void install(std::shared_ptr<PhotoLibraryService> service);
    // The installed service, or the default one; never null.
    static std::shared_ptr<PhotoLibraryService> shared();

    // Whether the photo library can be reached at all.
    virtual bool isAvailable() const { return false; }
    // The items the picture picker offers, in the library's order.
    virtual std::vector<Asset> pickableAssets() { return {}; }
    // The item's picture at full size (as large as the library renders one), respectively fitted
    // into the screen's pixel size; null for a video, an unreadable item or no library.
    virtual Image fullPicture(const Asset&) { return {}; }
    virtual Image screenPicture(const Asset&) { return {}; }
    // Writes each item in order into `folder` under a free name, until the current thread is
    // cancelled, reporting to `progress` when given; answers the paths written.
    virtual std::vector<std::string> exportAssets(const std::vector<Asset>&, const std::string& folder,
                                                  IActionProgress* progress) {
        (void)folder;
        (void)progress;
        return {};
    }
    // Saves the picture and video files into the library (and into `album` when given) on the
    // calling thread, until it is cancelled, reporting to `progress`; the library posts
    // "PhotoImportFinishedNotification" with the counts when it ends.
    virtual void importFiles(const std::vector<std::string>& files, std::shared_ptr<IActionProgress> progress,
                             const std::optional<AssetCollection>& album) {
        (void)files;
        (void)progress;
        (void)album;
    }
    // Deletes the items in one change once the user has confirmed; whether they were deleted.
    [[nodiscard]] virtual bool deleteAssets(const std::vector<Asset>&) { return false; }
};

}  // namespace platform::photos
