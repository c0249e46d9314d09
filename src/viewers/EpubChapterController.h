// EpubChapterController.h — the EPUB reader's entry screen: it finds the book's unpacked folder
// (or unpacks the book on a thread of its own under the busy overlay), reads its package and shows
// the table of contents: the book's own "catalog.html" when it has one, otherwise a page with one
// link "Chapter N" per spine entry (N its place in the spine; entries missing from the manifest or
// pointing outside the book are skipped but counted). A tapped entry pushes the chapter screen.
//
// Only a complete unpack is recorded and reused; a damaged book shows an error over an empty
// contents page and its partial folder goes when the screen does. Closing the screen cancels a
// running unpack, which then never calls into the screen and leaves nothing behind.
//
// Main thread only (the unpacking is the screen's job, ScreenJobs, and reaches the screen only
// through the main thread; a replaced unpack's steps are dropped).
#pragma once
#include <memory>
#include <string>

#include "app/screens/ScreenJobs.h"
#include "viewers/EpubInterfaceController.h"
#include "viewers/engine/EpubReader.h"

class EpubChapterController : public EpubInterfaceController {
public:
    static std::shared_ptr<EpubChapterController> instance();
    EpubChapterController();
    ~EpubChapterController() override;

    const std::string& desPath() const { return desPath_; }
    const std::unique_ptr<EpubReader>& epubreader() const { return epubreader_; }
    const std::shared_ptr<platform::Thread>& zipThread() const { return jobs_.currentThread(); }

    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;
    // The table of contents replaces the file loading: nothing to load here.
    void loadData() override {}
    void setWindowObserver(const std::shared_ptr<platform::ui::View>& view) override { (void)view; }
    void bindWindowObserver() override {}
    void unBindWindowObserver() override {}

    void getEpubChapter();
    void bindTableDelegate();
    void configureSections();
    void loadEpubData();
    void releaseThread();
    bool webViewShouldStartLoad(platform::ui::WebView& webView, const std::string& url,
                                platform::ui::WebNavigationType type) override;

    // The generated contents page: the title and the lines, escaped.
    static std::string contentsPage(const std::string& title, const std::string& heading, const std::string& lines);

    std::string className() const override { return "EpubChapterController"; }

private:
    std::shared_ptr<EpubChapterController> self();
    void unpackFinished(bool complete, const platform::Error& error);

    std::string desPath_;
    bool recorded_ = false;  // desPath_ is a complete, recorded unpack
    std::unique_ptr<EpubReader> epubreader_;
    ScreenJobs jobs_{"EpubChapterController", ScreenJob::Replaced::Dropped};  // last: its jobs end first
};
