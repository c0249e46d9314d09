// AlertView.h — an alert or action sheet on screen: a view over the whole window that dims what
// lies behind it and takes every touch outside its box, with the alert's text fields and one button
// per answer inside the box. A window shows it for each alert shown (Window::showAlert), so an
// alert is answered, and its fields are typed into, through the window like any other view. The
// screen dump reads the alert from its controller. Main thread only.
#pragma once
#include <memory>
#include <vector>

#include "platform/ui/views/Button.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class AlertController;

class AlertView : public View {
public:
    explicit AlertView(std::shared_ptr<AlertController> alert);

    const std::shared_ptr<AlertController>& alert() const { return alert_; }
    // The box holding the fields and the buttons.
    const std::shared_ptr<View>& box() const { return box_; }
    // One button per answer, in the alert's button order.
    const std::vector<std::shared_ptr<Button>>& buttons() const { return buttons_; }

    void layoutSubviews() override;
    std::string className() const override { return "AlertView"; }
    void describe(std::string& out, int indent) const override;

protected:
    bool laysOutEveryPass() const override { return true; }

private:
    void sync();

    std::shared_ptr<AlertController> alert_;
    std::shared_ptr<View> box_;
    std::vector<std::shared_ptr<Button>> buttons_;
};

}  // namespace platform::ui
