/*
 * Shows the properties of one file or folder as a table: name, path, size, a link's target and
 * dates. The rows are built as plain text in preferences_, and the table methods only read them. A
 * folder's size takes a walk through its tree, so its row first says it is loading while a
 * background job measures; the result is posted to the main thread, which stores it and rebuilds
 * the rows.
 */
#include "browser/PropertyViewController.h"

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/DateUtil.h"
#include "browser/engine/FilePropertyTotalSize.h"
#include "platform/foundation/MainThreadRelease.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

PropertyViewController::~PropertyViewController() = default;

void PropertyViewController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileUtil::getFileName(filePath_));
    // Has to be known before the rows are built, as it decides between reading a size and starting
    // the measurement.
    isDir_ = FileUtil::isDirectoryFilePath(filePath_);
    configurationSections();
    createCancel();
}

// Builds all rows afresh each time, so the rebuild after a measurement also picks up changed
// dates.
void PropertyViewController::configurationSections() {
    auto L = [](const char* key) { return FileBundleLocalizedString(key); };
    std::vector<Row> rows;
    rows.push_back({L("Name"), FileUtil::getFileName(filePath_)});
    rows.push_back({L("File Path"), filePath_});
    std::string size;
    if (!isDir_) {
        filesize_ = FileUtil::getFileSize(filePath_);
        // The formatted size is followed by the exact count: a file of 2048 bytes ends in "/2048"
        // and the word for bytes.
        size = FileUtil::formatSize(filesize_) + "/" + std::to_string(filesize_) + " " + L("bytes");
    } else if (!isLoaded_) {
        size = L("Loading...");
        // Reached on every rebuild until the result is in; loadFolderSize() itself sees to it that
        // only one walk is started.
        loadFolderSize();
    } else {
        size = FileUtil::formatSize(filesize_) + "/" + std::to_string(filesize_) + " " + L("bytes") + "; " +
               std::to_string(folderNumberSize_) + " " + L("folders") + "," + std::to_string(fileNumberSize_) + " " +
               L("files");
    }
    rows.push_back({L("Size"), size});
    std::string destination;
    if (FileUtil::isSybolicLinkPath(filePath_, &destination)) {
        // Where the link leads, its links resolved; what it names when that is gone.
        std::error_code ec;
        // The overload with an error code does not throw; a link whose target is missing sets ec,
        // and the destination read from the link is shown instead.
        auto resolved = std::filesystem::canonical(filePath_, ec);
        rows.push_back({L("Original"), ec ? destination : resolved.string()});
    }
    rows.push_back({L("Created"), DateUtil::fullTimeString(FileUtil::getFileCreated(filePath_))});
    rows.push_back({L("Modified"), DateUtil::fullTimeString(FileUtil::getFileMidified(filePath_))});
    // One section holds all rows. Replacing it makes every Row pointer from getItem() invalid, so
    // such a pointer must not be kept across a rebuild.
    preferences_ = {std::move(rows)};
}

void PropertyViewController::loadFolderSize() {
    if (isMeasuring_) return;
    // Set before the job starts and not cleared when it ends, so reloads do not begin a second
    // walk.
    isMeasuring_ = true;
    // The measurement keeps the screen until it reports; closing the screen does not stop it,
    // the jobs' cancel notification does. Its last hold on the screen goes on the main thread.
    auto self = std::static_pointer_cast<PropertyViewController>(shared_from_this());
    // A copy for the worker, which so never reads the screen's own members.
    const std::string path = filePath_;
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), self,
        [self, path](ScreenJob& job) mutable {
            auto measure = FilePropertyFileNumAndSize::instanceWithFileURL(path);
            measure->setIsContainsSelf(false);
            const FilePropertySize result = measure->execute();
            // The fields are written on the main thread, where the rows are built from them, so
            // they need no lock. The posted block holds its own pointer to the screen.
            job.postToMain([self, result] {
                // A cut-short walk is no total: the row keeps saying it is loading.
                if (result.wasCancelled) return;
                self->filesize_ = result.totalSize;
                self->folderNumberSize_ = result.folderNumber;
                self->fileNumberSize_ = result.fileNumber;
                // Must be set before reloadData(), or the rebuild would take the loading branch
                // again and the totals would not show.
                self->isLoaded_ = true;
                self->reloadData();
            });
            platform::releaseOnMain(self);
        },
        "property");
}

void PropertyViewController::reloadData() {
    // When called off the main thread, the call is passed on and this one ends here; the rows and
    // the table are touched on the main thread only.
    if (platform::hopToMain([this] { reloadData(); })) return;
    configurationSections();
    if (auto table = tableView()) table->reloadData();
}

// Null for an index outside the rows: with five rows, row 4 is the last and row 5 gives null.
// Callers have to test for it.
const PropertyViewController::Row* PropertyViewController::getItem(const ui::IndexPath& ip) const {
    if (ip.section < 0 || size_t(ip.section) >= preferences_.size()) return nullptr;
    const auto& rows = preferences_[size_t(ip.section)];
    if (ip.row < 0 || size_t(ip.row) >= rows.size()) return nullptr;
    return &rows[size_t(ip.row)];
}

int64_t PropertyViewController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= preferences_.size()) return 0;
    return int64_t(preferences_[size_t(section)].size());
}

std::shared_ptr<ui::TableViewCell> PropertyViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    // Each position has its own identifier, such as "Cell_0_2" for the third row, so a reused cell
    // comes from the same position.
    const std::string identifier = "Cell_" + std::to_string(ip.section) + "_" + std::to_string(ip.row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, identifier);
        cell->setSelectionStyle(ui::CellSelectionStyle::Gray);
        // Zero sets no limit on lines, so a long path wraps; heightForRowAtIndexPath() makes the
        // room for it.
        cell->textLabel()->setNumberOfLines(0);
        cell->detailTextLabel()->setNumberOfLines(0);
    }
    if (const Row* row = getItem(ip)) {
        // Set on reused cells too, since the size row changes its text once the folder is
        // measured.
        cell->textLabel()->setText(row->text);
        cell->detailTextLabel()->setText(row->detail);
    }
    return cell;
}

std::optional<double> PropertyViewController::heightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const Row* row = getItem(ip);
    if (!row) return std::nullopt;
    // The texts are measured at the table's width less 40, and 20 is added to their heights: in a
    // table 320 wide they wrap at 280, and heights of 22 and 19 give a row of 61.
    const double width = table.frame().size.width - 40;
    const double title = ui::TextMetrics::sizeOfText(row->text, ui::Font::boldSystemFont(18), width).height;
    const double detail = ui::TextMetrics::sizeOfText(row->detail, ui::Font::systemFont(16), width).height;
    return title + detail + 20;
}
