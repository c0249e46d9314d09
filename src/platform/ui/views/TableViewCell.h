// TableViewCell.h — one row of a table: texts, picture and accessory in one of four styles. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/IndexPath.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class TableView;

enum class CellStyle { Default = 0, Value1 = 1, Value2 = 2, Subtitle = 3 };
enum class AccessoryType {
    None = 0,
    DisclosureIndicator = 1,
    DetailDisclosureButton = 2,
    Checkmark = 3,
    DetailButton = 4
};
enum class CellSelectionStyle { None = 0, Blue = 1, Gray = 2, Default = 3 };

class TableViewCell : public View {
public:
    TableViewCell(CellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<TableViewCell> create(CellStyle style, std::string reuseIdentifier);

    CellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Subviews of the content view; the detail label is absent in the default style.
    const std::shared_ptr<View>& contentView() const { return contentView_; }
    const std::shared_ptr<Label>& textLabel() const { return textLabel_; }
    const std::shared_ptr<Label>& detailTextLabel() const { return detailTextLabel_; }
    const std::shared_ptr<ImageView>& imageView() const { return imageView_; }

    AccessoryType accessoryType() const { return accessoryType_; }
    // A new type lays the row out again: a detail type brings its button, any other takes it away.
    void setAccessoryType(AccessoryType t);
    // A view shown in place of the accessory type (a switch, a button).
    const std::shared_ptr<View>& accessoryView() const { return accessoryView_; }
    void setAccessoryView(std::shared_ptr<View> view);
    AccessoryType editingAccessoryType() const { return editingAccessoryType_; }
    void setEditingAccessoryType(AccessoryType t) { editingAccessoryType_ = t; }
    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle s) { selectionStyle_ = s; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool on, bool animated = false) { (void)animated, selected_ = on; }
    int64_t indentationLevel() const { return indentation_; }
    void setIndentationLevel(int64_t n) { indentation_ = n; }

    // Called before the table hands the cell out again from its reuse queue.
    virtual void prepareForReuse();

    // The detail button shown for the DetailDisclosureButton and DetailButton accessory types (a
    // tap on it is the table's accessory tap); none for the other types or with an accessory view.
    const std::shared_ptr<View>& accessoryButton() const { return accessoryButton_; }
    // The delete button a swipe shows at the row's right (a tap on it confirms the delete); none
    // while the row is not swiped. Set by the table.
    const std::shared_ptr<View>& deleteConfirmationButton() const { return deleteButton_; }
    void showDeleteConfirmation(const std::string& title);
    void hideDeleteConfirmation();

    // The table showing the cell and its row there (set by the table).
    std::shared_ptr<TableView> tableView() const { return table_.lock(); }
    void attachToTable(std::weak_ptr<TableView> table) { table_ = std::move(table); }

    // A tap on the row selects it through the table.
    bool touchUpInside() override;
    void layoutSubviews() override;
    std::string className() const override { return "Cell"; }
    std::string describeSelf() const override;
    void describe(std::string& out, int indent) const override;

private:
    CellStyle style_;
    std::string reuseIdentifier_;
    std::shared_ptr<View> contentView_;
    std::shared_ptr<Label> textLabel_;
    std::shared_ptr<Label> detailTextLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<View> accessoryView_;
    std::shared_ptr<View> accessoryButton_;
    std::shared_ptr<View> deleteButton_;
    AccessoryType accessoryType_ = AccessoryType::None;
    AccessoryType editingAccessoryType_ = AccessoryType::None;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Blue;
    bool selected_ = false;
    int64_t indentation_ = 0;
    std::weak_ptr<TableView> table_;
};

}  // namespace platform::ui
