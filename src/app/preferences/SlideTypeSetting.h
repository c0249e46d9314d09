// SlideTypeSetting.h — the picker of the slide show's transition (eight kinds, first section) and
// its direction (four, second section). A choice is stored, the checkmark of its section moves, it
// is announced with "SystemSettingsNotification", and the picker stays open.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/screens/AppTableViewController.h"

class SlideTypeSetting : public AppTableViewController {
public:
    static std::shared_ptr<SlideTypeSetting> instance() { return std::make_shared<SlideTypeSetting>(); }

    const std::vector<int64_t>& playModeArrays() const { return playModeArrays_; }
    const std::vector<int64_t>& sectionsArrays() const { return sectionsArrays_; }

    void computeSelectedIndex();
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip);

    void viewDidLoad() override;
    void viewDidUnload() override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "SlideTypeSetting"; }

private:
    std::vector<int64_t> playModeArrays_;
    std::vector<int64_t> sectionsArrays_;
    uint64_t iSel_ = 0;
};
