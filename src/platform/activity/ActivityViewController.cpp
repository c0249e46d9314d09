/*
 * Builds the sharing screen and carries out the choice made on it. create() decides once which
 * activities fit the items, and the table reads items and activities back through a weak pointer
 * to the controller. A tapped activity goes to perform(), which either ends at once through
 * finish() or goes on to the mail composer or the print panel. reported_ guards the paths that end
 * the screen, and the completion handler is moved out before it is used, so the presenter hears
 * one result. Files are written through writeFree(), which looks for an unused name.
 */
#include "platform/activity/ActivityViewController.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <limits>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Container.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Utf.h"
#include "platform/print/PrintInteractionController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/webpage/WebDocument.h"

namespace fs = std::filesystem;

namespace platform::activity {

namespace {

constexpr const char* kLogClass = "ActivityViewController";

// A text file larger than this goes to other applications as a file, not as copied text.
constexpr uintmax_t kMaxCopiedText = 1024 * 1024;

// Goes by the extension alone, without opening the file. extension() keeps its dot, so ".JPG" is
// cut to "JPG" and lowered to "jpg" before the lookup.
bool isPictureFile(const std::string& path) {
    std::string ext = fs::path(path).extension().string();
    if (ext.empty()) return false;
    return Image::pictureExtensions().count(Ascii::lowered(ext.substr(1))) > 0;
}

// A file that can't be opened gives no value rather than an empty string.
std::optional<std::string> readWhole(const std::string& path, uintmax_t limit) {
    const FileDescriptor in = FileDescriptor::openFile(path);
    return in ? in.readToEnd(limit) : std::nullopt;
}

// The text of a file that reads as text: UTF-8 without NUL bytes, and not too large.
std::optional<std::string> textOf(const std::string& path) {
    // A PDF may well be plain ASCII, but its source is no text a user means to paste.
    if (isPictureFile(path) || Ascii::lowered(fs::path(path).extension().string()) == ".pdf") return std::nullopt;
    auto bytes = readWhole(path, kMaxCopiedText);
    // The NUL test is needed beside the UTF-8 one, since a NUL byte is valid UTF-8 yet a sign of
    // binary data. An empty file is refused too, as it leaves nothing to paste.
    if (!bytes || bytes->empty() || bytes->find('\0') != std::string::npos || !Utf::isValidUtf8(*bytes))
        return std::nullopt;
    return bytes;
}

// A new file in `folder` named after `stem` and `ext` (" 2", " 3", ... when taken), never replacing
// anything there. `fill` writes the contents into the open temporary file.
std::optional<fs::path> writeFree(const fs::path& folder, const std::string& stem, const std::string& ext,
                                  const std::function<bool(AtomicFile&, Error*)>& fill, Error* error) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    for (int n = 1; n < 10000; ++n) {
        // For the stem "a" and the extension ".jpg" the tries are "a.jpg", "a 2.jpg", "a 3.jpg"
        // and so on up to "a 9999.jpg".
        const fs::path to = folder / ((n == 1 ? stem : stem + " " + std::to_string(n)) + ext);
        // Saves writing the contents for a name already taken. The commit below decides for real,
        // because another writer may take the name in between.
        if (FileStatus::exists(to.string())) continue;
        AtomicFile out(to);
        Error step;
        // A failed open or fill ends the search, as another number would not cure it.
        if (!out.open(&step) || !fill(out, &step)) {
            if (error) *error = step;
            return std::nullopt;
        }
        if (out.commitIfAbsent(&step)) return to;
        // EEXIST means the name was taken after the test above, so the loop goes on to the next
        // number with a new temporary file, and `fill` runs again. Any other failure is final.
        if (step.code != EEXIST) {
            if (error) *error = step;
            return std::nullopt;
        }
    }
    setError(error, Error::posix(EEXIST, folder.string()));
    return std::nullopt;
}

// The list the user chooses from: the items, then the activities.
class ActivityList : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Weak because the controller holds this list as its child; a strong pointer back would keep
    // both alive.
    std::weak_ptr<ActivityViewController> owner;

    void viewDidLoad() override {
        table_ = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Grouped);
        table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        auto self = std::static_pointer_cast<ActivityList>(shared_from_this());
        // The list owns the table through table_, so the data source goes in as a weak pointer; a
        // strong one would close a cycle.
        table_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table_);
        table_->reloadData();
    }
    int64_t numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    // Section 0 holds the items and section 1 the activities; both are empty once the controller
    // is gone.
    int64_t numberOfRowsInSection(ui::TableView&, int64_t section) override {
        auto o = owner.lock();
        if (!o) return 0;
        return section == 0 ? int64_t(o->activityItems().size()) : int64_t(o->activities().size());
    }
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int64_t section) override {
        return section == 0 ? "Items" : "Activities";
    }
    // Item rows can't be highlighted, since a tap on them does nothing. The row is checked against
    // the list before indexing, and a row out of range or a lost controller gives a blank cell.
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        auto cell = ui::TableViewCell::create(ui::CellStyle::Default, ip.section == 0 ? "item" : "activity");
        auto o = owner.lock();
        if (!o) return cell;
        if (ip.section == 0 && size_t(ip.row) < o->activityItems().size()) {
            cell->textLabel()->setText(o->activityItems()[size_t(ip.row)].displayName());
            cell->setSelectionStyle(ui::CellSelectionStyle::None);
        } else if (ip.section == 1 && size_t(ip.row) < o->activities().size()) {
            cell->textLabel()->setText(activityTitle(o->activities()[size_t(ip.row)]));
        }
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override {
        // The highlight is cleared before acting, because perform() may dismiss this screen.
        table.deselectRowAtIndexPath(ip, false);
        auto o = owner.lock();
        if (o && ip.section == 1 && size_t(ip.row) < o->activities().size())
            o->perform(o->activities()[size_t(ip.row)]);
    }
    std::string className() const override { return "ActivityList"; }

private:
    std::shared_ptr<ui::TableView> table_;
};

}  // namespace

// The path must not be empty, because an empty path is what marks an item as a picture.
ActivityItem ActivityItem::file(std::string path) { return {std::move(path), {}, {}}; }

// Leaves the path empty, so isPicture() holds. The fallback name gives saving, mailing and
// printing a stem to build a file name from.
ActivityItem ActivityItem::image(Image picture, std::string name) {
    return {{}, std::move(picture), name.empty() ? "Picture.jpg" : std::move(name)};
}

std::string ActivityItem::displayName() const { return isPicture() ? name : fs::path(path).filename().string(); }

std::string activityTitle(ActivityType type) {
    switch (type) {
        case ActivityType::SaveToFiles:
            return "Save to Files";
        case ActivityType::Mail:
            return "Mail";
        case ActivityType::CopyToPasteboard:
            return "Copy";
        case ActivityType::Print:
            return "Print";
    }
    // Reached only by a value outside the enumerators. Without a default case, a compiler can warn
    // when a new activity is left out of the switch.
    return {};
}

fs::path ActivityViewController::filesFolder() { return Container::device() / "Files"; }

std::shared_ptr<ActivityViewController> ActivityViewController::create(std::vector<ActivityItem> items) {
    auto vc = std::make_shared<ActivityViewController>();
    vc->items_ = std::move(items);
    // Without items nothing is offered, and the screen can only be cancelled. The order of the
    // push_back calls is the order of the rows.
    if (!vc->items_.empty()) {
        vc->activities_.push_back(ActivityType::SaveToFiles);
        if (mail::MailComposeViewController::canSendMail()) vc->activities_.push_back(ActivityType::Mail);
        // Copy needs contents of one kind: any number of pictures, or a single text file. Two
        // pictures pass; a picture with a text file does not, nor do two text files. textOf() is
        // tested last because it reads the file.
        bool copies = true;
        for (const auto& item : vc->items_)
            copies = copies &&
                     (item.isPicture() || isPictureFile(item.path) || (vc->items_.size() == 1 && textOf(item.path)));
        if (copies) vc->activities_.push_back(ActivityType::CopyToPasteboard);
        const auto& only = vc->items_.front();
        if (vc->items_.size() == 1 && print::PrintInteractionController::isPrintingAvailable() &&
            (only.isPicture() || print::PrintInteractionController::canPrintURL(only.path)))
            vc->activities_.push_back(ActivityType::Print);
    }
    auto list = std::make_shared<ActivityList>();
    list->owner = vc;
    list->setTitle("Share");
    // The controller owns the list and the list its button, so a strong capture in the button's
    // handler would form a cycle.
    std::weak_ptr<ActivityViewController> weak = vc;
    list->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->cancel();
        }));
    // Each row counts 44, with three rows' worth added to the items and activities: one item with
    // four activities gives 44 * (1 + 4 + 3) = 352.
    list->setPreferredContentSize({320, 44.0 * double(vc->items_.size() + vc->activities_.size() + 3)});
    vc->setViewControllers({list}, false);
    vc->setPreferredContentSize(list->preferredContentSize());
    return vc;
}

void ActivityViewController::perform(ActivityType type) {
    // Runs only what was offered, and nothing once a result has been given, so a late second tap
    // has no effect.
    if (reported_ || std::find(activities_.begin(), activities_.end(), type) == activities_.end()) return;
    // Dismissing the screen or calling the presenter's handler may drop the last reference to this
    // object; this one keeps it alive until the call returns.
    auto keep = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    switch (type) {
        case ActivityType::SaveToFiles:
            return finish(type, saveToFiles());
        case ActivityType::CopyToPasteboard:
            return finish(type, copyToPasteboard());
        // Mail and Print go on to another screen and see to their own report, unlike the two
        // above, whose result is known at once.
        case ActivityType::Mail:
            return composeMail();
        case ActivityType::Print:
            return print();
    }
}

void ActivityViewController::cancel() { finish(std::nullopt, false); }

// Stops at the first item that fails. Items saved before it stay in the folder, although the
// activity then counts as not completed.
bool ActivityViewController::saveToFiles() {
    for (const auto& item : items_) {
        Error error;
        std::optional<fs::path> saved;
        if (item.isPicture()) {
            // The picture is encoded as JPEG whatever its name says, so the extension is fixed:
            // "IMG_0001.PNG" is saved as "IMG_0001.jpg".
            const auto jpeg = item.picture.jpegData(1.0);
            saved = writeFree(
                filesFolder(), fs::path(item.name).stem().string(), ".jpg",
                [&](AtomicFile& out, Error* e) { return out.write(jpeg.data(), jpeg.size(), e); }, &error);
        } else {
            // The source is opened before any target is made, so a file that can't be opened
            // leaves nothing new in the folder, and its error reaches the log below.
            auto in = FileDescriptor::openFile(item.path, 0, &error);
            if (in) {
                const fs::path source(item.path);
                saved = writeFree(
                    filesFolder(), source.stem().string(), source.extension().string(),
                    [&](AtomicFile& out, Error* e) {
                        // writeFree() calls this again when a name is lost at the commit. The
                        // first copy has moved the descriptor's offset, so it is rewound before
                        // each copy.
                        return ::lseek(in.get(), 0, SEEK_SET) == 0 && out.writeFrom(in, e);
                    },
                    &error);
            }
        }
        if (!saved) {
            PZ_LOG_ERROR(kLogClass, __func__, "{} not saved: {}", item.displayName(), error.localizedDescription());
            return false;
        }
        PZ_LOG(kLogClass, __func__, "{} saved as {}", item.displayName(), saved->filename().string());
    }
    return true;
}

bool ActivityViewController::copyToPasteboard() {
    auto& board = ui::Pasteboard::general();
    if (items_.size() == 1 && !items_.front().isPicture() && !isPictureFile(items_.front().path)) {
        // Read afresh, because the file may have changed since create() looked at it; if it no
        // longer reads as text, the copy fails.
        auto text = textOf(items_.front().path);
        if (!text) return false;
        board.setString(*text);
        return true;
    }
    // The pictures are gathered first and handed over together, so a file that can't be read
    // leaves the pasteboard as it was.
    std::vector<ui::Pasteboard::Item> pictures;
    for (const auto& item : items_) {
        ui::Pasteboard::Item entry;
        if (item.isPicture()) {
            entry.picture = item.picture;
        } else {
            // A picture file goes on the pasteboard as its own bytes, without being encoded again
            // here.
            auto bytes = readWhole(item.path, std::numeric_limits<uintmax_t>::max());
            if (!bytes) return false;
            entry.data.assign(bytes->begin(), bytes->end());
        }
        pictures.push_back(std::move(entry));
    }
    board.setImages(std::move(pictures));
    return true;
}

void ActivityViewController::composeMail() {
    composer_ = mail::MailComposeViewController::create();
    // composer_ keeps the composer alive while it is shown, so the composer gets only a weak
    // pointer back to this object.
    composer_->setMailComposeDelegate(
        std::weak_ptr<mail::MailComposeDelegate>(std::static_pointer_cast<ActivityViewController>(shared_from_this())));
    // front() needs at least one item, which holds because Mail is offered only then. With several
    // items the first one names the message.
    composer_->setSubject(items_.front().displayName());
    composer_->setMessageBody("", false);
    for (const auto& item : items_) {
        if (item.isPicture()) {
            composer_->addAttachmentData(item.picture.jpegData(1.0), "image/jpeg",
                                         fs::path(item.name).stem().string() + ".jpg");
            continue;
        }
        auto bytes = readWhole(item.path, std::numeric_limits<uintmax_t>::max());
        // A file that can't be read is left out, and the remaining items are still attached.
        if (!bytes) continue;
        std::string mime = ui::WebDocument::mimeTypeForPath(item.path);
        // The standard type for arbitrary bytes, used when the path tells nothing about the
        // contents.
        if (mime.empty()) mime = "application/octet-stream";
        composer_->addAttachmentData(std::vector<uint8_t>(bytes->begin(), bytes->end()), mime, item.displayName());
    }
    presentViewController(composer_, true);
}

void ActivityViewController::mailComposeControllerDidFinish(mail::MailComposeViewController& composer,
                                                            mail::MailComposeResult result,
                                                            const std::optional<Error>&) {
    auto keep = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    composer.dismissViewController(true);
    // May release the last owner of `composer`, so the reference must not be used after this line.
    composer_.reset();
    // Any result other than Sent is reported as Mail not completed, and the sharing screen closes
    // in either case.
    finish(ActivityType::Mail, result == mail::MailComposeResult::Sent);
}

void ActivityViewController::print() {
    auto pc = print::PrintInteractionController::sharedPrintController();
    if (!pc) return finish(ActivityType::Print, false);
    const ActivityItem item = items_.front();
    std::string path = item.path;
    if (item.isPicture()) {
        // The print dialog prints files: the picture goes through a copy of its own.
        Error error;
        const auto jpeg = item.picture.jpegData(1.0);
        auto copy = writeFree(
            Container::temporary(), fs::path(item.name).stem().string(), ".jpg",
            [&](AtomicFile& out, Error* e) { return out.write(jpeg.data(), jpeg.size(), e); }, &error);
        if (!copy) return finish(ActivityType::Print, false);
        path = copy->string();
    }
    // For a picture in memory `path` is now the JPEG copy. Photos are printed without a choice of
    // pages, other files with one.
    const bool picture = item.isPicture() || isPictureFile(path);
    pc->setPrintInfo({item.displayName(), picture ? print::PrintOutputType::Photo : print::PrintOutputType::General,
                      print::PrintDuplex::None});
    pc->setShowsPageRange(!picture);
    pc->setPrintingItem(path);
    // The sharing screen goes first; the print panel tells the presenter how printing ended.
    reported_ = true;
    // The handler moves into the panel's callback, because this controller may be gone when
    // printing ends. reported_ is already set, so the dismissal below is not taken for a cancel in
    // viewDidDisappear().
    auto handler = std::move(completion_);
    // A moved-from std::function has an unspecified value, so it is emptied outright.
    completion_ = {};
    dismissViewController(true);
    pc->presentAnimated(true, [handler](bool printed) {
        if (handler) handler(ActivityType::Print, printed);
    });
}

void ActivityViewController::finish(std::optional<ActivityType> activity, bool completed) {
    if (reported_) return;
    auto keep = std::static_pointer_cast<ActivityViewController>(shared_from_this());
    // Set before the dismissal, which can lead to viewDidDisappear(); that would otherwise report
    // a cancel ahead of the real result.
    reported_ = true;
    dismissViewController(true);
    report(activity, completed);
}

void ActivityViewController::report(std::optional<ActivityType> activity, bool completed) {
    PZ_LOG(kLogClass, __func__, "activity={} completed={}", activity ? activityTitle(*activity) : "none", completed);
    // Moved to a local first, so a handler that releases this controller or sets another handler
    // does not destroy the function while it runs.
    auto handler = std::move(completion_);
    completion_ = {};
    if (handler) handler(activity, completed);
}

void ActivityViewController::viewDidDisappear(bool animated) {
    ui::NavigationController::viewDidDisappear(animated);
    // Gone without a choice (a tap beside its popover): cancelled. Covered by the mail composer it
    // presented is no end.
    if (reported_ || presentedViewController()) return;
    // finish() is not used here: the screen has already gone and needs no dismissal.
    reported_ = true;
    report(std::nullopt, false);
}

}  // namespace platform::activity
