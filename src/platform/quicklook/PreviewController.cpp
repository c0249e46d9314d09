/*
 * Shows one file at a time from a data source, as a grouped table inside a navigation controller.
 * The outer controller keeps only the index; reloadData turns it into a path and hands that to the
 * page, which picks the content by file extension and stores it as sections that the table
 * callbacks read. Contact cards go through VCardReader, and failures become ordinary rows of text,
 * so the table needs no error state. The path is fetched again on every appearance and on an index
 * change once the view is loaded.
 */
#include "platform/quicklook/PreviewController.h"

#include <filesystem>

#include "platform/foundation/Ascii.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/WeakSelf.h"
#include "platform/quicklook/VCardReader.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"

namespace fs = std::filesystem;

namespace platform::quicklook {

namespace {

constexpr const char* kLogClass = "PreviewController";

// One section of the page: a title and its rows of label and text.
struct Section {
    // An empty title gives the section no header.
    std::string title;
    std::vector<std::pair<std::string, std::string>> rows;
};

// Gives one section per card in file order, then one for what lay outside the cards. The result is
// never empty: a file that cannot be opened or holds no card still yields a section with a
// message.
std::vector<Section> contactSections(const std::string& path) {
    std::vector<Section> out;
    const FileDescriptor in = FileDescriptor::openFile(path);
    std::string bytes;
    // The reader reads no more than its limit; a byte past it tells it there was more.
    if (!in || !in.readUpTo(bytes, VCardReader::kMaxBytes + 1)) return {{"", {{"", "The file could not be opened."}}}};
    const VCardFile file = VCardReader::create()->read(bytes);
    for (const auto& card : file.cards) {
        Section s{card.name.empty() ? "No Name" : card.name, {}};
        for (const auto& f : card.fields) s.rows.emplace_back(f.label, f.value);
        // Unread lines follow the card's fields, so a damaged card shows its good part first.
        for (const auto& u : card.unread) s.rows.emplace_back("not read", u);
        // Keeps a card with nothing but a name, or not even that, from becoming a header without
        // rows.
        if (s.rows.empty()) s.rows.emplace_back("", "No fields");
        out.push_back(std::move(s));
    }
    if (!file.unread.empty()) {
        Section s{"Not read", {}};
        for (const auto& u : file.unread) s.rows.emplace_back("", u);
        out.push_back(std::move(s));
    }
    // Put in front so the message comes before the details: a file holding just "hello" gives this
    // section, then "Not read" with the line quoted.
    if (file.cards.empty()) out.insert(out.begin(), Section{"", {{"", "No contact could be read from this file."}}});
    // Logs the file name and card count, leaving out the folder and the contact data.
    PZ_LOG(kLogClass, __func__, "{}: {} cards", fs::path(path).filename().string(), file.cards.size());
    return out;
}

// The page that shows one item.
class PreviewPage : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // May run before the view loads: the sections are then kept and viewDidLoad's reload shows
    // them. An empty path clears both title and rows.
    void show(const std::string& path) {
        setTitle(path.empty() ? "" : fs::path(path).filename().string());
        if (path.empty()) sections_ = {};
        else if (Ascii::lowered(fs::path(path).extension().string()) == ".vcf") sections_ = contactSections(path);
        else sections_ = {{"", {{"", "There is no preview for this kind of file."}}}};
        if (table_) table_->reloadData();
    }
    void viewDidLoad() override {
        table_ = ui::TableView::create(view()->bounds(), ui::TableViewStyle::Grouped);
        table_->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        // shared_from_this needs the page to be owned by a shared_ptr already, as it is when made
        // in create().
        auto self = std::static_pointer_cast<PreviewPage>(shared_from_this());
        // Passed as a weak pointer because the page owns the table, and a strong one back would
        // keep both alive.
        table_->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table_);
        table_->reloadData();
    }
    int64_t numberOfSectionsInTableView(ui::TableView&) override { return int64_t(sections_.size()); }
    int64_t numberOfRowsInSection(ui::TableView&, int64_t section) override {
        return section < int64_t(sections_.size()) ? int64_t(sections_[section].rows.size()) : 0;
    }
    std::optional<std::string> titleForHeaderInSection(ui::TableView&, int64_t section) override {
        if (section >= int64_t(sections_.size()) || sections_[section].title.empty()) return std::nullopt;
        return sections_[section].title;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        auto cell = ui::TableViewCell::create(ui::CellStyle::Value2, "field");
        // An index beyond the current sections gives a blank cell instead of reading past the end.
        if (ip.section < int64_t(sections_.size()) && ip.row < int64_t(sections_[ip.section].rows.size())) {
            const auto& [label, text] = sections_[ip.section].rows[ip.row];
            cell->textLabel()->setText(label);
            cell->detailTextLabel()->setText(text);
        }
        cell->setSelectionStyle(ui::CellSelectionStyle::None);
        return cell;
    }
    std::string className() const override { return "PreviewPage"; }

private:
    std::vector<Section> sections_;
    std::shared_ptr<ui::TableView> table_;
};

}  // namespace

std::shared_ptr<PreviewController> PreviewController::create() {
    auto preview = std::make_shared<PreviewController>();
    auto page = std::make_shared<PreviewPage>();
    // The preview owns the page and the page owns the button, so a strong capture here would close
    // a cycle.
    std::weak_ptr<PreviewController> weak = preview;
    page->navigationItem().setLeftBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Done, [weak](ui::BarButtonItem&) {
            if (auto p = weak.lock()) p->done();
        }));
    // The page has to stay first in the stack, since reloadData looks for it there and does
    // nothing if the first controller is of another type.
    preview->setViewControllers({page}, false);
    return preview;
}

void PreviewController::setCurrentPreviewItemIndex(int64_t index) {
    // Stored unchecked; reloadData tests the range. Before the view loads nothing is read, as
    // viewWillAppear does it.
    current_ = index;
    if (isViewLoaded()) reloadData();
}

void PreviewController::reloadData() {
    auto page = viewControllers().empty() ? nullptr : std::dynamic_pointer_cast<PreviewPage>(viewControllers().front());
    if (!page) return;
    std::string path;
    if (auto source = dataSource_.lock()) {
        const int64_t count = source->numberOfPreviewItemsInPreviewController(*this);
        // With no data source or an index out of range, such as 2 of 2 items, the path stays empty
        // and the page is cleared.
        if (current_ >= 0 && current_ < count) path = source->previewItemAtIndex(*this, current_);
    }
    page->show(path);
}

void PreviewController::viewWillAppear(bool animated) {
    ui::NavigationController::viewWillAppear(animated);
    reloadData();
}

void PreviewController::done() {
    // Dismissing may drop the last outside owner; this reference keeps the object alive until the
    // delegate call below has returned.
    auto keep = std::static_pointer_cast<PreviewController>(shared_from_this());
    dismissViewController(true);
    if (auto d = delegate_.lock()) d->previewControllerDidDismiss(*this);
}

}  // namespace platform::quicklook
