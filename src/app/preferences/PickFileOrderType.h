// PickFileOrderType.h — the picker of the listings' default order: name, date, type or size. It
// stays open after a choice and follows "USFileOrderTypeChangeNotication".
#pragma once
#include <memory>

#include "app/preferences/PickModeListController.h"

class PickFileOrderType : public PickModeListController {
public:
    static constexpr const char* kFileOrderTypeChangeNotification = "USFileOrderTypeChangeNotication";

    static std::shared_ptr<PickFileOrderType> instance() { return std::make_shared<PickFileOrderType>(); }

    std::vector<int64_t> values() const override { return {0, 1, 2, 3}; }
    int64_t currentValue() const override;
    std::string textForValue(int64_t value) const override;
    // Stores the order as "%d" text and posts the order notification.
    void storeValue(int64_t value) override;
    std::string changeNotification() const override { return kFileOrderTypeChangeNotification; }
    void viewDidLoad() override;
    std::string className() const override { return "PickFileOrderType"; }
};
