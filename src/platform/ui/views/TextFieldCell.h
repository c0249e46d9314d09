// TextFieldCell.h — a table row with a label on the left and a text field on the right, used by
// the password screens. The cell tells its delegate of Return, the start of editing and each text
// change together with the row it stands in. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/TableViewCell.h"
#include "platform/ui/views/TextField.h"

namespace platform::ui {

class TextFieldCell;

class TextFieldCellDelegate {
public:
    virtual ~TextFieldCellDelegate() = default;
    virtual void textFieldCellDidReturn(TextFieldCell&, const IndexPath&) {}
    virtual void textFieldCellDidBeginEditing(TextFieldCell&, const IndexPath&) {}
    virtual void textFieldCellDidChange(TextFieldCell&, const IndexPath&) {}
};

class TextFieldCell : public TableViewCell, public TextFieldDelegate {
public:
    // The label takes this share of the content width; the field the rest.
    static constexpr double kLabelShare = 0.4;

    TextFieldCell(std::string reuseIdentifier) : TableViewCell(CellStyle::Default, std::move(reuseIdentifier)) {}
    static std::shared_ptr<TextFieldCell> create(std::string reuseIdentifier);

    const std::shared_ptr<TextField>& textField() const { return field_; }
    // Who hears of the field (not owned), and the row reported with each call.
    void setDelegate(std::weak_ptr<TextFieldCellDelegate> d, IndexPath indexPath) {
        delegate_ = std::move(d);
        indexPath_ = indexPath;
    }
    const IndexPath& indexPath() const { return indexPath_; }

    // ---- TextFieldDelegate ----
    void textFieldDidBeginEditing(TextField&) override;
    // Return is reported; the cell's delegate decides where the focus goes.
    bool textFieldShouldReturn(TextField&) override;
    void textFieldDidChange(TextField&) override;

    void layoutSubviews() override;
    std::string className() const override { return "TextFieldCell"; }

private:
    std::shared_ptr<TextField> field_;
    std::weak_ptr<TextFieldCellDelegate> delegate_;
    IndexPath indexPath_{};
};

}  // namespace platform::ui
