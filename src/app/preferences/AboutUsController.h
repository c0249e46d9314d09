// AboutUsController.h — the About screen: under a header with the application's icon, name and
// version, the ways to reach the maker (mail with the device details, a chat contact in Chinese
// locales, the web site), the store's review page, and the maker's other applications.
//
// The maker's details are entries of the "AppInfo" strings table of FileBundle. The first section
// always has the e-mail, web site and review rows (the chat row only in Chinese locales, and only
// when a contact is given); the list of other applications shows when its names and links are
// given in equal numbers.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Common/Utils/ui/UEmail.h"
#include "app/preferences/SettingsRowRecord.h"
#include "app/screens/AppTableViewController.h"

class AboutUsController : public AppTableViewController {
public:
    // Entries of the "AppInfo" table. Lists are texts separated by ",".
    static constexpr const char* kSupportEmailKey = "SupportEmail";    // the support addresses
    static constexpr const char* kChatContactKey = "SupportQQ";        // the chat contact number
    static constexpr const char* kWebSiteKey = "WebSite";              // the maker's web address
    static constexpr const char* kReviewURLKey = "ReviewURL";          // this product's store review page
    static constexpr const char* kMoreAppsURLKey = "MoreAppsURL";      // the maker's store listing
    static constexpr const char* kOtherAppNamesKey = "OtherAppNames";  // names of the other applications
    static constexpr const char* kOtherAppLinksKey = "OtherAppLinks";  // their store links, same order
    static constexpr const char* kFreeAppNamesKey = "FreeAppNames";    // the names that are free

    static std::shared_ptr<AboutUsController> instance() { return std::make_shared<AboutUsController>(); }

    // An entry of the "AppInfo" table; empty when the table lacks it.
    static std::string appInfo(const std::string& key);
    // The same split at "," with blanks trimmed and empty parts dropped.
    static std::vector<std::string> appInfoList(const std::string& key);

    const std::vector<std::vector<SettingsRowRecord>>& preferences() const { return preferences_; }
    const std::vector<std::string>& softArrays() const { return softArrays_; }
    const std::shared_ptr<UEmail>& email() const { return email_; }

    void loadCustomTableView();
    // The first section: e-mail, the chat contact (Chinese locales), web site, review.
    void loadPreferences();
    // The second section: the other applications, when their lists match.
    void loadSoftInfos();

    // ---- Row actions ----
    void emailButtonPressed(const platform::ui::IndexPath&);
    void webButtonPressed(const platform::ui::IndexPath&);
    void ReviewApp(const platform::ui::IndexPath&);
    void loadApps(const platform::ui::IndexPath& ip);
    void moreAppPressed();

    void viewDidLoad() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return int64_t(preferences_.size()); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "AboutUsController"; }

private:
    const SettingsRowRecord* record(const platform::ui::IndexPath& ip) const;
    std::function<void(const platform::ui::IndexPath&)> action(
        void (AboutUsController::*method)(const platform::ui::IndexPath&));

    std::vector<std::vector<SettingsRowRecord>> preferences_;
    std::vector<std::string> softArrays_;
    std::shared_ptr<UEmail> email_;
};
