/*
 * Loads the contacts once, when the picker is created, and shows them in one table whose row
 * numbers index the picker's own list. A tapped row or the Cancel button goes back to the picker,
 * which passes it on to its delegate and does not close itself. The list screen keeps no copy of
 * the people, so it asks the picker for each count and name.
 */
#include "platform/contacts/PeoplePickerNavigationController.h"

#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/TableViewCell.h"

namespace platform::contacts {

// The list screen: one row per person.
class PeopleList : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Weak because the picker holds this screen as its child: a strong pointer back would keep
    // both alive for good.
    std::weak_ptr<PeoplePickerNavigationController> picker;
    std::shared_ptr<ui::TableView> table;

    void viewDidLoad() override {
        table = ui::TableView::create(view()->bounds());
        table->setAutoresizingMask(ui::FlexibleWidth | ui::FlexibleHeight);
        auto self = std::static_pointer_cast<PeopleList>(shared_from_this());
        table->setDataSource(std::weak_ptr<ui::TableViewDataSource>(self));
        table->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
        view()->addSubview(table);
        if (auto p = picker.lock(); p && !p->unreadable_.empty()) {
            // An address book that is not there, or not readable, is not an empty one.
            auto why = ui::Label::create(table->bounds());
            why->setText(p->unreadable_);
            why->setNumberOfLines(0);
            why->setTextAlignment(ui::TextAlignment::Center);
            table->setBackgroundView(why);
        }
        table->reloadData();
    }
    int64_t numberOfRowsInSection(ui::TableView&, int64_t) override {
        auto p = picker.lock();
        return p ? int64_t(p->people_.size()) : 0;
    }
    std::shared_ptr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        auto cell = ui::TableViewCell::create(ui::CellStyle::Default, "person");
        // A negative row becomes a huge size_t and fails this test too, leaving the cell blank.
        if (auto p = picker.lock(); p && size_t(ip.row) < p->people_.size())
            cell->textLabel()->setText(p->people_[ip.row].fullName());
        return cell;
    }
    void didSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& ip) override {
        if (auto p = picker.lock()) p->selectPerson(size_t(ip.row));
    }
    std::string className() const override { return "PeoplePickerList"; }
};

std::shared_ptr<PeoplePickerNavigationController> PeoplePickerNavigationController::create() {
    auto picker = std::make_shared<PeoplePickerNavigationController>();
    Error error;
    if (auto store = ContactStore::shared(); store && !store->contacts(picker->people_, &error))
        picker->unreadable_ = error.localizedDescription();
    auto list = std::make_shared<PeopleList>();
    // Set before the list is handed over, so that viewDidLoad finds the picker whenever the view
    // loads.
    list->picker = picker;
    list->setTitle("Contacts");
    // The button belongs to a screen the picker holds; capturing the picker strongly would close a
    // cycle.
    std::weak_ptr<PeoplePickerNavigationController> weak = picker;
    list->navigationItem().setRightBarButtonItem(
        ui::BarButtonItem::withSystemItem(ui::SystemItem::Cancel, [weak](ui::BarButtonItem&) {
            if (auto p = weak.lock()) p->cancel();
        }));
    picker->setViewControllers({list}, false);
    return picker;
}

void PeoplePickerNavigationController::selectPerson(size_t index) {
    // With 3 people, index 3 is ignored and the delegate hears nothing.
    if (index >= people_.size()) return;
    // The delegate may drop the last outside reference while closing the picker; this one keeps
    // *this valid until the call returns.
    auto keep = shared_from_this();
    const Contact person = people_[index];
    if (auto d = delegate_.lock()) d->peoplePickerDidSelectPerson(*this, person);
}

void PeoplePickerNavigationController::cancel() {
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->peoplePickerDidCancel(*this);
}

}  // namespace platform::contacts
