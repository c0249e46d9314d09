// SystemSettingsController.h — the data-driven settings table under the Preferences tab: a grouped
// table built from row records, ready-made row builders and row actions for subclasses, the
// orientation-lock switch and the clearing of caches and temporary files. Every row is rebuilt
// from the stored settings when a picker posts "SystemSettingsNotification". The clearing is the
// screen's job (ScreenJobs) and always runs to its end, its steps included.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences/SettingsRowRecord.h"
#include "app/screens/AppTableViewController.h"
#include "app/screens/ScreenJobs.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/Thread.h"
#include "platform/ui/views/Switch.h"

class SystemSettingsController : public AppTableViewController {
public:
    // Posted (no object) by a picker after it stored a setting shown in the Preferences tab.
    static constexpr const char* kSystemSettingsNotification = "SystemSettingsNotification";
    // Shown instead of clearing while file jobs still work in the folders it would empty.
    static constexpr const char* kClearCacheBusyKey = "Please wait until the running file jobs have finished";
    static constexpr double kDefaultRowHeight = 44;

    using Sections = std::vector<std::vector<SettingsRowRecord>>;

    // The product's Preferences screen (a SystemSettings): the root of the Preferences tab.
    static std::shared_ptr<SystemSettingsController> instance();
    ~SystemSettingsController() override;

    const Sections& preferences() const { return preferences_; }
    void setPreferences(Sections sections) { preferences_ = std::move(sections); }
    // Web addresses for promotion rows; this product never fills them.
    const std::vector<std::string>& softArrays() const { return softArrays_; }
    const std::vector<std::string>& creditsArray() const { return creditsArray_; }
    void setCreditsArray(std::vector<std::string> a) { creditsArray_ = std::move(a); }

    // Fills preferences; nothing here, subclasses decide the rows.
    virtual void loadPreferences() {}
    // loadPreferences again, then the table reloads.
    void updateSystemSettings();

    // ---- Row builders ----
    // The "Import image format" section: the import format and "Clear cache and temp files".
    void loadClearTempPreferences();
    // The "Text file editor" section: "Auto Backup" with a switch showing whether the editor backs
    // texts up, stored by editorAutoBak. No screen of this product adds it.
    void loadEditorPreferences();

    // ---- The maker's other applications (no screen of this product shows them) ----
    // The "AppInfo" key of the URL scheme of the maker's application that receives texts.
    static constexpr const char* kReceiverAppSchemeKey = "ReceiverAppScheme";
    virtual bool isLoadSoftInfos() const { return true; }
    // When isLoadSoftInfos: softArrays becomes the store links of the maker's other applications
    // (the "AppInfo" table, as on the About screen) and a section gets one row per application,
    // which opens its link. Nothing when the names and links do not pair up.
    void loadSoftInfos();
    // Opens the store link of the tapped row's application.
    void loadApps(const platform::ui::IndexPath&);
    // Opens "<scheme>://<parameter percent-escaped>" in the maker's receiving application when
    // the platform can open it; false (nothing opened) without a scheme or when it cannot.
    bool openReceiverApp(const std::string& parameter);

    // ---- Row actions (each takes the tapped row's place) ----
    void loadLoginPassword(const platform::ui::IndexPath&);
    void loadAboutUs(const platform::ui::IndexPath&);
    // Presents the instructions page (instructionAddress, or the bundled help when it is empty)
    // in a navigation stack of its own.
    void loadInstruction(const platform::ui::IndexPath&);
    // The maker's instructions page: none in this product.
    static std::string instructionAddress() { return {}; }
    void loadEncoding(const platform::ui::IndexPath&);
    void loadFileOrderType(const platform::ui::IndexPath&);
    virtual void loadImageFormat(const platform::ui::IndexPath&);
    // Opens the entry at 3 x row + 2 of creditsArray, when there is one.
    void loadCredits(const platform::ui::IndexPath&);
    // Stores the switch's state and the current interface orientation beside it.
    void lockOrientiation(platform::ui::Switch& sender);
    // A switch's change that could not be saved: the switch is set back to `kept`, what is stored,
    // and an alert says why.
    void settingNotSaved(platform::ui::Switch& sender, bool kept, const platform::Error& error);
    // Stores the switch's state as the editor's automatic-backup setting.
    void editorAutoBak(platform::ui::Switch& sender);
    // Empties the temporary folder, the System folder of Application Support and Caches on a thread
    // of its own under the busy overlay; refused with a message while file jobs run. A chosen
    // screen background is deleted with System, so the screens fall back to the built-in one.
    void clearCacheAndTempFiles(const platform::ui::IndexPath&);
    // The last clearing's thread (tests wait for it); none before the first.
    std::shared_ptr<platform::Thread> cacheClearingThread() const { return clearThread_; }

    // ---- Screen ----
    void viewDidLoad() override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    std::string className() const override { return "SystemSettingsController"; }

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    // The record at a place; none outside the table.
    const SettingsRowRecord* record(const platform::ui::IndexPath& ip) const;
    const std::optional<std::string> getDetailText(const platform::ui::IndexPath& ip) const;

protected:
    // A row action bound to this screen that does nothing once the screen is gone.
    template <class T>
    std::function<void(const platform::ui::IndexPath&)> action(void (T::*method)(const platform::ui::IndexPath&)) {
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(shared_from_this());
        return [weak, method](const platform::ui::IndexPath& ip) {
            if (auto self = weak.lock()) ((*self).*method)(ip);
        };
    }
    // A switch showing `on` that runs `method` with itself on touch-up inside.
    template <class T>
    std::shared_ptr<platform::ui::Switch> makeSwitch(bool on, void (T::*method)(platform::ui::Switch&)) {
        auto sw = platform::ui::Switch::create();
        sw->setOn(on);
        std::weak_ptr<T> weak = std::dynamic_pointer_cast<T>(shared_from_this());
        sw->addTarget(platform::ui::TouchUpInside, [weak, method](platform::ui::Control& sender) {
            if (auto self = weak.lock()) ((*self).*method)(static_cast<platform::ui::Switch&>(sender));
        });
        return sw;
    }
    // Pushes `screen` onto this screen's navigation stack, animated.
    void push(const std::shared_ptr<platform::ui::ViewController>& screen);
    Sections preferences_;

private:
    void clearCacheAndTempFilesDetail(ScreenJob& job);

    std::vector<std::string> softArrays_;
    std::vector<std::string> creditsArray_;
    std::shared_ptr<platform::Thread> clearThread_;
    ScreenJobs jobs_{"SystemSettingsController", ScreenJob::Replaced::StillRun};  // last: its jobs are cancelled first
};
