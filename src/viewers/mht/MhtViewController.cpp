/*
 * Runs decoding and conversion as jobs of the screen, one at a time, since startThread cancels the
 * previous one. Each job copies what it needs from the members first, works in a static function
 * that touches no member, and hands its result to decodingFinished or conversionFinished on the
 * main thread. tempPath_ links the two: decoding sets it, and conversion copies from it.
 */
#include "viewers/mht/MhtViewController.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/files/RunningFileJobs.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "Common/Utils/ui/ControlUtil.h"
#include "app/shell/CommonApplication.h"
#include "app/shell/IFileExplorer.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/controllers/Application.h"
#include "viewers/engine/MhtFormatParser.h"

namespace ui = platform::ui;
namespace fs = std::filesystem;

namespace {
constexpr const char* kLogClass = "MhtViewController";
constexpr const char* kConvertKey = "Convert to source files";
}  // namespace

MhtViewController::~MhtViewController() {
    cancelThread();
    // The sheet is shared and may outlive the screen, so it must not keep it as its delegate.
    if (actionSheet_) actionSheet_->setDelegate({});
}

// Works only while a shared_ptr owns the screen, so not in the constructor or destructor. The
// casts go down in two steps, through ViewController.
std::shared_ptr<MhtViewController> MhtViewController::self() {
    return std::static_pointer_cast<MhtViewController>(
        std::static_pointer_cast<ui::ViewController>(shared_from_this()));
}

std::string MhtViewController::filePath() const {
    if (!url()) return "";
    return url()->filePath().value_or("");
}

void MhtViewController::viewDidLoad() {
    BaseWebViewController::viewDidLoad();
    // The screen holds the button; a strong pointer in the button's action would keep the screen
    // alive for good.
    std::weak_ptr<MhtViewController> weak = self();
    navigationItem().setRightBarButtonItem(ControlUtil::createSystemBarButtonItem(ui::SystemItem::Action, [weak] {
        if (auto s = weak.lock()) s->actionItemText();
    }));
}

void MhtViewController::loadDataStart() {
    if (!url()) return;
    // Read here, on the main thread, because the worker must not touch the screen's members.
    const std::string file = filePath();
    navigationItem().setTitle(FileUtil::getFileName(file));
    std::weak_ptr<MhtViewController> weak = self();
    startThread([weak, file](ScreenJob& job) {
        RunningFileJobs::Scope scope;
        Decoded decoded = parserText(file);
        // The closure refers to the worker's local variables, so the worker has to stay in onMain
        // until it has run or been dropped. The weak pointer covers a screen that has closed
        // meanwhile.
        job.onMain([&] {
            if (auto s = weak.lock()) s->decodingFinished(std::move(decoded));
        });
    });
}

MhtViewController::Decoded MhtViewController::parserText(const std::string& file) {
    // Has to come before the decoder makes its own folder in there. It also removes what earlier
    // decodings left, which is why convertToSourceFiles must cope with a folder that is gone.
    FileUtil::removeScratch(MhtFormatParser::mhtTempDirectory());
    Decoded out;
    auto decoder = MhtFormatParser::instanceWithFileURL(platform::URL::fileURLWithPath(file));
    const std::string page = decoder->parser();
    // Filled in even when there is no page to show, so the output folder is known whenever a root
    // part was found.
    if (auto root = decoder->rootFile()) {
        out.charset = root->charset();
        out.mimeType = root->filetype();
        // The final "/" marks the address as a folder. Against "/x/y/" the link "img/a.png" leads
        // to "/x/y/img/a.png"; against "/x/y" it would lead to "/x/img/a.png".
        out.baseURL = platform::URL::fileURLWithPath(FileUtil::getFileDirectory(root->fullPath()) + "/");
        out.tempPath = root->basePath();
    }
    if (!platform::Thread::current()->isCancelled() && !page.empty()) {
        // A page that was written but cannot be read becomes an empty page, not none, so
        // decodingFinished still loads it.
        if (auto bytes = FileUtil::readFileToChar(page)) out.page = std::move(*bytes);
        else out.page = std::string();
    }
    return out;
}

void MhtViewController::decodingFinished(Decoded decoded) {
    tempPath_ = decoded.tempPath;
    if (decoded.page && webView())
        webView()->loadData(*decoded.page, decoded.mimeType, decoded.charset, decoded.baseURL);
    stopAnimating();
}

void MhtViewController::startThread(std::function<void(ScreenJob&)> operation, bool animating) {
    // The old job goes first. Its dropped result can no longer stop the overlay, so the new job's
    // end does that for both.
    cancelThread();
    if (animating) startAnimating();
    jobs_.start<ScreenJob>(std::make_shared<ScreenJob>(), self(), std::move(operation), "MhtViewController", false);
}

void MhtViewController::cancelThread() { jobs_.cancel(); }

void MhtViewController::cancelAct() {
    cancelThread();
    BaseWebViewController::cancelAct();
}

void MhtViewController::cancel() {
    cancelThread();
    // The worker's result is no longer taken, so its end cannot hide the overlay.
    stopAnimating();
}

void MhtViewController::webViewDidFinishLoad(ui::WebView&) {
    // alertActionSheet offers nothing while this indicator is visible, so hiding it also makes the
    // action button work again.
    ui::Application::shared().setNetworkActivityIndicatorVisible(false);
}

// ---- The action button ----

void MhtViewController::alertActionSheet() {
    // A second tap on the button closes the open sheet.
    if (actionSheet_ && actionSheet_->isVisible()) return dismissActionSheet();
    if (ui::Application::shared().isNetworkActivityIndicatorVisible()) return;
    auto sheet = ui::AlertController::create(ui::AlertStyle::ActionSheet, std::nullopt, std::nullopt);
    sheet->setTag(kActionSheetTag);
    sheet->setDelegate(std::weak_ptr<ui::AlertViewDelegate>(self()));
    sheet->addButton(BasicLocalizedString(kConvertKey));
    sheet->addButton(BasicLocalizedString("Cancel"), ui::AlertActionStyle::Cancel);
    sheet->setSourceBarButtonItem(navigationItem().rightBarButtonItem());
    actionSheet_ = sheet;
    sheet->show();
}

void MhtViewController::dismissActionSheet() {
    // Closing with the cancel index makes sure that the delegate call starts no conversion. That
    // call may already clear actionSheet_, and the reset below then does nothing.
    if (actionSheet_ && actionSheet_->isVisible())
        actionSheet_->dismissWithClickedButtonIndex(actionSheet_->cancelButtonIndex(), false);
    actionSheet_.reset();
}

void MhtViewController::alertViewDidDismissWithButtonIndex(ui::AlertController& alert, int64_t index) {
    // Compared by identity, so that a late message from an earlier sheet does not drop the one now
    // shown.
    if (actionSheet_.get() == &alert) actionSheet_.reset();
    if (index < 0 || index == alert.cancelButtonIndex() || alert.tag() != kActionSheetTag) return;
    // The button is recognised by its title, made from the same key as in alertActionSheet, and
    // not by its position.
    if (alert.buttonTitleAtIndex(index) == BasicLocalizedString(kConvertKey)) copyToFileManager();
}

void MhtViewController::copyToFileManager() {
    if (tempPath_.empty()) return;
    std::string target = FileUtil::documentDirectory();
    // The browser's folder key is appended as it stands, with no separator added; without a
    // browser the target is the documents folder.
    if (auto app = CommonApplication::sharedAppDelegate())
        if (auto explorer = app->getFileExplorer()) target += explorer->folderKey();
    std::weak_ptr<MhtViewController> weak = self();
    // File, decoded folder and target are captured as copies, so a later change of tempPath_ does
    // not reach the running conversion.
    startThread([weak, file = filePath(), decoded = tempPath_, target](ScreenJob& job) {
        RunningFileJobs::Scope scope;
        const std::string folder = convertToSourceFiles(file, decoded, target);
        job.onMain([&] {
            if (auto s = weak.lock()) s->conversionFinished(folder);
        });
    });
}

std::string MhtViewController::convertToSourceFiles(const std::string& file, const std::string& decodedFolder,
                                                    const std::string& targetFolder) {
    auto thread = platform::Thread::current();
    const std::string name = FileUtil::getFileNameNoExtension(file);
    // The new folder is made here and only here, so two conversions never share one.
    std::string folder;
    // getCreateFolderName only proposes a name; mkdir decides who gets it. If another job took the
    // name in between, EEXIST leads to a new proposal, at most 100 times. Other errors, such as a
    // missing permission, would not pass with another name and end the loop.
    for (int attempt = 0; attempt < 100 && folder.empty(); ++attempt) {
        const std::string candidate = FileUtil::getCreateFolderName(targetFolder, name);
        if (candidate.empty()) break;
        if (::mkdir(candidate.c_str(), 0755) == 0) folder = candidate;
        else if (errno != EEXIST) break;
    }
    if (folder.empty()) {
        PZ_LOG_WARN(kLogClass, __func__, "no folder for {} in {}", name, targetFolder);
        return "";
    }
    bool ok = true;
    std::error_code ec;
    if (FileUtil::getFileCountInDirectory(decodedFolder) > 0) {
        // A folder that cannot be opened gives an empty loop and sets ec, which turns the result
        // into a failure after the loop.
        for (const auto& entry : fs::directory_iterator(decodedFolder, ec)) {
            // Leaves ok true; the check at the end asks for the cancel again and discards the
            // partial copy.
            if (thread->isCancelled()) break;
            const std::string dest = folder + "/" + entry.path().filename().string();
            if (!FileUtil::copyItem(entry.path().string(), dest, nullptr)) {
                PZ_LOG_WARN(kLogClass, __func__, "copy of {} failed", entry.path().filename().string());
                ok = false;
                break;
            }
        }
        ok = ok && !ec;
    } else {
        // The staging folder is emptied whenever the share server starts or stops: the file is
        // decoded again, straight into its lasting place.
        auto decoder = MhtFormatParser::instanceWithFileURL(platform::URL::fileURLWithPath(file));
        // Must precede parser(), which would otherwise write into a new staging folder.
        decoder->setTempRootFolder(folder);
        ok = !decoder->parser().empty();
    }
    // A cancel that arrives after the last copy also removes the folder, so a path is returned
    // only for a conversion that is to be kept.
    if (!ok || thread->isCancelled()) {
        FileUtil::removeScratch(folder);
        return "";
    }
    return folder;
}

void MhtViewController::conversionFinished(const std::string& folder) {
    stopAnimating();
    if (folder.empty()) return showFailureMessage(BasicLocalizedString("SaveFailed"));
    std::string notice = BasicLocalizedString("Save the file to ...");
    while (notice.size() >= 3 && notice.compare(notice.size() - 3, 3, "...") == 0) notice.resize(notice.size() - 3);
    showMessage(notice + FileUtil::getDocumentRelativePath(folder));
}
