// PromptSameFileController.h — asks what a transfer should do with one item whose name already
// exists at the target: overwrite, overwrite on conditions, resume, rename or skip, and whether the
// choice applies to every further conflict of the same transfer. The answer (or the cancel, code
// -1) goes to the delegate, which closes the screen and goes on; the screen never closes itself.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"

namespace platform::ui {
class Switch;
}

class IPromptSameFileController {
public:
    virtual ~IPromptSameFileController() = default;
    // `index` the row (-1 for the cancel), `code` the choice (-1 for the cancel).
    virtual void selectedIndex(int64_t index, int64_t code, bool isApplyToAll) = 0;
};

class PromptSameFileController : public AppTableViewController {
public:
    // The choices' codes.
    static constexpr int64_t kOverride = 1, kOverrideIfSourceNewer = 2, kOverrideIfSizeDiff = 3,
                             kOverrideIfSizeDiffOrNewer = 4, kResumeIfSame = 5, kRename = 6, kSkip = 7, kCancelled = -1;

    static std::shared_ptr<PromptSameFileController> instance() { return std::make_shared<PromptSameFileController>(); }

    const std::string& filepath() const { return filepath_; }
    void setFilepath(std::string p) { filepath_ = std::move(p); }
    void setDelegate(std::weak_ptr<IPromptSameFileController> d) { delegate_ = std::move(d); }
    // Codes to leave out, set before the screen loads.
    void setRemoveOptions(std::vector<int64_t> codes) { removeOptions_ = std::move(codes); }
    const std::vector<std::string>& optionsArray() const { return optionsArray_; }
    const std::vector<int64_t>& objectArray() const { return objectArray_; }
    bool isApplyToAll() const { return isApplyToAll_; }
    bool isSelected() const { return isSelected_; }

    // Builds the shown choices and the title.
    void initParameter();
    // Records the answer and tells the delegate.
    void selectedIndex(int64_t index, int64_t code);
    void cancelAct() override;
    std::shared_ptr<platform::ui::Switch> createswitchCtl();
    void switchAction(platform::ui::Switch& sender);

    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    void viewDidLoad() override;
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 2; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    std::string className() const override { return "PromptSameFileController"; }

private:
    std::string filepath_;
    std::weak_ptr<IPromptSameFileController> delegate_;
    std::vector<int64_t> removeOptions_;
    std::vector<std::string> optionsArray_;
    std::vector<int64_t> objectArray_;
    bool isApplyToAll_ = false;
    bool isSelected_ = false;
};
