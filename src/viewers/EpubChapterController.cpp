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
#include "platform/ui/controllers/NavigationController.h"
#include "viewers/engine/EpubUtil.h"

namespace fs = std::filesystem;
namespace ui = platform::ui;

namespace {
constexpr const char* kLogClass = "EpubChapterController";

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
    releaseThread();
    if (!recorded_) removeFolder(desPath_);
}

std::shared_ptr<EpubChapterController> EpubChapterController::self() {
    return std::static_pointer_cast<EpubChapterController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}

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

void EpubChapterController::releaseThread() { jobs_.cancel(); }

void EpubChapterController::getEpubChapter() {
    if (auto folder = EpubUtil::getEpubDirectory(fullpath())) {
        desPath_ = *folder;
        recorded_ = true;
        bindTableDelegate();
        return;
    }
    desPath_ =
        FileUtil::getCreateFolderName(FileOpertion::getEpubDirectory(), FileUtil::getFileNameNoExtension(fullpath()));
    std::error_code ec;
    if (desPath_.empty() || !fs::create_directory(desPath_, ec)) {
        PZ_LOG_WARN(kLogClass, __func__, "no folder for the book: {}", ec.message());
        desPath_.clear();
        bindTableDelegate();
        return;
    }
    startAnimating(FileBundleLocalizedString("Loading"));
    std::weak_ptr<EpubChapterController> weak = self();
    jobs_.start<ScreenJob>(
        std::make_shared<ScreenJob>(), weak,
        [weak, book = fullpath(), folder = desPath_](ScreenJob& job) {
            RunningFileJobs::Scope scope;
            platform::Error error;
            const bool complete = EpubUtil::unpackBook(book, folder, &error) && !job.isCancelled();
            if (job.isCancelled()) {
                // The screen is gone or going: nothing of it is touched, nothing is left behind.
                removeFolder(folder);
                return;
            }
            if (complete) EpubUtil::saveEpubDirectory(book, folder);
            const bool delivered = job.onMain([weak, complete, error] {
                if (auto s = weak.lock()) s->unpackFinished(complete, error);
            });
            if (!delivered && !complete) removeFolder(folder);
        },
        "EpubChapterController.unzip");
}

void EpubChapterController::unpackFinished(bool complete, const platform::Error& error) {
    stopAnimating();
    recorded_ = complete;
    if (!complete) {
        PZ_LOG_WARN(kLogClass, __func__, "{}: {}", FileUtil::getFileName(fullpath()), error.localizedDescription());
        showMessage(FileBundleLocalizedString("EpubIsDamaged"));
    }
    bindTableDelegate();
}

void EpubChapterController::bindTableDelegate() {
    configureSections();
    loadEpubData();
}

void EpubChapterController::configureSections() {
    epubreader_ = std::make_unique<EpubReader>(desPath_.empty() ? std::string("/nonexistent") : desPath_);
    if (!desPath_.empty()) epubreader_->parser();
}

void EpubChapterController::loadEpubData() {
    if (!epubreader_) return;
    setBookFolder(desPath_);
    const std::string catalog = desPath_ + "/catalog.html";
    if (!desPath_.empty() && platform::FileStatus::isFile(catalog)) {
        const platform::FileDescriptor in = platform::FileDescriptor::openFile(catalog, O_NOFOLLOW);
        // A contents page past the bound is left for the generated one.
        if (auto bytes = in ? in.readToEnd(kMaxChapterBytes) : std::nullopt) {
            setBaseURL(platform::URL::fileURLWithPath(desPath_ + "/"));
            loadPage(*bytes, URLUtil::mimeTypeOfFile(catalog).value_or("text/html"));
            return;
        }
    }
    std::string lines;
    const auto& manifest = epubreader_->manifestItemDict();
    const auto& spine = epubreader_->spalItemList();
    for (size_t i = 0; i < spine.size(); ++i) {
        auto item = manifest.find(spine[i]);
        if (item == manifest.end()) continue;
        // A link that would lead out of the book is not offered.
        if (!epubreader_->resolveHref(item->second.href)) continue;
        lines += fmt::format("<li><a href=\"{}\">{}</a></li>", platform::Html::escaped(item->second.href),
                             platform::Html::escaped(fmt::format("Chapter {}", i + 1)));
    }
    const auto& meta = epubreader_->metadataInfo();
    auto title = meta.find("dc:title");
    const std::string page =
        contentsPage(title == meta.end() ? std::string() : title->second, FileBundleLocalizedString("Category"), lines);
    setBaseURL(platform::URL::fileURLWithPath(epubreader_->packageFolder() + "/"));
    loadPage(page, "text/html");
}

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
    if (scheme != "file") return false;
    auto path = pathInsideBook(url);
    if (!path || !platform::FileStatus::isFile(*path)) {
        PZ_LOG_WARN(kLogClass, __func__, "a link outside the book is refused");
        return false;
    }
    auto chapter = EpubInterfaceController::instance();
    chapter->setFullpath(*path);
    chapter->setBookFolder(desPath_);
    chapter->setBaseURL(platform::URL::fileURLWithPath(fs::path(*path).parent_path().string() + "/"));
    if (auto nav = navigationController()) nav->pushViewController(chapter, true);
    return false;
}
