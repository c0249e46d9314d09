/*
 * Steers each item extracted from an archive in the local-documents list to a place where an album
 * screen or the photo library can show it. A choice in the album picker comes back through
 * onSelectedDirectory, which stores it with chooseDestination before selectDirectory is called.
 * For each extracted item moveSoureToDestination then calls redirect, which reads that stored
 * choice, moves, imports or discards the item, and names the folder that received it so that
 * listings can be refreshed. The choice is therefore shared state: it has to be set before the
 * extraction runs, and redirect uses it up.
 */
#include "photolibrary/PhotoZeltoLocalDocument.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <utility>
#include <vector>

#include "Common/Utils/files/FileMoveUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/photos/PhotoLibraryImport.h"
#include "Common/Utils/photos/PhotoZeltoUtils.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "photolibrary/PhotoZeltoManager.h"
#include "photolibrary/ViewDocumentController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace ui = platform::ui;

namespace {

constexpr const char* kLogClass = "PhotoZeltoLocalDocument";

bool isRealFolder(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

// The files left in the archive, for the alert after the extraction: their names and the types an
// album takes.
void tellNotExtracted(const std::vector<std::string>& names, NotPlaced* notPlaced) {
    // A null notPlaced means the caller wants no names; the files are discarded all the same.
    if (!notPlaced) return;
    std::string types;
    // Joins the types with commas and no leading one: jpg and png give "jpg, png".
    for (const auto& e : USupportFile::albumMediaExtension()) types += (types.empty() ? "" : ", ") + e;
    *notPlaced = {names, AlbumExtraction::kNotExtractedKey, types};
}

}  // namespace

// ---- The album redirect ----

std::string AlbumExtraction::chooseDestination(const std::string& folder, bool isSystem,
                                               const std::optional<platform::photos::AssetCollection>& album) {
    // Both fields are set directly, not through setAssetsgroup: that setter takes "no album" for
    // "no library", which would lose a choice of "All Photos".
    toLibrary_ = isSystem;
    assetsgroup_ = isSystem ? album : std::nullopt;
    // The pictures pass through the default album on their way into the library.
    if (isSystem) return PhotoZeltoManager::kDefaultAlbumName;
    const std::string docs = FileUtil::documentDirectory();
    // The "/" after the prefix must match too. With Documents at /a/Documents, /a/Documents/.Trip
    // gives ".Trip", while /a/Documents2/x and the root itself fall through to "".
    if (folder.size() > docs.size() && folder.compare(0, docs.size(), docs) == 0 && folder[docs.size()] == '/')
        return folder.substr(docs.size() + 1);
    return {};
}

std::string AlbumExtraction::redirect(const std::string& path, const std::string& desPath, std::string* receiving,
                                      NotPlaced* notPlaced) {
    // Cleared first, so that every early return below leaves it empty; moveSoureToDestination
    // takes empty as "no listing to refresh".
    if (receiving) receiving->clear();
    // A library choice applies to the one extraction it started.
    if (std::exchange(toLibrary_, false)) {
        auto exporter = PhotoLibraryImport::instanse(nullptr, true);
        // The album is set before the import starts, and the exchange leaves none behind for a
        // later extraction.
        exporter->setAssetGroup(std::exchange(assetsgroup_, std::nullopt));
        exporter->importFilesToLibrary({path});
        // The copy goes whatever the library made of it: the library reports its own failures.
        FileUtil::removeScratch(path);
        // Nothing lies at desPath here; only the empty receiving tells the caller so.
        return desPath;
    }
    // Every place below Documents is an album (or inside one), whose grid shows only pictures and
    // videos: anything else would be out of sight there, so it is not extracted and the user is
    // told which files were left in the archive.
    if (isRealFolder(path)) {
        // This changes the extracted copy itself: the hidden files are gone from it before the
        // move below.
        const std::vector<std::string> dropped = AlbumPlaces::dropFilesAlbumsHide(path);
        if (!dropped.empty()) tellNotExtracted(dropped, notPlaced);
        // Both conditions count: a folder that was already empty in the archive dropped nothing,
        // so it goes on and is still placed.
        if (!dropped.empty() && !AlbumPlaces::holdsAnyFile(path)) {
            FileUtil::removeScratch(path);
            return desPath;
        }
    } else if (!UAudioCommonUtil::isSupportPhotoOrVideo(path)) {
        tellNotExtracted({FileUtil::getFileName(desPath)}, notPlaced);
        FileUtil::removeScratch(path);
        return desPath;
    }
    const std::string docs = FileUtil::documentDirectory();
    std::string folder = FileUtil::getFileDirectory(desPath);
    std::string name = FileUtil::getFileName(desPath);
    // Only items planned for the root itself are redirected. One planned for a folder below it
    // keeps its planned folder and name.
    if (folder == docs) {
        if (isRealFolder(path)) {
            name = PhotoZeltoUtils::getDocumentAlbumName(name);  // a folder becomes an album
        } else {
            folder = PhotoZeltoUtils::getDefaultAlbum(true);  // a file goes into the default album
        }
    }
    // The no-replace move: a name taken since it was chosen makes the item take the next free one.
    platform::Error error;
    const std::string went = FileMoveUtil::moveItemToFreeName(path, folder, name, &error);
    if (went.empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "{} -> {}/{} failed ({})", path, folder, name, error.code);
        return desPath;
    }
    // A folder placed in the root is itself the receiving album; otherwise it is the folder around
    // the item. Trip extracted to the root reports the new album, a.jpg reports the default album.
    if (receiving) *receiving = folder == docs ? went : folder;
    return went;
}

// ---- The list ----

std::string PhotoZeltoLocalDocument::shownItemPath() const { return PhotoZeltoUtils::localDocumentFullPath(); }

AccessGate::Opened PhotoZeltoLocalDocument::openedLocks() const {
    return FileManagerController::openedLocks().with(AccessGate::localDocumentsLock());
}

std::shared_ptr<FileManagerController> PhotoZeltoLocalDocument::createArchiveController() {
    return ViewDocumentController::instance();
}

std::shared_ptr<ui::ViewController> PhotoZeltoLocalDocument::createFileTranser() {
    auto picker = PhotoZeltoManager::instance();
    picker->setTransferType(1);
    // The cast goes down to this class first, because FileTransferDelete is a separate base. The
    // list must be alive at this call: the picker decides here, once, whether it is a picker
    // screen.
    picker->setTransferDelegate(
        std::weak_ptr<FileTransferDelete>(std::static_pointer_cast<PhotoZeltoLocalDocument>(selfController())));
    picker->setIsPickDirectory(true);
    return picker;
}

void PhotoZeltoLocalDocument::openPickerController() {
    // Drops a library choice left from an earlier pick, so that it cannot steer the next
    // extraction.
    setAssetsgroup(std::nullopt);
    // With several rows selected the last one counts. With none the picker still opens, but
    // onSelectedDirectory ignores its answer.
    pickingArchive_ = selectedRows().empty() ? std::string() : selectedRows().back();
    presentScreen(createFileTranser(), false, true);
}

void PhotoZeltoLocalDocument::onSelectedDirectory(const std::string& folder, int, bool isSystem,
                                                  const std::optional<platform::photos::AssetCollection>& album) {
    if (pickingArchive_.empty()) return;
    const std::string relative = chooseDestination(folder, isSystem, album);
    // The selection is put back to the archive remembered when the picker opened. Clearing
    // pickingArchive_ afterwards makes a second answer from the same picker do nothing.
    selectedRows() = {pickingArchive_};
    pickingArchive_.clear();
    selectDirectory(relative, 0);
}

std::string PhotoZeltoLocalDocument::moveSoureToDestination(const std::string& path, const std::string& desPath,
                                                            NotPlaced* notPlaced) {
    std::string receiving;
    const std::string went = redirect(path, desPath, &receiving, notPlaced);
    if (!receiving.empty()) {
        // The listing that shows the receiving folder refreshes its counts ("/" for the root).
        const std::string docs = FileUtil::documentDirectory();
        // Receiving Documents/.Trip gives "/", and Documents/.Trip/Sub gives "/.Trip". This relies
        // on redirect never reporting the root itself: its parent path is shorter than docs, and
        // substr would throw.
        std::string parent = FileUtil::getFileDirectory(receiving);
        parent = parent == docs ? std::string("/") : parent.substr(docs.size());
        platform::performOnMain(
            [parent] {
                platform::NotificationCenter::defaultCenter().postNotification(kParentChangeNotification, parent);
            },
            false);
    }
    return went;
}

void PhotoZeltoLocalDocument::createToolbarItems(const std::shared_ptr<ui::Toolbar>&) {
    // The buttons hold only a weak reference, so the screen and its toolbar do not keep each other
    // alive; a tap after the list is gone does nothing.
    std::weak_ptr<PhotoZeltoLocalDocument> weak = std::static_pointer_cast<PhotoZeltoLocalDocument>(selfController());
    auto act = [weak](void (PhotoZeltoLocalDocument::*fn)()) {
        return [weak, fn] {
            if (auto s = weak.lock()) ((*s).*fn)();
        };
    };
    auto rename =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Compose, act(&PhotoZeltoLocalDocument::renameFiles));
    auto zip = ControlUtil::createCustomBarButtonItem("Compression.png", act(&PhotoZeltoLocalDocument::compressFile));
    auto email = ControlUtil::createCustomBarButtonItem("mailto.png", act(&PhotoZeltoLocalDocument::emailFile));
    auto allSelect =
        ControlUtil::createCustomBarButtonItem("SelectAll.png", act(&PhotoZeltoLocalDocument::allSelectFile));
    allSelect->setTag(kNotAllSelectedTag);
    // The inner button carries the same tag as its item, so both start out as "not all selected".
    if (auto b = std::dynamic_pointer_cast<ui::Button>(allSelect->customView())) b->setTag(kNotAllSelectedTag);
    auto trash =
        ControlUtil::createSystemBarButtonItem(ui::SystemItem::Trash, act(&PhotoZeltoLocalDocument::deleteItems));
    auto paste = ControlUtil::createCustomBarButtonItem("Paste.png", act(&PhotoZeltoLocalDocument::pasteFile));
    const bool nameOrder = displayType() == kDisplayName;
    auto order = ControlUtil::createCustomBarButtonItem(nameOrder ? "order_asc.png" : "order_dec.png",
                                                        act(&PhotoZeltoLocalDocument::orderChange));
    auto copyItem = ControlUtil::createCustomBarButtonItem("Copy.png", act(&PhotoZeltoLocalDocument::copy));
    auto space = [] { return ControlUtil::createSpaceItem(); };
    ToolItems noEdit;
    toolbarEditAddOtherItems(noEdit);
    noEdit.insert(noEdit.end(), {order, space(), allSelect});
    // The keyed list serves later look-ups, then come the bar outside editing and the bar while
    // editing. An item enabled or disabled by key must be in the first list as well as in a bar.
    setToolItems({{"EDIT_ITEM", rename},
                  {kZipItem, zip},
                  {kEmailItem, email},
                  {kAllSelectItem, allSelect},
                  {kDeleteItem, trash},
                  {kPasteItem, paste},
                  {kOrderItem, order}},
                 std::move(noEdit),
                 {trash, space(), rename, space(), copyItem, space(), paste, space(), zip, space(), allSelect});
}
