// FileShareController.h — the Sharing screen, root of the second tab (and shown modally, with a
// Cancel button, from the browser's Wi-Fi button): the address to type into a desktop browser
// ("No WIFI" when the machine has none) and the switch "Automatically open", which decides whether
// the share server keeps serving once the screen is left.
//
// While the screen shows, the server serves and the idle timer is held off: each appearance starts
// the server (a serving one is left alone) and reads the address afresh; every start attempt of
// the server rebuilds the rows again. Leaving the screen with the switch off stops the server.
// Turning the switch does not start or stop anything by itself.
//
// Main thread only; reloadData moves itself there.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences/SettingsRowRecord.h"
#include "app/screens/AppTableViewController.h"
#include "platform/ui/views/Switch.h"

class WiFiShare;

class FileShareController : public AppTableViewController {
public:
    static std::shared_ptr<FileShareController> instance();
    FileShareController();
    ~FileShareController() override;

    // "http://ADDRESS:PORT" for the holder's address and the port served on; "" when the machine
    // has no address (or the application no share server).
    std::string address() const;
    const std::shared_ptr<WiFiShare>& httpServer() const { return httpServer_; }
    const std::vector<std::vector<SettingsRowRecord>>& preferences() const { return preferences_; }

    // Rebuilds the rows: the address row and the "Automatically open" switch.
    void loadPreferences();
    // A hook after loadPreferences; nothing here.
    virtual void loadPreferencesEnd() {}
    // loadPreferences and a reload of the table, on the main thread (waiting when called elsewhere).
    void reloadData();
    // The switch: stores "AutomaticallyOpenShare".
    void changeAutoShare(platform::ui::Switch& sender);
    // The address row's operation: nothing.
    void loadWifiInfo(const platform::ui::IndexPath&) {}

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    std::string className() const override { return "FileShareController"; }

    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

private:
    const SettingsRowRecord* record(const platform::ui::IndexPath& ip) const;

    std::shared_ptr<WiFiShare> httpServer_;
    std::vector<std::vector<SettingsRowRecord>> preferences_;
    std::string address_;
    bool holdsIdleTimer_ = false;
};
