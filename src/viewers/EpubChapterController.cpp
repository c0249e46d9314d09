/*
 * Opens a book on its contents page and sends taps on that page to the right place. A folder
 * already recorded for the book is reused; otherwise a new one is made and filled by a background
 * job. The job also reads the package and prepares the page, then hands both to the main thread,
 * where unpackFinished shows them. Tapped chapters open in a screen of their own. The recorded_
 * flag decides whether the folder outlives this screen.
 */
#include "viewers/EpubChapterController.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/services/FileOpertion.h"
#include "Common/Utils/text/URLUtil.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Html.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ContentLoading.h"
#include "platform/ui/controllers/NavigationController.h"
#include "viewers/engine/EpubUtil.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "EpubChapterController";

// The direct parent must be the cache folder itself, so neither the cache folder nor anything
// nested deeper in a book can be removed by this call.
void removeFolder(const std::string& folder) {
    // Only ever a folder of the Epub cache that this screen made.
    if (folder.empty() || fs::path(folder).parent_path() != fs::path(FileOpertion::getEpubDirectory())) return;
    std::error_code ec;
    fs::remove_all(folder, ec);
}
}  // namespace

std::shared_ptr<EpubChapterController> EpubChapterController::instance() {
    return std::make_shared<EpubChapterController>();
}

EpubChapterController::EpubChapterController() { setHidesBottomBarWhenPushed(true); }

EpubChapterController::~EpubChapterController() {
    // The job is cancelled before the folder is dealt with, as it may still be writing there.
    releaseThread();
    if (!recorded_) removeFolder(desPath_);
}

std::shared_ptr<EpubChapterController> EpubChapterController::self() {
    return std::static_pointer_cast<EpubChapterController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}

// The title and heading are escaped here, but `lines` goes in as markup, so the caller must escape
// what it puts there. The doubled braces in the style rule are fmt's way to write single ones.
std::string EpubChapterController::contentsPage(const std::string& title, const std::string& heading,
                                                const std::string& lines) {
    return fmt::format(
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n<head>\n<title>{}</title>\n"
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"/>\n"
        "<style type=\"text/css\">@page {{ margin-bottom: 5.000000pt; margin-top: 5.000000pt; }}</style>\n"
        "</head>\n<body>\n<h1>{}<br/>{}</h1>\n<ul>{}</ul>\n</body>\n</html>\n",
        platform::Html::escaped(title), platform::Html::escaped(title), platform::Html::escaped(heading), lines);
}

void EpubChapterController::viewDidLoad() {
    EpubInterfaceController::viewDidLoad();
    setTitle(FileUtil::getFileNameNoExtension(fullpath()));
    getEpubChapter();
}

void EpubChapterController::viewWillDisappear(bool animated) {
    releaseThread();
    EpubInterfaceController::viewWillDisappear(animated);
}

void EpubChapterController::releaseThread() { screenJobs().cancel(); }

void EpubChapterController::getEpubChapter() {
    bool unpack = false;
    if (auto folder = EpubUtil::getEpubDirectory(fullpath())) {
        desPath_ = *folder;
        recorded_ = true;
    } else {
        desPath_ = FileUtil::getCreateFolderName(FileOpertion::getEpubDirectory(),
                                                 FileUtil::getFileNameNoExtension(fullpath()));
        std::error_code ec;
        // create_directory returns false, with no error set, when the folder already exists. Only
        // a folder newly made here is accepted; otherwise desPath_ is emptied, so that the
        // destructor has nothing to remove and the job unpacks nothing.
        if (desPath_.empty() || !fs::create_directory(desPath_, ec)) {
            PZ_LOG_WARN(kLogClass, __func__, "no folder for the book: {}", ec.message());
            desPath_.clear();
        } else {
            unpack = true;
        }
    }
    startAnimating(FileBundleLocalizedString("Loading"));
    // The console writes the screen once the contents are there, as the user sees them.
    auto waiting = std::make_shared<ui::ContentLoading::Wait>();
    std::weak_ptr<EpubChapterController> weak = self();
    // The job gets copies of the path, folder and heading, so it need not read the screen's fields
    // from its own thread. It holds the screen weakly, so a long unpack does not keep a closed
    // screen alive.
    screenJobs().start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, book = fullpath(), folder = desPath_, unpack, heading = FileBundleLocalizedString("Category"),
         waiting](ScreenJob& job) {
            platform::Error error;
            bool complete = true;
            if (unpack) {
                RunningFileJobs::Scope scope;
                // A cancelled unpack counts as incomplete even if unpackBook succeeded, so it is
                // never recorded for reuse.
                complete = EpubUtil::unpackBook(book, folder, &error) && !job.isCancelled();
                if (job.isCancelled()) {
                    // The screen is gone or going: nothing of it is touched, nothing is left behind.
                    removeFolder(folder);
                    waiting->end();
                    return;
                }
                if (complete) EpubUtil::saveEpubDirectory(book, folder);
            }
            Contents contents = loadEpubData(folder, configureSections(folder), heading);
            // The lambda borrows the job's locals by reference and moves the contents out, so it
            // has to be finished with by the time onMain returns.
            const bool delivered = !job.isCancelled() && job.onMain([&] {
                if (auto s = weak.lock()) s->unpackFinished(complete, error, std::move(contents));
            });
            // When the screen did not take the result, a partly unpacked folder is removed here; a
            // reused or complete one stays.
            if (!delivered && unpack && !complete) removeFolder(folder);
            waiting->end();
        },
        "EpubChapterController.unzip");
}

// Runs on the main thread. A reused folder keeps recorded_ true, while a failed unpack leaves it
// false and the destructor then removes the folder. Whatever was read is still shown after the
// message.
void EpubChapterController::unpackFinished(bool complete, const platform::Error& error, Contents contents) {
    stopAnimating();
    // Only a complete unpack of a folder of the screen's own is kept and reused.
    recorded_ = recorded_ || (complete && !desPath_.empty());
    if (!complete) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", FileUtil::getFileName(fullpath()), error.localizedDescription());
    }
    // The reader is looked at before bindTableDelegate moves the contents away.
    if (!complete || (contents.reader && contents.reader->refused()))
        showMessage(FileBundleLocalizedString("EpubIsDamaged"));
    bindTableDelegate(std::move(contents));
}

void EpubChapterController::bindTableDelegate(Contents contents) {
    epubreader_ = std::move(contents.reader);
    setBookFolder(desPath_);
    setBaseURL(contents.baseURL);
    loadPage(std::move(contents.page), contents.mimeType);
}

// Returns a reader in every case, so loadEpubData can use it without a null check. With no folder
// it gets a placeholder path and is not asked to parse.
std::unique_ptr<EpubReader> EpubChapterController::configureSections(const std::string& folder) {
    auto reader = std::make_unique<EpubReader>(folder.empty() ? std::string("/nonexistent") : folder);
    if (!folder.empty()) reader->parser();
    return reader;
}

// Prefers the book's own catalog.html and otherwise builds a list from the reading order. The
// reader travels with the page in both cases, as the screen keeps it.
EpubChapterController::Contents EpubChapterController::loadEpubData(const std::string& folder,
                                                                    std::unique_ptr<EpubReader> reader,
                                                                    const std::string& heading) {
    Contents contents;
    const std::string catalog = folder + "/catalog.html";
    if (!folder.empty() && platform::FileStatus::isFile(catalog)) {
        // With O_NOFOLLOW the open fails if catalog.html is itself a symbolic link, so a book
        // cannot have a file from elsewhere shown this way; the generated page is used instead.
        const platform::FileDescriptor in = platform::FileDescriptor::openFile(catalog, O_NOFOLLOW);
        // A contents page past the bound is left for the generated one.
        if (auto bytes = in ? in.readToEnd(kMaxChapterBytes) : std::nullopt) {
            contents.page = std::move(*bytes);
            contents.mimeType = URLUtil::mimeTypeOfFile(catalog).value_or("text/html");
            // The closing slash matters when relative links are resolved: against "book/" the link
            // "a.html" gives "book/a.html", while against "book" it would replace the last part.
            contents.baseURL = platform::URL::fileURLWithPath(folder + "/");
            contents.reader = std::move(reader);
            return contents;
        }
    }
    std::string lines;
    const auto& manifest = reader->manifestItemDict();
    const auto& spine = reader->spalItemList();
    // Chapters are numbered by their place in the spine, not by the links written: if the second
    // of three entries is missing from the manifest, the list reads Chapter 1, Chapter 3.
    for (size_t i = 0; i < spine.size(); ++i) {
        auto item = manifest.find(spine[i]);
        if (item == manifest.end()) continue;
        // A link that would lead out of the book is not offered.
        if (!reader->resolveHref(item->second.href)) continue;
        lines += fmt::format("<li><a href=\"{}\">{}</a></li>", platform::Html::escaped(item->second.href),
                             platform::Html::escaped(fmt::format("Chapter {}", i + 1)));
    }
    const auto& meta = reader->metadataInfo();
    auto title = meta.find("dc:title");
    contents.page = contentsPage(title == meta.end() ? std::string() : title->second, heading, lines);
    contents.mimeType = "text/html";
    // The hrefs are written as the manifest has them, so the base is the package's folder, which
    // need not be the book's top folder.
    contents.baseURL = platform::URL::fileURLWithPath(reader->packageFolder() + "/");
    contents.reader = std::move(reader);
    return contents;
}

// Every tapped link returns false: this web view stays on the contents page, and the target opens
// elsewhere or is refused. Loads without a tap are left to the base class.
bool EpubChapterController::webViewShouldStartLoad(ui::WebView& webView, const std::string& url,
                                                   ui::WebNavigationType type) {
    if (type != ui::WebNavigationType::LinkClicked)
        return EpubInterfaceController::webViewShouldStartLoad(webView, url, type);
    const auto parsed = platform::URL::URLWithString(url);
    const std::string scheme = parsed ? parsed->scheme() : "";
    if (parsed && (scheme == "http" || scheme == "https")) {
        openTappedAddress(webView, *parsed);
        return false;
    }
    // An address that could not be parsed has an empty scheme and is refused here too.
    if (scheme != "file") return false;
    auto path = pathInsideBook(url);
    if (!path || !platform::FileStatus::isFile(*path)) {
        PZ_LOG_WARN(kLogClass, __func__, "a link outside the book is refused");
        return false;
    }
    auto chapter = EpubInterfaceController::instance();
    chapter->setFullpath(*path);
    // The chapter screen keeps the whole book as its bound, while its base address is the
    // chapter's own folder, so that relative images and styles are found.
    chapter->setBookFolder(desPath_);
    chapter->setBaseURL(platform::URL::fileURLWithPath(fs::path(*path).parent_path().string() + "/"));
    if (auto nav = navigationController()) nav->pushViewController(chapter, true);
    return false;
}
