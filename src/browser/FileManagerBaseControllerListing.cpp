// Reading the folder, the four orders and the table's rows of the listing engine.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <strings.h>
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <numeric>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/PictureUtil.h"
#include "Common/Utils/media/UIImageCategory.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/text/DateUtil.h"
#include "Common/Utils/text/PathText.h"
#include "browser/FileManagerBaseController.h"
#include "browser/ShowItemsIconCell.h"
#include "platform/foundation/Ascii.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/ui/IndexedCollation.h"
#include "platform/ui/views/TextMetrics.h"

namespace ui = platform::ui;

namespace {

bool isPad() { return platform::Device::idiom() == platform::UserInterfaceIdiom::Pad; }

// Case-insensitive order of texts, ties by their bytes: a strict order whatever the input order.
int compareIgnoringCase(const std::string& a, const std::string& b) {
    if (int c = ::strcasecmp(a.c_str(), b.c_str())) return c;
    return a.compare(b);
}

const struct stat noStat {};

void fillAttributes(const struct stat& st, bool ok, bool& hasDate, int64_t& modified, uint64_t& size) {
    hasDate = ok;
    modified = ok ? int64_t(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec : 0;
    size = ok ? uint64_t(st.st_size) : 0;
}

}  // namespace

// ---- Reading ----

std::vector<FileManagerBaseController::ListingItem> FileManagerBaseController::readFolderItems(
    const std::string& folder, bool needStat) const {
    std::vector<ListingItem> items;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return items;  // an unreadable folder lists as empty
    const std::string base = folder.back() == '/' ? folder : folder + "/";
    const bool atRoot = parentpath_.empty();
    while (auto* e = ::readdir(d)) {
        const char* n = e->d_name;
        if (std::strcmp(n, ".") == 0 || std::strcmp(n, "..") == 0) continue;
        if (atRoot && std::strcmp(n, "Inbox") == 0) continue;  // Open-in's drop folder
        if (std::strcmp(n, ".DS_Store") == 0 || std::strcmp(n, "__MACOSX") == 0) continue;
        ListingItem item;
        item.name = n;
        unsigned char type = e->d_type;
        struct stat st;
        bool statOk = false;
        if (needStat || type == DT_UNKNOWN) {
            // The entry itself: a link is an item of its own, never what it points to.
            statOk = ::fstatat(::dirfd(d), n, &st, AT_SYMLINK_NOFOLLOW) == 0;
            if (statOk) type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
        }
        item.isFolder = type == DT_DIR;
        if (item.isFolder ? isNoContainsFolder_
                          : (fileterType_ && !fileterType_->count(PathText::lowerExtension(item.name))))
            continue;
        if (needStat) fillAttributes(st, statOk, item.hasDate, item.modified, item.size);
        item.path = base + item.name;
        items.push_back(std::move(item));
    }
    ::closedir(d);
    return items;
}

std::vector<FileManagerBaseController::ListingItem> FileManagerBaseController::itemsFromPaths(
    const std::vector<std::string>& paths, bool needStat) const {
    std::vector<ListingItem> items;
    items.reserve(paths.size());
    for (const auto& p : paths) {
        ListingItem item;
        item.path = p;
        item.name = FileUtil::getFileName(p);
        const std::optional<struct stat> st = platform::FileStatus::entry(p);
        item.isFolder = st && S_ISDIR(st->st_mode);
        if (needStat) fillAttributes(st ? *st : noStat, st.has_value(), item.hasDate, item.modified, item.size);
        items.push_back(std::move(item));
    }
    return items;
}

void FileManagerBaseController::configureSections() {
    const int type = (displayType_ >= 1 && displayType_ <= 3) ? displayType_ : kDisplayName;
    const bool needStat = type == kDisplayDate || type == kDisplaySize;
    std::vector<ListingItem> items;
    if (isSearchResult_) {
        items = itemsFromPaths(searchArray_.value_or(std::vector<std::string>{}), needStat);
    } else {
        searchArray_.reset();
        items = readFolderItems(fullFolderPath(), needStat);
        const uint64_t count = items.size();
        if (hasListing_ && count != fileNumber_ && !parentpath_.empty())
            platform::NotificationCenter::defaultCenter().postNotification(kParentChangeNotification, parentpath_);
        fileNumber_ = count;
    }
    setCurrentTitle(uint64_t(items.size()));
    sortItems(std::move(items));
    hasListing_ = true;
}

// ---- The orders ----

void FileManagerBaseController::sortItems(std::vector<ListingItem> items) {
    const bool asc = isOrderAsc();
    const int type = (displayType_ >= 1 && displayType_ <= 3) ? displayType_ : kDisplayName;
    sectionsArray_.clear();
    collation_.reset();
    auto pathsOf = [&](const std::vector<size_t>& order) {
        std::vector<std::string> out;
        out.reserve(order.size());
        for (size_t i : order) out.push_back(std::move(items[i].path));
        return out;
    };
    std::vector<size_t> order(items.size());
    std::iota(order.begin(), order.end(), size_t{0});

    if (type == kDisplayName && showItemstype_ != 1) {
        auto collation = ui::IndexedCollation::current();
        std::vector<std::string> names;
        names.reserve(items.size());
        for (auto& it : items) names.push_back(it.name);
        auto sections = collation->partition(names);
        std::vector<std::string> titles = collation->sectionTitles();
        if (!asc) {
            std::reverse(titles.begin(), titles.end());
            std::reverse(sections.begin(), sections.end());
            for (auto& s : sections) std::reverse(s.begin(), s.end());
        }
        std::vector<std::string> keptTitles;
        for (size_t s = 0; s < sections.size(); ++s) {
            if (sections[s].empty()) continue;
            sectionsArray_.push_back(pathsOf(sections[s]));
            keptTitles.push_back(titles[s]);
        }
        collation_ = std::move(keptTitles);
        return;
    }
    if (type == kDisplayName) {  // the grid: one section by full path, case ignored
        std::sort(order.begin(), order.end(),
                  [&](size_t a, size_t b) { return compareIgnoringCase(items[a].path, items[b].path) < 0; });
        if (!asc) std::reverse(order.begin(), order.end());
        sectionsArray_.push_back(pathsOf(order));
        return;
    }
    if (type == kDisplayDate || type == kDisplaySize) {
        if (items.empty()) return;
        // Keys read once; ties (and unreadable dates, which count as oldest) keep the name order.
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return items[a].path < items[b].path; });
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const ListingItem &x = items[a], &y = items[b];
            if (type == kDisplaySize) return asc ? x.size < y.size : x.size > y.size;
            const int64_t kx = x.hasDate ? x.modified : INT64_MIN, ky = y.hasDate ? y.modified : INT64_MIN;
            return asc ? kx < ky : kx > ky;
        });
        sectionsArray_.push_back(pathsOf(order));
        return;
    }

    // Type: folders, documents, media, pictures, the rest; each bucket by extension, then name.
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return asc ? items[a].path < items[b].path : items[b].path < items[a].path; });
    std::vector<std::string> titles{FileBundleLocalizedString("Dir"), FileBundleLocalizedString("Docs"),
                                    FileBundleLocalizedString("Media"), FileBundleLocalizedString("Img"), "#"};
    std::vector<std::vector<size_t>> buckets(titles.size());
    for (size_t i : order) {
        const ListingItem& it = items[i];
        size_t b = 4;
        if (it.isFolder) {
            b = 0;
        } else {
            const std::string ext = PathText::lowerExtension(it.name);
            b = docsTypes_.count(ext) ? 1 : mediaTypes_.count(ext) ? 2 : imageTypes_.count(ext) ? 3 : 4;
        }
        buckets[b].push_back(i);
    }
    std::vector<std::string> keptTitles;
    for (size_t b = 0; b < buckets.size(); ++b) {
        auto& bucket = buckets[b];
        if (bucket.empty()) continue;
        std::vector<std::string> exts(items.size());
        for (size_t i : bucket) exts[i] = FileUtil::getFileExtension(items[i].name);
        std::stable_sort(bucket.begin(), bucket.end(), [&](size_t a, size_t c) {
            size_t x = asc ? a : c, y = asc ? c : a;
            if (int e = ::strcasecmp(exts[x].c_str(), exts[y].c_str())) return e < 0;
            return ::strcasecmp(items[x].name.c_str(), items[y].name.c_str()) < 0;
        });
        sectionsArray_.push_back(pathsOf(bucket));
        keptTitles.push_back(titles[b]);
    }
    collation_ = std::move(keptTitles);
}

// ---- Items ----

std::string FileManagerBaseController::getItem(const ui::IndexPath& ip) const {
    if (ip.section < 0 || size_t(ip.section) >= sectionsArray_.size()) return {};
    const auto& rows = sectionsArray_[size_t(ip.section)];
    if (ip.row < 0 || size_t(ip.row) >= rows.size()) return {};
    return rows[size_t(ip.row)];
}

std::optional<ui::IndexPath> FileManagerBaseController::findItemByFilePath(const std::string& path) const {
    for (size_t s = 0; s < sectionsArray_.size(); ++s)
        for (size_t r = 0; r < sectionsArray_[s].size(); ++r)
            if (sectionsArray_[s][r] == path) return ui::IndexPath{int64_t(s), int64_t(r)};
    return std::nullopt;
}

void FileManagerBaseController::checkFilesExistsAndRemove(std::vector<std::string>& paths) {
    for (size_t i = paths.size(); i-- > 0;) {
        if (!platform::FileStatus::exists(paths[i])) paths.erase(paths.begin() + std::ptrdiff_t(i));
    }
}

bool FileManagerBaseController::isExists(const std::string& nameOrPath, bool isCreate) const {
    const std::string path = isCreate ? fullFolderPath() + "/" + nameOrPath : nameOrPath;
    return platform::FileStatus::exists(path);
}

bool FileManagerBaseController::isDirectory(const std::string& path) { return FileUtil::isDirectoryFileType(path); }

void FileManagerBaseController::loadFileDisplayType(int64_t segmentIndex) {
    displayType_ = (segmentIndex >= 0 && segmentIndex <= 3) ? int(segmentIndex) : kDisplayName;
}

void FileManagerBaseController::segmentAction(ui::SegmentedControl& sender) {
    {
        // The lock covers the change of order only: the reload below takes it again (stopTimer).
        platform::MutexLock lock(screenMutex_);
        loadFileDisplayType(sender.selectedSegmentIndex());
    }
    setDefaultAsc();
    reloadData();
}

// ---- Reloads ----

void FileManagerBaseController::reloadData() {
    if (platform::hopToMain([this] { reloadData(); })) return;
    stopTimer();
    auto t = tableView();
    if (t) {
        t->setScrollEnabled(false);
        t->setAllowsSelection(false);
    }
    setTableViewSeparatorColor();
    configureSections();
    if (t) {
        t->reloadData();
        t->setScrollEnabled(true);
        if (showItemstype_ != 1) t->setSeparatorStyle(1);
        t->setAllowsSelection(true);
    }
    scrollToTableViewCell();
}

void FileManagerBaseController::reloadTableOnly() {
    if (platform::hopToMain([this] { reloadTableOnly(); })) return;
    stopTimer();
    initColsNumber();
    if (tableView()) tableView()->reloadData();
}

void FileManagerBaseController::reloadTableView() {
    if (platform::hopToMain([this] { reloadTableView(); })) return;
    if (tableView()) tableView()->reloadData();
}

void FileManagerBaseController::loadFilesFromPath(const std::string& relativePath) {
    folderpath_ = FileUtil::getFileName(relativePath);
    parentpath_ = relativePath.empty() ? std::string() : FileUtil::getFileDirectory(relativePath);
    reloadData();
}

void FileManagerBaseController::scrollToTableViewCell() {
    if (platform::hopToMain([this] { scrollToTableViewCell(); })) return;
    const std::string target = scrollToValue();
    if (target.empty()) return;
    setScrollToValue({});
    auto t = tableView();
    for (size_t s = 0; t && s < sectionsArray_.size(); ++s) {
        const auto& rows = sectionsArray_[s];
        auto it = std::find(rows.begin(), rows.end(), target);
        if (it == rows.end()) continue;
        const int64_t n = it - rows.begin();
        const int64_t row = showItemstype_ == 1 ? (n + int64_t(colsNumber_)) / int64_t(colsNumber_) - 1 : n;
        t->selectRowAtIndexPath({int64_t(s), row}, false, ui::ScrollPosition::Middle);
        setEditing(false, false);
        break;
    }
}

// ---- Table ----

int64_t FileManagerBaseController::numberOfSectionsInTableView(ui::TableView&) {
    return int64_t(sectionsArray_.size());
}

int64_t FileManagerBaseController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= sectionsArray_.size()) return 0;
    const uint64_t count = sectionsArray_[size_t(section)].size();
    if (showItemstype_ == 1) return int64_t((count + colsNumber_ - 1) / colsNumber_);
    return int64_t(count);
}

std::optional<std::string> FileManagerBaseController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    if (!collation_ || isSearchBarFirstResponser() || section < 0 || size_t(section) >= collation_->size())
        return std::nullopt;
    return (*collation_)[size_t(section)];
}

std::vector<std::string> FileManagerBaseController::sectionIndexTitlesForTableView(ui::TableView&) {
    if (!collation_ || isSearchBarFirstResponser()) return {};
    return *collation_;
}

ui::Font FileManagerBaseController::textLabelFont() {
    if (!isPad()) return ui::Font::boldSystemFont(16);
    return ui::Font::boldSystemFont(view()->bounds().width() < 480 ? 15 : 18);
}

ui::Font FileManagerBaseController::detailLabelFont() {
    if (!isPad()) return ui::Font::systemFont(14);
    return ui::Font::systemFont(view()->bounds().width() < 480 ? 14 : 16);
}

std::optional<double> FileManagerBaseController::heightForRowAtIndexPath(ui::TableView& table,
                                                                         const ui::IndexPath& ip) {
    if (showItemstype_ == 1) return imageDiffDistance_ + 90;
    const double width = table.bounds().width() - (displayType_ == kDisplayType ? 160 : 140);
    return ui::TextMetrics::sizeOfText(getTextLabelText(getItem(ip)), textLabelFont(), width).height + 24;
}

std::string FileManagerBaseController::getTextLabelText(const std::string& path) const {
    const std::string name = FileUtil::getFileName(path);
    if (!isSearchResult_) return name;
    const std::string rel = FileUtil::getRelativePath(path, fullFolderPath());
    std::string folder = FileUtil::getFileDirectory(rel);
    if (folder.empty()) folder = "/";
    return name + " " + folder;
}

std::string FileManagerBaseController::shortTimeString(const std::optional<platform::Date>& date) {
    return DateUtil::shortTimeString(date);
}

void FileManagerBaseController::handleCell(ui::TableViewCell& cell, bool isDir, const std::string&) {
    cell.setAccessoryType(isDir ? ui::AccessoryType::None
                                : static_cast<ui::AccessoryType>(BaseUIViewController::tableAccessoryDetailType()));
}

std::shared_ptr<ui::TableViewCell> FileManagerBaseController::createTableViewCell(ui::TableView& table,
                                                                                  const std::string& identifier) {
    if (auto cell = table.dequeueReusableCellWithIdentifier(identifier)) return cell;
    auto cell = ui::TableViewCell::create(ui::CellStyle::Subtitle, identifier);
    cell->setAccessoryType(ui::AccessoryType::None);
    cell->textLabel()->setNumberOfLines(0);
    cell->textLabel()->setLineBreakMode(0);  // by words
    cell->textLabel()->setFont(textLabelFont());
    if (cell->detailTextLabel()) cell->detailTextLabel()->setFont(detailLabelFont());
    return cell;
}

std::shared_ptr<ui::TableViewCell> FileManagerBaseController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                    const ui::IndexPath& ip) {
    if (showItemstype_ == 1) {
        auto paths = assetsForIndexPath(ip);
        std::weak_ptr<IShowItemsIcon> delegate = std::static_pointer_cast<FileManagerBaseController>(
            std::static_pointer_cast<AppTableViewController>(shared_from_this()));
        if (auto reused = std::dynamic_pointer_cast<ShowItemsIconCell>(
                table.dequeueReusableCellWithIdentifier(ShowItemsIconCell::kReuseIdentifier))) {
            reused->setAssets(paths);
            return reused;
        }
        return ShowItemsIconCell::create(paths, ShowItemsIconCell::kReuseIdentifier, delegate);
    }
    auto cell = createTableViewCell(table, kCellIdentifier);
    const std::string path = getItem(ip);
    cell->imageView()->setImage({});
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText({});
    cell->textLabel()->setText(getTextLabelText(path));
    const auto found = platform::FileStatus::entry(path);
    if (!found) {
        cell->setAccessoryType(ui::AccessoryType::None);
        return cell;  // no detail and no accessory for an item that cannot be read
    }
    const struct stat& st = *found;
    const bool isDir = S_ISDIR(st.st_mode);
    const auto modified =
        platform::Date::dateWithTimeIntervalSince1970(double(st.st_mtim.tv_sec) + double(st.st_mtim.tv_nsec) / 1e9);
    std::string detail;
    if (isDir) {
        detail = shortTimeString(modified) + " (" + std::to_string(FileUtil::getFileCountInDirectory(path)) + ")";
        cell->imageView()->setImage(ui::ImageRef::named("Folder.png"));
    } else {
        detail = FileUtil::formatSize(uint64_t(st.st_size)) + "-" + shortTimeString(modified);
        cell->imageView()->setCornerRadius(5);
        cell->imageView()->setClipsToBounds(true);
        const std::string ext = PathText::lowerExtension(path);
        if (USupportFile::isSystemPreviewByExtension(ext)) {
            cell->imageView()->setImage(ui::ImageRef::named("Placeholder.png"));
            imageLoader_->loadImage(
                path, ip,
                std::weak_ptr<IconImageLoadDelegate>(std::static_pointer_cast<FileManagerBaseController>(
                    std::static_pointer_cast<AppTableViewController>(shared_from_this()))));
        } else {
            cell->imageView()->setImage(ui::ImageRef::named(PictureUtil::getFileTypeImageNameByExtension(ext)));
        }
    }
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detail);
    handleCell(*cell, isDir, path);
    isSelectedTableViewCell(*cell, ip, path);
    return cell;
}

void FileManagerBaseController::onIconImageLoadFinisehd(const std::string& path, const ui::IndexPath& ip,
                                                        const platform::Image& image) {
    std::weak_ptr<FileManagerBaseController> weak = std::static_pointer_cast<FileManagerBaseController>(
        std::static_pointer_cast<AppTableViewController>(shared_from_this()));
    platform::MutexLock lock(screenMutex_);
    platform::RunLoop::main().post([weak, path, ip, image] {
        auto s = weak.lock();
        if (!s || !s->tableView()) return;
        // A list row's picture that arrives after the switch to icon mode has no row to go to
        // (the grid's rows hold tiles, which get their own pictures).
        if (s->showItemstype() == 1) return;
        std::optional<ui::IndexPath> at = ip;
        if (s->getItem(ip) != path) at = s->findItemByFilePath(path);  // the rows moved meanwhile
        if (!at) return;
        auto cell = s->tableView()->cellForRowAtIndexPath(*at);
        if (!cell) return;  // not on screen: dropped
        const double scale = platform::Device::screenScale();
        const double side = kRowThumbnailPoints * scale;
        platform::Image shown =
            image.size().width > side ? UIImageCategory::resizedImage(image, {side, side}, 3) : image;
        cell->imageView()->setImage({{}, std::make_shared<const platform::Image>(shown), shown.size(), {}});
    });
}
