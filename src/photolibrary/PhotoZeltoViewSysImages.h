// PhotoZeltoViewSysImages.h — one album of the device photo library (or the whole library, the
// album list's "All Photos" row) as a grid of tiles: a Name/Date sort bar over the grid (every new
// screen starts with the name order, ascending), the toolbar of the library actions, the picture
// viewer on a tap, and the album picker for copying the selection to another library album or
// bringing pictures into this one. Inside the album picker the same screen is the destination
// album (it only offers "Choose") or the source of items (it selects from the start).
//
// Its jobs run one at a time on a worker thread of their own under the busy overlay: adding the
// selection to another library album, deleting it from the library (after the confirmation),
// zipping it into the Documents root, mailing it. Each job works on a copy of the selection taken
// on the main thread when it starts; a new job cancels the running one and waits for it to end
// before it begins. The overlay's Cancel stops the add, zip and mail jobs between two items.
//
// Main thread only; the jobs reach the screen only through their frame (a job whose screen is gone
// or has started another job changes nothing on it).
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/files/IActionProgress.h"
#include "app/screens/ScreenJobs.h"
#include "photolibrary/ELCAssetTablePicker.h"
#include "photolibrary/FileTransferDelete.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/photos/values/PhotoLibraryChange.h"
#include "platform/ui/controllers/AlertController.h"

namespace platform {
class Thread;
}
class UEmail;

class PhotoZeltoViewSysImages : public ELCAssetTablePicker,
                                public platform::ui::AlertViewDelegate,
                                public FileTransferDelete {
public:
    static constexpr const char* kZipItem = "ZIP_ITEM";
    static constexpr const char* kCopyItem = "COPY_ITEM";
    static constexpr const char* kEmailItem = "EMAIL_ITEM";
    static constexpr const char* kDeleteItem = "DELETE_ITEM";
    static constexpr int64_t kDeleteSheetTag = 80002;
    static constexpr const char* kImportFinishedNotification = "PhotoImportFinishedNotification";
    // The mail item: at most this many items of at most this many bytes in all.
    static constexpr size_t kMaxMailItems = 19;
    static constexpr uint64_t kMaxMailBytes = 62914560;
    // The delete job waits this long after the library change before it reloads.
    static constexpr double kDeleteReloadDelay = 0.1;
    enum DisplayType : int { kDisplayName = 0, kDisplayDate = 1 };
    static constexpr int kTransferCopy = 1;

    static std::shared_ptr<PhotoZeltoViewSysImages> instance() { return std::make_shared<PhotoZeltoViewSysImages>(); }
    ~PhotoZeltoViewSysImages() override;

    // ---- Roles inside the album picker ----
    // The screen that opened the picker this screen runs in (not owned); none outside a picker.
    void setTransferDelegate(std::weak_ptr<FileTransferDelete> d) {
        transferDelegate_ = std::move(d);
        hasTransferDelegate_ = !transferDelegate_.expired();
    }
    std::shared_ptr<FileTransferDelete> transferDelegate() const { return transferDelegate_.lock(); }
    bool isInPicker() const { return hasTransferDelegate_; }
    // Inside a picker: a destination album is chosen (true), or source items (false).
    void setIsPickDirectory(bool on) { isPickDirectory_ = on; }
    bool isPickDirectory() const { return isPickDirectory_; }
    void setTransferType(int type) { transferType_ = type; }
    int transferType() const { return transferType_; }
    bool currentIsSystem() const { return true; }

    // ---- As the opener of the album picker (FileTransferDelete) ----
    TransferRole transferRole() const override { return TransferRole::DeviceAlbum; }
    // A library album chosen as the destination of the selection: the selected assets are added
    // to it. A local album chosen imports the selection itself; nothing to do here.
    void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                             const std::optional<platform::photos::AssetCollection>& album) override;
    std::optional<Album> assetGroup() const override { return ELCAssetTablePicker::assetGroup(); }
    std::vector<Asset> transferSelectedAssets() const override { return selectedRows(); }

    // ---- Sort ----
    int displayType() const { return displayType_; }
    void loadFileDisplayType(int segment) { displayType_ = segment == 1 ? kDisplayDate : kDisplayName; }
    int64_t currentSegmentSelectedIndex() const { return displayType_ == kDisplayDate ? 1 : 0; }
    // The sort bar's choice: 0 name, 1 date.
    void segmentAction(int64_t segment);
    // Sorts the tiles: by the assets' file names (case-sensitive, byte by byte) or by their
    // creation dates (earlier first), reversed when the order is descending.
    void configureSections();
    void loadSegment();

    // ---- Base hooks ----
    void preparePhotos() override;
    // Refetch, sort, reload and count again; from any thread (moves to the main thread, waiting).
    void configeReload() override;
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void setNavigationTitle() override;
    void setEditing(bool editing, bool animated) override;
    void allSelectFile() override;
    void handELCAsset(ELCAsset& tile) override;
    bool isCanEdit() override { return !(isInPicker() && isPickDirectory_); }
    void viewCurrentCell(ELCAsset& tile) override;
    void initColsNumber() override;

    // ---- Toolbar ----
    void initToolBarItemArray();
    // The selection items while editing with a selection, else the browsing items.
    void setToolbarItems();
    using ELCAssetTablePicker::setToolbarItems;
    void setToolItemsEnabled();
    const std::vector<std::shared_ptr<platform::ui::BarButtonItem>>& toolEditArray() const { return toolEditArray_; }
    const std::vector<std::shared_ptr<platform::ui::BarButtonItem>>& toolNoEditArray() const {
        return toolNoEditArray_;
    }
    // Whether the assets may be mailed: at most 19 items of at most 60 MiB in all.
    static bool isCanEmail(const std::vector<Asset>& assets);
    // Whether the album takes new items (the whole library does; smart albums do not).
    bool isAlbumAcceptingItems() const;

    // ---- The album picker ----
    void setRightButtonChooseItem();
    // "Choose" inside a picker.
    void saveCategory();
    std::shared_ptr<platform::ui::ViewController> createFileTranser();
    // The copy item (a destination for the selection) and the add item (items for this album).
    void copyFolder();
    void addFilesAction() { copyFolder(); }
    // Closes the picker this screen runs in; from any thread (moves to the main thread, waiting).
    void disMissModelController();

    // ---- Delete confirmation ----
    // The trash item: the confirmation sheet, or (pressed while it shows) its dismissal.
    void deleteFileActionSheet();
    void dismissActionSheet();
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;

    // ---- Jobs ----
    // Adds the selected assets to `album` (nothing is copied).
    void addAssetsToSysLibrary(const Album& album);
    void compressFile();
    void emailFile();
    // The delete job (after the confirmation).
    void deleteItems();
    // Marks the tracked job cancelled; it stops before its next item and still runs its end steps.
    void cancelThread();
    // Whether any job of this screen still runs (a replaced one included).
    bool isExecuting() const;
    bool respondsToCancel() const override { return true; }
    void cancel() override { cancelThread(); }
    // The mail composer of the last mail job.
    const std::shared_ptr<UEmail>& email() const { return email_; }

    // ---- Library changes ----
    // A change the photo library reports: when it changed this album's pictures and videos, the
    // grid reloads, at once when it is shown, else when it shows again.
    void photoLibraryDidChange(const platform::photos::PhotoLibraryChange& change);

    // ---- Life cycle ----
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    bool initIsLoadBackground() override { return false; }
    std::string className() const override { return "PhotoZeltoViewSysImages"; }

    class Job;

private:
    using JobBody = std::function<void(Job&)>;
    // Starts the job and tracks it. Adding and mailing cancel the tracked job first
    // (`cancelTracked`); zipping and deleting replace it and leave it running to its end.
    std::shared_ptr<Job> startThread(JobBody body, bool animating, const std::string& name, bool cancelTracked);
    void importPhotosFinished();
    // Fetches, sorts and shows the album again (a selection goes).
    void reloadAssets();

    int lastOrientation_ = 1;
    std::weak_ptr<FileTransferDelete> transferDelegate_;
    bool hasTransferDelegate_ = false;
    bool isPickDirectory_ = false;
    bool isNeedReloadAssets_ = false;
    int displayType_ = kDisplayName;
    int transferType_ = kTransferCopy;
    std::vector<std::shared_ptr<platform::ui::BarButtonItem>> toolEditArray_;
    std::vector<std::shared_ptr<platform::ui::BarButtonItem>> toolNoEditArray_;
    std::shared_ptr<platform::ui::BarButtonItem> addItem_;
    std::shared_ptr<platform::ui::BarButtonItem> editButton_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    std::shared_ptr<UEmail> email_;
    std::optional<platform::NotificationCenter::Token> libraryChanges_;
    // Last: its jobs are cancelled before the rest goes. The current job is the tracked one: the
    // one whose progress the overlay shows.
    ScreenJobs jobs_{"PhotoZeltoViewSysImages", ScreenJob::Replaced::StillRun};
};

// The running job as its body sees it: the frame's job under the "still run" rule (every job puts
// the screen back as it ends, replaced or not), the way to the screen, and its progress.
class PhotoZeltoViewSysImages::Job : public ScreenJob, public IActionProgress {
public:
    explicit Job(std::weak_ptr<PhotoZeltoViewSysImages> screen) : screen_(std::move(screen)) {}
    // Runs `task` on the main thread and waits, while the screen lives, whether or not a newer job
    // replaced this one (every job runs its end steps); answers whether it ran.
    bool onMain(const std::function<void(PhotoZeltoViewSysImages&)>& task);
    // Progress, on the job's thread: the counters advance and the overlay shows
    // "Loading... 42.0%..." (its maximum set by setProgressTotal), for the tracked job only.
    void setProgressTotal(double total) override;
    void progressFinished(uint64_t amount) override;
    std::optional<uint64_t> totalSize() const override { return total_.load(); }

private:
    std::weak_ptr<PhotoZeltoViewSysImages> screen_;
    std::atomic<uint64_t> total_{0};
    std::atomic<uint64_t> current_{0};
};
