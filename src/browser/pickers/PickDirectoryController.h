// PickDirectoryController.h — the folder picker: the user walks the folder tree and presses Done
// in the folder to choose; the opener's selectDirectory receives it relative to Documents ("" the
// root, "a/b" two levels down). It marks nothing. The browser opens it for "Extract As...".
//
// Main thread only.
#pragma once
#include "browser/pickers/PickFileBaseDirectory.h"

class PickDirectoryController : public PickFileBaseDirectory {
public:
    static std::shared_ptr<PickDirectoryController> instance() { return std::make_shared<PickDirectoryController>(); }

    void viewDidLoad() override;
    void createToolbarItems(const std::shared_ptr<platform::ui::Toolbar>& toolbar) override;
    void tableSelect(const std::string& path, const platform::ui::IndexPath& ip) override;
    void saveCategory() override;
    std::shared_ptr<PickFileBaseDirectory> createPicker() override { return instance(); }
    std::string className() const override { return "PickDirectoryController"; }
};
