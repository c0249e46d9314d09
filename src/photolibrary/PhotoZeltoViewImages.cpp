#include "photolibrary/PhotoZeltoViewImages.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Common/Utils/files/FileUtil.h"

using namespace platform::ui;

std::shared_ptr<PhotoZeltoViewImages> PhotoZeltoViewImages::instance(const std::string& name) {
    auto screen = std::make_shared<PhotoZeltoViewImages>();
    screen->name_ = name;
    screen->setTitle(name.starts_with(".") ? name.substr(1) : name);
    return screen;
}

void PhotoZeltoViewImages::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    observe("USFileDirectoryChangeToParentNotification", [this](const platform::Notification&) { reloadItems(); });
    reloadItems();
}

void PhotoZeltoViewImages::reloadItems() {
    items_.clear();
    const std::string folder = FileUtil::documentDirectory() + "/" + name_;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string item = it->path().filename().string();
        if (!item.starts_with(".")) items_.push_back(std::move(item));
    }
    std::sort(items_.begin(), items_.end());
    if (tableView()) tableView()->reloadData();
}

std::optional<std::string> PhotoZeltoViewImages::titleForFooterInSection(TableView&, int64_t) {
    return std::string("The pictures and videos of this album will show here as a grid of thumbnails.");
}

std::shared_ptr<TableViewCell> PhotoZeltoViewImages::cellForRowAtIndexPath(TableView& table, const IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Item");
    if (!cell) cell = TableViewCell::create(CellStyle::Default, "Item");
    cell->textLabel()->setText(items_[static_cast<size_t>(ip.row)]);
    return cell;
}
