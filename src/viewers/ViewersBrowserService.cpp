#include "viewers/ViewersBrowserService.h"

#include "viewers/WebViewPreviewController.h"

std::shared_ptr<platform::ui::ViewController> ViewersBrowserService::createWebPreview(const WebPreviewRequest& request) {
    auto screen = WebViewPreviewController::createWebViewPreviewController();
    screen->setFullpath(request.path);
    screen->setFiles(request.files);
    screen->setCurrentIndex(request.currentIndex);
    screen->setIsLoadFromBookMark(request.isLoadFromBookMark);
    screen->setIsConnectedServer(request.isConnectedServer);
    return screen;
}
