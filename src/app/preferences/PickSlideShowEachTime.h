// PickSlideShowEachTime.h — the picker of how many seconds each slide of the slide show lasts. The
// stored interval's row is checked on a light gray background; a choice is stored, announced with
// "SystemSettingsNotification", and the picker stays open.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "app/screens/AppTableViewController.h"

class PickSlideShowEachTime : public AppTableViewController {
public:
    static std::shared_ptr<PickSlideShowEachTime> instance() { return std::make_shared<PickSlideShowEachTime>(); }

    // The intervals offered, in seconds.
    static std::vector<int64_t> intervals() { return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 20}; }

    const std::vector<int64_t>& playModeArrays() const { return playModeArrays_; }
    // The row of the stored interval; -1 when it is not offered.
    int64_t selectedIndex() const { return iSel_; }

    void computeSelectedIndex();
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip);
    void playModeChange();

    void viewDidLoad() override;
    void viewDidUnload() override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
        return int64_t(playModeArrays_.size());
    }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    // Keeps the row colours this screen gives (the base would make every cell clear).
    void willDisplayCell(platform::ui::TableView&, platform::ui::TableViewCell&,
                         const platform::ui::IndexPath&) override {}
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "PickSlideShowEachTime"; }

private:
    std::vector<int64_t> playModeArrays_;
    int64_t iSel_ = -1;
};
