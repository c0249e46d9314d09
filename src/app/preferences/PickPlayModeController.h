// PickPlayModeController.h — the picker of the media players' play mode (in order, repeat all,
// repeat one, random). It stays open after a choice and follows "MFPlayModeNotification"; a
// stored mode outside the list marks no row.
#pragma once
#include <memory>

#include "app/preferences/PickModeListController.h"

class PickPlayModeController : public PickModeListController {
public:
    static constexpr const char* kPlayModeNotification = "MFPlayModeNotification";

    static std::shared_ptr<PickPlayModeController> instance() { return std::make_shared<PickPlayModeController>(); }

    std::vector<int64_t> values() const override { return {0, 1, 2, 3}; }
    int64_t currentValue() const override;
    std::string textForValue(int64_t value) const override;
    void storeValue(int64_t value) override;
    bool isFirstRowWhenNotFound() const override { return false; }
    std::string changeNotification() const override { return kPlayModeNotification; }
    std::string className() const override { return "PickPlayModeController"; }
};
