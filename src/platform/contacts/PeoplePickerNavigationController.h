// PeoplePickerNavigationController.h — the address book's person picker: the contacts by name, a
// Cancel button; choosing a person reports it to the delegate, which closes the picker. When there
// is no address book, or it cannot be read, the list says so in place of its people. Main thread
// only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/contacts/ContactStore.h"
#include "platform/ui/controllers/NavigationController.h"

namespace platform::contacts {

class PeoplePickerNavigationController;

class PeoplePickerDelegate {
public:
    virtual ~PeoplePickerDelegate() = default;
    virtual void peoplePickerDidSelectPerson(PeoplePickerNavigationController&, const Contact& person) = 0;
    virtual void peoplePickerDidCancel(PeoplePickerNavigationController&) = 0;
};

class PeoplePickerNavigationController : public ui::NavigationController {
public:
    static std::shared_ptr<PeoplePickerNavigationController> create();

    void setPeoplePickerDelegate(std::weak_ptr<PeoplePickerDelegate> d) { delegate_ = std::move(d); }
    // Which properties a chosen person shows ("phone", "email", "birthday"); recorded.
    void setDisplayedProperties(std::vector<std::string> p) { displayed_ = std::move(p); }
    const std::vector<std::string>& displayedProperties() const { return displayed_; }
    const std::vector<Contact>& people() const { return people_; }
    // Why nobody is listed when the address book could not be read; "" when it was.
    const std::string& unreadableText() const { return unreadable_; }

    void selectPerson(size_t index);
    void cancel();
    std::string className() const override { return "PeoplePickerNavigationController"; }

private:
    friend class PeopleList;
    std::weak_ptr<PeoplePickerDelegate> delegate_;
    std::vector<std::string> displayed_;
    std::vector<Contact> people_;
    std::string unreadable_;
};

}  // namespace platform::contacts
