/*
 * Hands a file or a web view's content to the platform's shared print controller and opens its
 * dialog. The print functions follow one pattern: fetch the controller, give up with a log line if
 * there is none, describe the job, set what to print, then call present(). Because the controller
 * is shared, its settings outlive a job, so each function sets the job info and the page range
 * choice anew.
 */
#include "Common/Utils/ui/UPrintUtil.h"

#include "Common/Utils/files/FileUtil.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/Log.h"
#include "platform/print/PrintInteractionController.h"

namespace {
constexpr const char* kLogClass = "UPrintUtil";
}  // namespace

using platform::print::PrintInfo;
using platform::print::PrintInteractionController;

bool UPrintUtil::isSupportPrint() { return PrintInteractionController::isPrintingAvailable(); }

bool UPrintUtil::canPrintURL(const std::string& path) { return PrintInteractionController::canPrintURL(path); }

// Expects the caller to have found the shared controller already, since it is fetched again here
// without a test. An iPad call without a button falls back to the plain animated dialog.
void UPrintUtil::present(const std::shared_ptr<platform::ui::BarButtonItem>& item) {
    auto pc = PrintInteractionController::sharedPrintController();
    if (platform::Device::idiom() == platform::UserInterfaceIdiom::Pad && item)
        pc->presentFromBarButtonItem(item, true);
    else pc->presentAnimated(true);
}

void UPrintUtil::printImage(const std::string& path, const std::shared_ptr<platform::ui::BarButtonItem>& item) {
    if (path.empty()) return;
    auto pc = PrintInteractionController::sharedPrintController();
    if (!pc) {
        PZ_LOG(kLogClass, __func__, "Couldn't get shared UIPrintInteractionController!");
        return;
    }
    // Clears what an earlier job may have left in the shared controller, so that a picture refused
    // below does not leave an old document set.
    pc->setPrintingItem(std::nullopt);
    pc->setPrintInfo(
        {FileUtil::getFileName(path), platform::print::PrintOutputType::Photo, platform::print::PrintDuplex::None});
    pc->setShowsPageRange(false);
    if (!canPrintURL(path)) return;
    pc->setPrintingItem(path);
    present(item);
}

void UPrintUtil::printPDF(const std::string& path, const std::shared_ptr<platform::ui::BarButtonItem>& item) {
    if (path.empty()) return;
    auto pc = PrintInteractionController::sharedPrintController();
    if (!pc) {
        PZ_LOG(kLogClass, __func__, "Couldn't get shared UIPrintInteractionController!");
        return;
    }
    // Tested before the controller is touched, so a refused file leaves the settings of the
    // previous job as they were.
    if (!canPrintURL(path)) return;
    pc->setPrintInfo({FileUtil::getFileName(path), platform::print::PrintOutputType::General,
                      platform::print::PrintDuplex::LongEdge});
    pc->setShowsPageRange(true);
    pc->setPrintingItem(path);
    present(item);
}

void UPrintUtil::printWeb(const platform::print::Printable& webView,
                          const std::shared_ptr<platform::ui::BarButtonItem>& item, const std::string& title) {
    auto pc = PrintInteractionController::sharedPrintController();
    if (!pc) {
        PZ_LOG(kLogClass, __func__, "Couldn't get shared UIPrintInteractionController!");
        return;
    }
    pc->setPrintInfo({title, platform::print::PrintOutputType::General, platform::print::PrintDuplex::None});
    pc->setShowsPageRange(true);
    pc->setPrintFormatter(webView.viewPrintFormatter());
    present(item);
}
