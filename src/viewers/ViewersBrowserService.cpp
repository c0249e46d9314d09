/*
 * Turns the browser's requests into ready screens. Each method takes a screen from its class's
 * factory, copies the request's values into it through setters, and returns it as a general
 * ViewController without presenting it. The service keeps no state of its own, so what a screen
 * shows depends only on the values set here.
 */
#include "viewers/ViewersBrowserService.h"

#include "viewers/EpubChapterController.h"
#include "viewers/PDFViewScrollController.h"
#include "viewers/WebViewPreviewController.h"
#include "viewers/mht/MhtViewController.h"

std::shared_ptr<platform::ui::ViewController> ViewersBrowserService::createPdfViewer(const PdfViewerRequest& request) {
    auto screen = PDFViewScrollController::instance();
    screen->setFilepath(request.path);
    screen->setIsLoadFromBookMark(request.isLoadFromBookMark);
    screen->setIsSupportBookMark(request.isSupportBookMark);
    return screen;
}

std::shared_ptr<platform::ui::ViewController> ViewersBrowserService::createWebPreview(
    const WebPreviewRequest& request) {
    auto screen = WebViewPreviewController::createWebViewPreviewController();
    screen->setFullpath(request.path);
    screen->setFiles(request.files);
    screen->setCurrentIndex(request.currentIndex);
    screen->setIsLoadFromBookMark(request.isLoadFromBookMark);
    screen->setIsConnectedServer(request.isConnectedServer);
    return screen;
}

std::shared_ptr<platform::ui::ViewController> ViewersBrowserService::createEpubReader(const std::string& path) {
    auto screen = EpubChapterController::instance();
    screen->setFullpath(path);
    screen->setIsCancel(true);
    return screen;
}

std::shared_ptr<platform::ui::ViewController> ViewersBrowserService::createMhtViewer(const std::string& path) {
    auto screen = MhtViewController::instance();
    // This screen is given a URL, unlike the other three, which take the path as it is; the path
    // is therefore wrapped as a file URL first.
    screen->setUrl(platform::URL::fileURLWithPath(path));
    screen->setIsCanCanceled(true);
    return screen;
}
