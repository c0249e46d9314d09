// SearchBar.h — a search field with an optional Cancel button. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "platform/ui/views/DumpText.h"
#include "platform/ui/views/View.h"

namespace platform::ui {

class SearchBar;

class SearchBarDelegate {
public:
    virtual ~SearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidBeginEditing(SearchBar&) {}
    // Asked before the bar gives up the keyboard; false keeps it.
    virtual bool searchBarShouldEndEditing(SearchBar&) { return true; }
    virtual void searchBarTextDidEndEditing(SearchBar&) {}
    virtual void searchBarTextDidChange(SearchBar&, const std::string& text) { (void)text; }
    virtual void searchBarSearchButtonClicked(SearchBar&) {}
    virtual void searchBarCancelButtonClicked(SearchBar&) {}
};

class SearchBar : public View {
public:
    using View::View;
    static std::shared_ptr<SearchBar> create(Rect frame = {}) { return std::make_shared<SearchBar>(frame); }

    const std::string& text() const { return text_; }
    void setText(std::string t) { text_ = std::move(t); }
    const std::string& placeholder() const { return placeholder_; }
    void setPlaceholder(std::string p) { placeholder_ = std::move(p); }
    bool showsCancelButton() const { return showsCancel_; }
    void setShowsCancelButton(bool on, bool animated = false) { (void)animated, showsCancel_ = on; }
    void setDelegate(std::weak_ptr<SearchBarDelegate> d) { delegate_ = std::move(d); }

    bool canBecomeFirstResponder() const override { return true; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;

    // A tap on the bar starts editing (it takes the keyboard when its delegate agrees).
    bool touchUpInside() override {
        becomeFirstResponder();
        return true;
    }

    // The user's actions: replace the text, press Search, press Cancel.
    void typeText(const std::string& text);
    void pressSearch();
    void pressCancel();

    std::string className() const override { return "SearchBar"; }
    std::string describeSelf() const override {
        return "SearchBar " + (text_.empty() ? "[" + placeholder_ + "]" : quotedText(text_)) +
               (showsCancel_ ? " [Cancel]" : "");
    }

private:
    std::string text_;
    std::string placeholder_;
    bool showsCancel_ = false;
    std::weak_ptr<SearchBarDelegate> delegate_;
};

}  // namespace platform::ui
