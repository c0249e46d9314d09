// ViewersBrowserService.h — what the document viewers give the document browser: the PDF viewer,
// the EPUB reader, the MHT viewer, and the web preview for every file no other viewer takes. Registered at start-up
// (BrowserServices::setViewers).
#pragma once
#include "browser/BrowserServices.h"

class ViewersBrowserService : public IBrowserViewerService {
public:
    // The PDF viewer on the request's file (the browser presents it in a navigation stack).
    std::shared_ptr<platform::ui::ViewController> createPdfViewer(const PdfViewerRequest& request) override;
    // The web preview on the request's file, paging through its files (the browser presents it in
    // a navigation stack with a Cancel button).
    std::shared_ptr<platform::ui::ViewController> createWebPreview(const WebPreviewRequest& request) override;
    // The EPUB reader on its table of contents (unpacking the book the first time).
    std::shared_ptr<platform::ui::ViewController> createEpubReader(const std::string& path) override;
    // The MHT viewer on the file (the browser asks for it only when the application's
    // isSupportViewMht switch is on, and presents it with a Cancel button).
    std::shared_ptr<platform::ui::ViewController> createMhtViewer(const std::string& path) override;
};
