// EpubChapterController.h — the EPUB reader's entry screen: it finds the book's unpacked folder
// (or unpacks the book on a thread of its own under the busy overlay), reads its package and shows
// the table of contents: the book's own "catalog.html" when it has one, otherwise a page with one
// link "Chapter N" per spine entry (N its place in the spine; entries missing from the manifest or
// pointing outside the book are skipped but counted). A tapped entry pushes the chapter screen.
//
// Only a complete unpack is recorded and reused; a damaged book shows an error over an empty
// contents page and its partial folder goes when the screen does. A book whose package is too large
// to be read (EpubReader::refused) is taken as damaged: the same error, the same empty page.
// Closing the screen cancels a running unpack, which then never calls into the screen and leaves
// nothing behind.
//
// Main thread only. The unpacking, the reading of the package and the making of the contents page
// are the screen's job (the web preview's frame, WebViewPreviewController::screenJobs), never the
// main loop's: the job reaches the screen only through the main thread, and a replaced job's steps
// are dropped.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/URL.h"
#include "viewers/EpubInterfaceController.h"
#include "viewers/engine/EpubReader.h"

class EpubChapterController : public EpubInterfaceController {
public:
    static std::shared_ptr<EpubChapterController> instance();
    EpubChapterController();
    ~EpubChapterController() override;

    const std::string& desPath() const { return desPath_; }
    const std::unique_ptr<EpubReader>& epubreader() const { return epubreader_; }
    const std::shared_ptr<platform::Thread>& zipThread() { return screenJobs().currentThread(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // The table of contents replaces the file loading: nothing to load here.
    void loadData() override {}
    void setWindowObserver(const std::shared_ptr<platform::ui::View>& view) override { (void)view; }
    void bindWindowObserver() override {}
    void unBindWindowObserver() override {}

    // What the screen's job makes of an unpacked book: its package and the contents page.
    struct Contents {
        std::unique_ptr<EpubReader> reader;
        std::string page, mimeType;
        std::optional<platform::URL> baseURL;
    };

    void getEpubChapter();
    // Shows what the job made: the reader kept, the contents page loaded.
    void bindTableDelegate(Contents contents);
    // On the job: the reader of the book unpacked at `folder` ("" for none), its package read.
    static std::unique_ptr<EpubReader> configureSections(const std::string& folder);
    // On the job: the contents page of the book at `folder` read by `reader`: the book's own
    // catalog.html when it has one within the bound, else the generated page under `heading`.
    static Contents loadEpubData(const std::string& folder, std::unique_ptr<EpubReader> reader,
                                 const std::string& heading);
    void releaseThread();
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const std::string& url,
                                platform::ui::WebNavigationType type) override;

    // The generated contents page: the title and the lines, escaped.
    static std::string contentsPage(const std::string& title, const std::string& heading, const std::string& lines);

    std::string className() const override { return "EpubChapterController"; }

private:
    std::shared_ptr<EpubChapterController> self();
    void unpackFinished(bool complete, const platform::Error& error, Contents contents);

    std::string desPath_;
    bool recorded_ = false;  // desPath_ is a complete, recorded unpack
    std::unique_ptr<EpubReader> epubreader_;
};
