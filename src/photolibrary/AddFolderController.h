// AddFolderController.h — the small modal form that creates an album or gives an item a new name,
// and sets, changes or clears an album's password (also the password of the local-documents
// entry, whose name never changes). It only collects and checks the input; its delegate
// (ICreateFolder) changes the folder tree and the stored passwords. Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "photolibrary/ICreateFolder.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/TextFieldCell.h"

class AddFolderController : public AppTableViewController, public platform::ui::TextFieldCellDelegate {
public:
    // Bottom inset of the table while a field is edited (room for the keyboard).
    static constexpr double kEditingBottomInset = 240;

    static std::shared_ptr<AddFolderController> instance() { return std::make_shared<AddFolderController>(); }

    // The screen that opened the form (held weakly: the form is on that screen's stack).
    void setDelegate(std::weak_ptr<ICreateFolder> d) { delegate_ = std::move(d); }
    std::shared_ptr<ICreateFolder> delegate() const { return delegate_.lock(); }
    bool isNew() const { return isNew_; }
    void setIsNew(bool on) { isNew_ = on; }
    bool isDirectory() const { return isDirectory_; }
    void setIsDirectory(bool on) { isDirectory_ = on; }
    const std::string& oldItemName() const { return oldItemName_; }
    void setOldItemName(std::string path) { oldItemName_ = std::move(path); }
    const std::string& oldpassword() const { return oldpassword_; }
    void setOldpassword(std::string p) { oldpassword_ = std::move(p); }
    const std::vector<std::string>& sectionTitles() const { return sectionTitles_; }
    const std::vector<std::vector<std::string>>& labelArray() const { return labelArray_; }
    const std::shared_ptr<platform::ui::TextField>& txtField() const { return txtField_; }
    const std::shared_ptr<platform::ui::TextField>& pwdField1() const { return pwdField1_; }
    const std::shared_ptr<platform::ui::TextField>& pwdFiled2() const { return pwdFiled2_; }

    // Whether the form is about the local-documents entry (only its password changes).
    bool isLocalDocument() const;
    // Checks the input and hands it to the delegate; closes the form when it was done.
    void saveCategory();

    // ---- TextFieldCellDelegate ----
    void textFieldCellDidReturn(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip) override;
    void textFieldCellDidBeginEditing(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip) override;

    // ---- Table ----
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return int64_t(sectionTitles_.size()); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidUnload() override;
    std::string className() const override { return "AddFolderController"; }

private:
    // The message for an album that was not made.
    static std::string albumNotMadeText(const platform::Error& error);
    void configureCell(platform::ui::TextFieldCell& cell, const platform::ui::IndexPath& ip);
    std::shared_ptr<platform::ui::TextField> fieldAt(const platform::ui::IndexPath& ip) const;

    std::weak_ptr<ICreateFolder> delegate_;
    bool isNew_ = false;
    bool isDirectory_ = false;
    std::string oldItemName_;
    std::string oldpassword_;
    std::vector<std::string> sectionTitles_;
    std::vector<std::vector<std::string>> labelArray_;
    std::shared_ptr<platform::ui::TextField> txtField_;
    std::shared_ptr<platform::ui::TextField> pwdField1_;
    std::shared_ptr<platform::ui::TextField> pwdFiled2_;
};
