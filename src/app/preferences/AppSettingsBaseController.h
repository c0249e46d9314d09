// AppSettingsBaseController.h — a data-driven settings table for subclasses: sections of row
// records (loadPreferences fills them), a registry of the rows' controls by key, and control tags
// 10000 + 10 x section + row. Main thread only.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/preferences/SettingsRowRecord.h"
#include "app/screens/AppTableViewController.h"

class AppSettingsBaseController : public AppTableViewController {
public:
    using Sections = std::vector<std::vector<SettingsRowRecord>>;
    static constexpr double kBottomInset = 250;

    static std::shared_ptr<AppSettingsBaseController> instance() {
        return std::make_shared<AppSettingsBaseController>();
    }
    ~AppSettingsBaseController() override;

    // ---- Hooks ----
    virtual void initParameter() {}
    // Fills preferences; nothing here.
    virtual void loadPreferences() {}
    // Runs after every row is filled.
    virtual void processCell(platform::ui::TableViewCell&, const platform::ui::IndexPath&) {}

    // Rebuilds the rows and reloads the table.
    void reloadData();
    void addControlToControlsInfo(std::shared_ptr<platform::ui::View> control, const std::string& key);
    std::shared_ptr<platform::ui::View> getControlByKey(const std::string& key) const;
    void resignControlsFirstResponder();
    static uint64_t generateControlTag(uint64_t section, uint64_t row) { return 10000 + 10 * section + row; }
    static uint64_t generateControlTag(const platform::ui::IndexPath& ip) {
        return generateControlTag(uint64_t(ip.section), uint64_t(ip.row));
    }
    // The tag of the row that would follow: the count of sections and the count of rows of the last
    // one; 0 for no sections.
    static uint64_t generateControlTagWithArray(const Sections& sections);
    std::optional<std::string> getDetailText(const platform::ui::IndexPath& ip) const;

    const Sections& preferences() const { return preferences_; }
    const std::map<std::string, std::shared_ptr<platform::ui::View>>& controlsInfo() const { return controlsInfo_; }
    const std::vector<std::shared_ptr<platform::ui::View>>& controlsItems() const { return controlsItems_; }

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return int64_t(preferences_.size()); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    std::string className() const override { return "AppSettingsBaseController"; }

protected:
    const SettingsRowRecord* record(const platform::ui::IndexPath& ip) const;
    Sections preferences_;
    std::map<std::string, std::shared_ptr<platform::ui::View>> controlsInfo_;
    std::vector<std::shared_ptr<platform::ui::View>> controlsItems_;
};
