// PickExportPictureFormat.h — the picker of the format pictures are exported in: JPG or PNG. A
// choice moves the checkmark, is announced with "SystemSettingsNotification" and closes the picker.
#pragma once
#include <memory>

#include "app/preferences/PickModeListController.h"

class PickExportPictureFormat : public PickModeListController {
public:
    static std::shared_ptr<PickExportPictureFormat> instance() { return std::make_shared<PickExportPictureFormat>(); }

    std::vector<int64_t> values() const override { return {0, 1}; }
    int64_t currentValue() const override;
    std::string textForValue(int64_t value) const override;
    void storeValue(int64_t value) override;
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void viewDidLoad() override;
    std::string className() const override { return "PickExportPictureFormat"; }
};
