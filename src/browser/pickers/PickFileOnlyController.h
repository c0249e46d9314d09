// PickFileOnlyController.h — the file picker: any number of files, marked with check boxes on any
// level; folders are only entered. Done (shown while something is marked) hands the marked paths
// to the opener's onPickerFiles and empties the shared selection; Cancel leaves it as it was.
//
// Main thread only.
#pragma once
#include "browser/pickers/PickFileBaseDirectory.h"

class PickFileOnlyController : public PickFileBaseDirectory {
public:
    static std::shared_ptr<PickFileOnlyController> instance() { return std::make_shared<PickFileOnlyController>(); }

    void viewDidLoad() override;
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void handleCell(platform::ui::TableViewCell& cell, bool isDir, const std::string& path) override;
    void isCreateRightButton() override;
    void tableSelect(const std::string& path, const platform::ui::IndexPath& ip) override;
    void selectFile(const std::string& path, const platform::ui::IndexPath& ip, bool isDir) override;
    void selectAll() override;
    void deSelectAll() override;
    void saveCategory() override;
    std::vector<std::string> selectableItems() const override;
    std::shared_ptr<PickFileBaseDirectory> createPicker() override { return instance(); }
    std::string className() const override { return "PickFileOnlyController"; }

protected:
    // Whether the unmarked folder's row gets a check box.
    virtual bool isFolderCheckable() const { return false; }
};
