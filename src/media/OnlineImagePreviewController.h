// OnlineImagePreviewController.h — the picture preview over pictures fetched on demand: each
// entry starts empty and its path comes from the delegate (loadImagePreviewByPath with the
// entry's name) on a fetch thread the first time it is shown. Leaving the screen deletes the
// fetched copies: the folder holding each, when that folder lies inside the application's
// temporary folder (nothing outside it is ever deleted). Main thread only; the fetch is the screen's
// job (ScreenJobs), and a newer fetch or leaving drops what a replaced one would still show.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screens/ScreenJobs.h"
#include "media/ImagePreviewController.h"

class OnlineImagePreviewController : public ImagePreviewController {
public:
    static std::shared_ptr<OnlineImagePreviewController> instance();

    // What to ask the delegate for each entry, parallel to files().
    void setFilesName(std::vector<std::string> names) { filesName_ = std::move(names); }
    const std::vector<std::string>& filesName() const { return filesName_; }

    void previousImage() override;
    void fowardImage() override;
    // Fetches (when needed) and shows the current entry on a new thread; the previous fetch is
    // cancelled first.
    void startFetch();
    void cancelThread();
    void removeTempFiles();
    bool isFetching() const;

    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    std::string className() const override { return "OnlineImagePreviewController"; }

private:
    std::vector<std::string> filesName_;
    ScreenJobs jobs_{"OnlineImagePreviewController", ScreenJob::Replaced::Dropped};  // last: cancelled first
};
