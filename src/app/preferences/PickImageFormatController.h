// PickImageFormatController.h — the picker of the format of pictures imported from the photo
// library: "Automatic", "jpg" or "png".
#pragma once
#include <memory>

#include "app/preferences/PickTypeBaseController.h"

class PickImageFormatController : public PickTypeBaseController {
public:
    static std::shared_ptr<PickImageFormatController> instance() {
        return std::make_shared<PickImageFormatController>();
    }

    void getDefaultTypeObj() override;
    void loadObjectsAndStrings() override;
    void setNavigationTitle() override;
    // Stores the format and posts "SystemSettingsNotification".
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip) override;
    std::string className() const override { return "PickImageFormatController"; }
};
