// MhtViewController.h — shows an MHT or MHTML file: a worker decodes it into a folder of ordinary
// files (MhtFormatParser), and the root page is loaded into the web view with that folder as its
// base address, so that its rewritten links reach the written files. The action button offers
// "Convert to source files", which copies the decoded folder into the folder the file browser
// shows (decoding the file again straight there when the staging copy has been emptied since), and
// says where it went or that it failed.
//
// The browser opens it for "mht" and "mhtml" files only when the application's isSupportViewMht
// switch is on. Main thread only; the decoding and the conversion run on worker threads that hand
// their results back to the main thread and are cancelled when the screen closes.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/screens/ScreenJobs.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/controllers/AlertController.h"
#include "viewers/BaseWebViewController.h"

class MhtViewController : public BaseWebViewController, public platform::ui::AlertViewDelegate {
public:
    static constexpr int64_t kActionSheetTag = 2000;

    static std::shared_ptr<MhtViewController> instance() { return std::make_shared<MhtViewController>(); }
    ~MhtViewController() override;

    void viewDidLoad() override;
    // Titles the screen with the file's name and decodes it on a worker, the busy overlay shown.
    void loadDataStart() override;
    // Cancels the running worker, then runs `operation` on a new one as the screen's job (with the
    // busy overlay when `animating`); what a replaced job hands over is dropped.
    void startThread(std::function<void(ScreenJob&)> operation, bool animating);
    void startThread(std::function<void(ScreenJob&)> operation) { startThread(std::move(operation), true); }
    // Asks the running worker to cancel and forgets it: nothing it finds is shown.
    void cancelThread();
    void cancelAct() override;
    // The busy overlay's cancel button.
    bool respondsToCancel() const override { return true; }
    void cancel() override;
    void webViewDidFinishLoad(platform::ui::WebView& webView) override;

    // ---- The action button ----
    void actionItemText() { alertActionSheet(); }
    // Closes the sheet when it is open; does nothing while a page loads; otherwise offers
    // "Convert to source files".
    void alertActionSheet();
    void dismissActionSheet();
    void alertViewDidDismissWithButtonIndex(platform::ui::AlertController& alert, int64_t index) override;
    // Copies the decoded folder into the browser's folder under a free name on a worker; a notice
    // says where, or that it failed. Nothing before a decoding has finished.
    void copyToFileManager();

    // The decoder's output folder of the last finished decoding ("" before).
    const std::string& tempPath() const { return tempPath_; }
    const std::shared_ptr<platform::Thread>& currentThread() const { return jobs_.currentThread(); }
    const std::shared_ptr<platform::ui::AlertController>& actionSheet() const { return actionSheet_; }
    std::string className() const override { return "MhtViewController"; }

    // What a decoding found: the root page's bytes and how to load them.
    struct Decoded {
        std::optional<std::string> page;  // none when there is nothing to show
        std::string mimeType;
        std::string charset;
        std::optional<platform::URL> baseURL;
        std::string tempPath;
    };
    // The decoding itself, on the calling (worker) thread: empties the "Mht" folder, decodes `file`
    // and reads the root page unless the thread is cancelled.
    static Decoded parserText(const std::string& file);
    // The conversion on the calling (worker) thread: a new free folder in `targetFolder` named
    // after `file`, filled from `decodedFolder`, or by decoding `file` again when that is gone;
    // the new folder's path, or "" (and nothing left behind) when it failed or was cancelled.
    static std::string convertToSourceFiles(const std::string& file, const std::string& decodedFolder,
                                            const std::string& targetFolder);

private:
    std::shared_ptr<MhtViewController> self();
    std::string filePath() const;
    // The job's results, taken on the main thread while it is the screen's job.
    void decodingFinished(Decoded decoded);
    void conversionFinished(const std::string& folder);

    std::string tempPath_;
    std::shared_ptr<platform::ui::AlertController> actionSheet_;
    // Last: its jobs are cancelled before the rest goes.
    ScreenJobs jobs_{"MhtViewController", ScreenJob::Replaced::Dropped};
};
