// PickerView.h — spinning wheels of rows, one selected row per wheel (component). The wheels
// stand side by side in equal columns; a finger dragged up or down a wheel turns it by one row per
// kRowHeight points, and on the lift the row in the middle is selected and the delegate told.
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/views/View.h"

namespace platform::ui {

class PickerView;

class PickerViewDataSource {
public:
    virtual ~PickerViewDataSource() = default;
    virtual int64_t numberOfComponentsInPickerView(PickerView&) { return 1; }
    virtual int64_t numberOfRowsInComponent(PickerView&, int64_t component) = 0;
};

class PickerViewDelegate {
public:
    virtual ~PickerViewDelegate() = default;
    virtual std::string titleForRow(PickerView&, int64_t row, int64_t component) {
        (void)component;
        return std::to_string(row);
    }
    virtual void didSelectRow(PickerView&, int64_t row, int64_t component) { (void)row, (void)component; }
};

class PickerView : public View {
public:
    using View::View;
    static std::shared_ptr<PickerView> create(Rect frame = {}) { return std::make_shared<PickerView>(frame); }

    void setDataSource(std::weak_ptr<PickerViewDataSource> d) { dataSource_ = std::move(d); }
    void setDelegate(std::weak_ptr<PickerViewDelegate> d) { delegate_ = std::move(d); }
    int64_t numberOfComponents() const;
    int64_t numberOfRowsInComponent(int64_t component) const;
    // The row's title as the wheel shows it (the delegate's, else its number).
    std::string titleForRow(int64_t row, int64_t component) const;
    // -1 when the component has no rows.
    int64_t selectedRowInComponent(int64_t component) const;
    // Selects from code: no delegate call.
    void selectRow(int64_t row, int64_t component, bool animated = false);
    void reloadAllComponents();
    // The user spins `component` to `row`: selects it and tells the delegate.
    void spinTo(int64_t row, int64_t component);

    static constexpr double kRowHeight = 32;
    // The centre of `component`'s wheel, in the picker's coordinates.
    Point centerOfComponent(int64_t component) const;
    bool touchBegan(Point p) override;
    void touchEnded(Point p) override;

    std::string className() const override { return "PickerView"; }
    std::string describeSelf() const override;

private:
    std::weak_ptr<PickerViewDataSource> dataSource_;
    std::weak_ptr<PickerViewDelegate> delegate_;
    std::vector<int64_t> selected_;
    int64_t dragComponent_ = -1;
    Point dragStart_{};
};

}  // namespace platform::ui
