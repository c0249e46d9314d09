// PickFileAndDirectoryController.h — the file-and-folder picker: files and folders are marked;
// marking a folder drops the marked items inside it, a tap on a marked folder unmarks it instead
// of entering it. Done hands the marked paths to the opener; Cancel empties the shared selection.
//
// Main thread only.
#pragma once
#include "browser/pickers/PickFileOnlyController.h"

class PickFileAndDirectoryController : public PickFileOnlyController {
public:
    static std::shared_ptr<PickFileAndDirectoryController> instance() {
        return std::make_shared<PickFileAndDirectoryController>();
    }

    void tableSelect(const std::string& path, const platform::ui::IndexPath& ip) override;
    void checkButtonTouch(const std::string& path, const platform::ui::IndexPath& ip) override;
    void selectFile(const std::string& path, const platform::ui::IndexPath& ip, bool isDir) override;
    void saveCategory() override;
    void cancelAct() override;
    std::vector<std::string> selectableItems() const override;
    std::shared_ptr<PickFileBaseDirectory> createPicker() override { return instance(); }
    std::string className() const override { return "PickFileAndDirectoryController"; }

protected:
    bool isFolderCheckable() const override { return true; }
};
