// IViewController.h — what other code needs of a screen to attach a notice to it: its notice label
// and its view.
#pragma once
#include <memory>

#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

class IViewController {
public:
    virtual ~IViewController() = default;
    // The screen's notice label; none until the first notice.
    virtual std::shared_ptr<platform::ui::Label> noticeLbl() const = 0;
    virtual void setNoticeLbl(std::shared_ptr<platform::ui::Label> label) = 0;
    // The screen's view, loaded on first use.
    virtual const std::shared_ptr<platform::ui::View>& view() = 0;
};
