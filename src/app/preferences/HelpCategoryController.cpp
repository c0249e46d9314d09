/*
 * Turns an index page into a table of topics and opens the page behind a tapped row.
 * parseHelpIndex cuts out the page's body, reads it as XML and fills three lists: the titles by
 * section, the section headers, and a map from title to link. sectionArray_ and sectionTitle_ run
 * in parallel, so one index serves both. openTopic goes from row to title to link, builds the
 * localized file path, checks that it stays in the help folder and asks the registered factory for
 * a screen.
 */
#include "app/preferences/HelpCategoryController.h"
#include "platform/foundation/Ascii.h"

#include <pugixml.hpp>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "Common/Utils/text/StringUtil.h"
#include "app/preferences/WebViewHelpController.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/SafePath.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/views/TableViewCell.h"

namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "HelpCategoryController";

// The text of an element and everything inside it.
std::string textOf(const pugi::xml_node& node) {
    std::string out;
    // Gathers text from nested elements in document order, so a title that is partly bold still
    // comes out whole.
    for (auto n : node.select_nodes(".//text()")) out += n.node().value();
    return out;
}

pugi::xml_node firstChild(const pugi::xml_node& node, const char* name) {
    // Only the child's name is lowered, so callers must pass a lower-case name. With no match the
    // empty node returned tests as false, and reading its text gives "".
    for (auto child : node.children())
        if (platform::Ascii::lowered(child.name()) == name) return child;
    return {};
}

HelpCategoryController::PageScreenFactory& pageScreenFactory() {
    // Created on first use, so setting the factory does not depend on the order in which globals
    // in different source files are initialized.
    static HelpCategoryController::PageScreenFactory factory;
    return factory;
}
}  // namespace

void HelpCategoryController::setPageScreenFactory(PageScreenFactory factory) {
    pageScreenFactory() = std::move(factory);
}

HelpCategoryController::~HelpCategoryController() { releaseHelpCategoryController(); }

std::string HelpCategoryController::getLocalTitle(const std::string& name) {
    const std::string prefix = FileBundleLocalizedStringFromTable("prefix", "help", " ");
    // A single space stands for no prefix. With the prefix "_x", "play" becomes "play_x"; with " "
    // it stays "play".
    return name + (prefix == " " ? std::string() : prefix);
}

void HelpCategoryController::viewDidLoad() {
    AppTableViewController::viewDidLoad();
    setTitle(FileBundleLocalizedString("Help"));
    configurationSections();
    if (tableView()) tableView()->reloadData();
}

void HelpCategoryController::viewDidUnload() {
    releaseHelpCategoryController();
    AppTableViewController::viewDidUnload();
}

void HelpCategoryController::releaseHelpCategoryController() {
    sectionArray_.clear();
    sectionTitle_.clear();
    dictTitles_.clear();
}

void HelpCategoryController::configurationSections() {
    // Parsing appends to the lists, so they are emptied first; otherwise a second call would
    // double every section.
    releaseHelpCategoryController();
    parseHelp();
}

void HelpCategoryController::parseHelp() {
    std::ifstream in(WebViewHelpController::bundledHelpIndex(), std::ios::binary);
    if (!in) {
        PZ_LOG_WARN(kLogClass, __func__, "no help index");
        return;
    }
    std::ostringstream all;
    all << in.rdbuf();
    parseHelpIndex(all.str());
}

void HelpCategoryController::parseHelpIndex(const std::string& html) {
    // Tags are searched in the lowered copy, but the text is cut from the original at the same
    // positions. This relies on lowering not changing the length, and it keeps the case of titles
    // and links.
    const std::string low = platform::Ascii::lowered(html);
    const size_t open = low.find("<body>");
    if (open == std::string::npos) return;
    // The opening tag is six characters long, hence the + 6. It must be written without attributes
    // to be found; without both tags the lists stay as they are.
    const size_t close = low.find("</body>", open + 6);
    if (close == std::string::npos) return;
    const std::string body = NSStringCategory::trim(html.substr(open + 6, close - open - 6));
    pugi::xml_document doc;
    if (!doc.load_string(body.c_str(), pugi::parse_default)) {
        PZ_LOG_WARN(kLogClass, __func__, "the help index is not well-formed");
        return;
    }
    auto addTopic = [this](const pugi::xml_node& a, std::vector<std::string>& titles) {
        // Titles are trimmed and URL-decoded, while the link is kept as written. Titles are the
        // map's keys: when two topics share one, both rows are listed and both open the link read
        // last.
        const std::string title = StringUtil::decodeUrl(NSStringCategory::trim(textOf(a)));
        if (title.empty()) return;
        titles.push_back(title);
        dictTitles_[title] = a.attribute("href").value();
    };
    // Only the children of the body's first element are visited, so the list items must sit
    // directly inside it.
    for (auto li : doc.document_element().children()) {
        if (platform::Ascii::lowered(li.name()) != "li") continue;
        std::vector<std::string> titles;
        std::string header;
        // An item with an inner list is a group: its span gives the header and each inner link a
        // topic. An item with just a link becomes a section of one topic with an empty header.
        if (auto ul = firstChild(li, "ul")) {
            header = StringUtil::decodeUrl(NSStringCategory::trim(textOf(firstChild(li, "span"))));
            for (auto item : ul.children())
                if (platform::Ascii::lowered(item.name()) == "li")
                    if (auto a = firstChild(item, "a")) addTopic(a, titles);
        } else if (auto a = firstChild(li, "a")) {
            addTopic(a, titles);
        }
        // Groups without topics are skipped before either list grows, which keeps the section and
        // header indexes equal.
        if (titles.empty()) continue;
        sectionArray_.push_back(std::move(titles));
        sectionTitle_.push_back(header);
    }
}

std::string HelpCategoryController::getItem(const ui::IndexPath& ip) const {
    // Negative values are ruled out before the unsigned conversion. A row outside the lists gives
    // "", which openTopic does not find in the map, as empty titles are never stored.
    if (ip.section < 0 || size_t(ip.section) >= sectionArray_.size()) return {};
    const auto& rows = sectionArray_[size_t(ip.section)];
    if (ip.row < 0 || size_t(ip.row) >= rows.size()) return {};
    return rows[size_t(ip.row)];
}

int64_t HelpCategoryController::numberOfRowsInSection(ui::TableView&, int64_t section) {
    if (section < 0 || size_t(section) >= sectionArray_.size()) return 0;
    return int64_t(sectionArray_[size_t(section)].size());
}

std::optional<std::string> HelpCategoryController::titleForHeaderInSection(ui::TableView&, int64_t section) {
    // An empty header is reported as none, so that a single-topic section gets no title.
    if (section < 0 || size_t(section) >= sectionTitle_.size() || sectionTitle_[size_t(section)].empty())
        return std::nullopt;
    return sectionTitle_[size_t(section)];
}

std::shared_ptr<ui::TableViewCell> HelpCategoryController::cellForRowAtIndexPath(ui::TableView& table,
                                                                                 const ui::IndexPath& ip) {
    auto cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::CellStyle::Default, "Cell");
    cell->textLabel()->setText(getItem(ip));
    cell->setAccessoryType(ui::AccessoryType(tableAccessoryDetailType()));
    if (platform::Device::idiom() != platform::UserInterfaceIdiom::Pad)
        cell->textLabel()->setFont(ui::Font::boldSystemFont(14));
    return cell;
}

void HelpCategoryController::openTopic(const ui::IndexPath& ip) {
    const std::string title = getItem(ip);
    auto it = dictTitles_.find(title);
    if (it == dictTitles_.end()) return;
    const std::string link = it->second;
    const std::string folder = FileUtil::getFileDirectory(link);
    // The prefix goes between name and extension, and the folder is put back afterwards: with the
    // prefix "_x", "basic/play.html" becomes "basic/play_x.html".
    std::string page = getLocalTitle(FileUtil::getFileNameNoExtension(link)) + "." + FileUtil::getFileExtension(link);
    if (!folder.empty()) page = folder + "/" + page;
    if (page.empty() || page == ".") return;
    // Topics are pages of the bundle's help folder: a link that would leave it opens nothing.
    const auto helpFolder = platform::Bundle::main().resourcePath() / "help";
    // Both paths are normalized as text before they are compared, so ".." parts are resolved
    // first: "../other.html" ends up beside the help folder and is refused. The folder itself is
    // no page and is refused too.
    const std::string helpRoot = helpFolder.lexically_normal().string();
    const std::string path = (helpFolder / page).lexically_normal().string();
    if (!platform::SafePath::isWithin(helpRoot, path) || path == helpRoot) {
        PZ_LOG_WARN(kLogClass, __func__, "refused the link {}", link);
        return;
    }
    const auto& factory = pageScreenFactory();
    // An unset factory and one that returns null end the same way: a log line, and nothing is
    // pushed.
    auto screen = factory ? factory(platform::URL::fileURLWithPath(path)) : nullptr;
    if (!screen) {
        PZ_LOG_WARN(kLogClass, __func__, "no screen shows help pages");
        return;
    }
    // The title is the topic as listed, not the file's name.
    screen->setTitle(title);
    if (auto nav = navigationController()) nav->pushViewController(screen, true);
}
