// PickShowItemsTypeController.h — the picker of how listings show their items: as a list or as
// icons.
#pragma once
#include <memory>

#include "app/preferences/PickTypeBaseController.h"

class PickShowItemsTypeController : public PickTypeBaseController {
public:
    static std::shared_ptr<PickShowItemsTypeController> instance() {
        return std::make_shared<PickShowItemsTypeController>();
    }

    void getDefaultTypeObj() override;
    void loadObjectsAndStrings() override;
    void setNavigationTitle() override;
    // Stores the choice and posts "SystemSettingsNotification".
    void setCurrentSelected(platform::ui::TableView& table, const platform::ui::IndexPath& ip) override;
    std::string className() const override { return "PickShowItemsTypeController"; }
};
