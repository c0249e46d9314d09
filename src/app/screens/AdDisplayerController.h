// AdDisplayerController.h — the layer between the plain screens and the media players and list
// screens. It passes every life-cycle call on, and a destroyed screen of this layer is removed from
// every notification it observes.
#pragma once
#include <memory>

#include "app/screens/AppOtherUIViewController.h"

class AdDisplayerController : public AppOtherUIViewController {
public:
    static std::shared_ptr<AdDisplayerController> instance() { return std::make_shared<AdDisplayerController>(); }
    // Stops observing every notification (all names, all senders) before the base's clean-up.
    ~AdDisplayerController() override;
    std::string className() const override { return "AdDisplayerController"; }
};
