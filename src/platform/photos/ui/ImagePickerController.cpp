/*
 * Builds the picker as a navigation controller around one table. Creation gathers the items once,
 * camera files or library assets, and the table asks the picker for their titles by row. A tapped
 * row goes back to pick, which turns the index into a file or an asset and reports it to the
 * delegate; the Cancel button ends in cancel. The picker owns the list screen, and the list and
 * button refer back to it weakly.
 */
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileStatus.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/foundation/Container.h"
#include "platform/foundation/URL.h"
#include "platform/photos/values/PhotoLibraryService.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/video/VideoAsset.h"

namespace fs = std::filesystem;

namespace platform::photos {

namespace {
// Shared by the whole process: while it holds a value, that value decides the camera's
// availability; when empty, the camera folder does.
std::optional<bool> cameraOverride;

// Drops the dot that path::extension keeps, so ".JPG" becomes "jpg", the form the extension sets
// are searched with.
std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    if (!e.empty()) e.erase(0, 1);
    return platform::Ascii::lowered(e);
}
}  // namespace

// The list screen: one row per item.
class ImagePickerList : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Weak because the picker holds this list as its view controller; a strong pointer would make
    // a cycle and neither would be freed.
    std::weak_ptr<ImagePickerController> picker;
    std::shared_ptr<ui::TableView> table;

    void viewDidLoad() override {
        table = ui::TableView::create(view()->bounds());
        table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        auto self = std::static_pointer_cast<ImagePickerList>(shared_from_this());
        table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table);
        table->reloadData();
    }
    int64_t numberOfRowsInSection(ui::TableView&, int64_t) override {
        auto p = picker.lock();
        // A picker already gone leaves an empty table.
        return p ? int64_t(p->itemTitles().size()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        auto cell = ui::TableViewCell::create(ui::CellStyle::Default, "item");
        if (auto p = picker.lock()) {
            auto titles = p->itemTitles();
            if (size_t(ip.row) < titles.size()) cell->textLabel()->setText(titles[size_t(ip.row)]);
        }
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        if (auto p = picker.lock()) p->pick(size_t(ip.row));
    }
    std::string className() const override { return "ImagePickerList"; }
};

fs::path ImagePickerController::cameraFolder() { return Container::device() / "Camera"; }

void ImagePickerController::setCameraAvailable(std::optional<bool> available) { cameraOverride = available; }

// Sources other than the camera are reported as available without a look at the library, which may
// still offer no items.
bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType source) {
    if (source != ImagePickerSourceType::Camera) return true;
    if (cameraOverride) return *cameraOverride;
    return FileStatus::leadsToFolder(cameraFolder().string());
}

std::shared_ptr<ImagePickerController> ImagePickerController::create(ImagePickerSourceType source) {
    auto picker = std::make_shared<ImagePickerController>();
    picker->source_ = source;
    if (source == ImagePickerSourceType::Camera) {
        std::error_code ec;
        // With the error_code overload, a missing or unreadable folder gives an empty list instead
        // of an exception.
        for (auto& e : fs::directory_iterator(cameraFolder(), ec)) {
            const std::string ext = lowerExtension(e.path());
            if (e.is_regular_file(ec) &&
                (Image::pictureExtensions().count(ext) || VideoAsset::videoExtensions().count(ext)))
                picker->files_.push_back(e.path().string());
        }
        // Directory order is unspecified. Rows are chosen by index, so the sort also settles which
        // file each row stands for.
        std::sort(picker->files_.begin(), picker->files_.end());
    } else {
        // The library's items as its service gives them: none where the program has no library.
        picker->assets_ = PhotoLibraryService::shared()->pickableAssets();
    }
    auto list = std::make_shared<ImagePickerList>();
    // Set before the list becomes the picker's view controller, because its viewDidLoad loads the
    // table and without a picker would count no rows.
    list->picker = picker;
    list->setTitle(source == ImagePickerSourceType::Camera ? "Camera" : "Photos");
    std::weak_ptr<ImagePickerController> weak = picker;
    list->navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto p = weak.lock()) p->cancel();
        }));
    picker->setViewControllers({list}, false);
    return picker;
}

// Files first, then assets: pick decodes its index in this same order, so the two must change
// together.
std::vector<std::string> ImagePickerController::itemTitles() const {
    std::vector<std::string> out;
    for (auto& f : files_) out.push_back(fs::path(f).filename().string());
    for (auto& a : assets_) out.push_back(a.filename);
    return out;
}

// An index past the last item is ignored and the delegate hears nothing. With two camera files and
// no assets, index 2 leaves 2 - 2 = 0, which is not below 0, so it returns.
void ImagePickerController::pick(size_t index) {
    // Keeps the picker alive through the delegate's call, which may drop the last other reference
    // to it.
    auto keep = shared_from_this();
    ImagePickerInfo info;
    if (index < files_.size()) {
        const fs::path file = files_[index];
        if (VideoAsset::videoExtensions().count(lowerExtension(file))) {
            // A recorded video is handed over as a file of its own in the temporary folder.
            info.mediaType = ImagePickerInfo::kMovie;
            std::error_code ec;
            static std::atomic<uint64_t> counter{0};
            // The process id and the counter keep names apart between running programs and between
            // picks, as in capture-4711-1.mov; a leftover with the same name is overwritten.
            const fs::path copy = Container::temporary() / ("capture-" + std::to_string(::getpid()) + "-" +
                                                            std::to_string(++counter) + file.extension().string());
            fs::copy_file(file, copy, fs::copy_options::overwrite_existing, ec);
            // After a failed copy the delegate is still called, with the movie type but no
            // mediaURL, so a receiver must check for it.
            if (!ec) info.mediaURL = URL::fileURLWithPath(copy.string()).absoluteString();
        } else {
            info.mediaType = ImagePickerInfo::kImage;
            // Only the path is passed on; nothing is decoded here.
            info.originalImagePath = file.string();
        }
    } else if (index - files_.size() < assets_.size()) {
        // The subtraction cannot wrap, since the first branch took every index below
        // files_.size().
        const Asset& a = assets_[index - files_.size()];
        info.mediaType = a.isVideo() ? ImagePickerInfo::kMovie : ImagePickerInfo::kImage;
        info.asset = a;
    } else {
        return;
    }
    if (auto d = delegate_.lock()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, info);
}

void ImagePickerController::cancel() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->imagePickerControllerDidCancel(*this);
}

}  // namespace platform::photos
