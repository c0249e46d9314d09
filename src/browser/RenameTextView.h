// RenameTextView.h — the name field of one group of the rename-many form: a folder's whole name in
// one field; a file's name without its extension, and beside it the extension (case kept) in a
// narrow field of its own. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/TextField.h"
#include "platform/ui/views/View.h"

class RenameTextViewDelegate {
public:
    virtual ~RenameTextViewDelegate() = default;
    // Return was pressed in either field.
    virtual void textFieldDidReturnWithIndexPath(const platform::ui::IndexPath& indexPath) { (void)indexPath; }
    // Either field began editing.
    virtual void textFieldDidBeginEditingWithIndexPath(const platform::ui::IndexPath& indexPath) { (void)indexPath; }
};

class RenameTextView : public platform::ui::View, public platform::ui::TextFieldDelegate {
public:
    // The extension field's width.
    static constexpr double kExtensionWidth = 70;

    static std::shared_ptr<RenameTextView> create(platform::Rect frame, const std::string& filename, bool isDir);
    RenameTextView(platform::Rect frame, bool isDir);

    // The name the group asks for: a folder's field as typed; for a file the name and extension
    // fields each trimmed of blanks and line breaks, joined by "." when both are there (only one:
    // that one alone).
    std::string text() const;

    const std::shared_ptr<platform::ui::TextField>& tField() const { return tField_; }
    const std::shared_ptr<platform::ui::TextField>& extField() const { return extField_; }
    bool isDir() const { return isDir_; }
    const platform::ui::IndexPath& indexPath() const { return indexPath_; }
    void setIndexPath(platform::ui::IndexPath ip) { indexPath_ = ip; }
    void setDelegate(std::weak_ptr<RenameTextViewDelegate> d) { delegate_ = std::move(d); }

    // The keyboard goes to the name field.
    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    // Takes the keyboard from whichever field holds it.
    bool resignFirstResponder() override;
    bool isEditing() const { return tField_->isFirstResponder() || extField_->isFirstResponder(); }

    void layoutSubviews() override;
    bool laysOutEveryPass() const override { return true; }
    void textFieldDidBeginEditing(platform::ui::TextField&) override;
    bool textFieldShouldReturn(platform::ui::TextField&) override;
    std::string className() const override { return "RenameTextView"; }

private:
    void setUp(const std::string& filename);

    std::shared_ptr<platform::ui::TextField> tField_;
    std::shared_ptr<platform::ui::TextField> extField_;
    bool isDir_ = false;
    platform::ui::IndexPath indexPath_{};
    std::weak_ptr<RenameTextViewDelegate> delegate_;
};
