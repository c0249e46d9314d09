// AlertController.h — an alert or action sheet: title, message, tag, buttons in order with their
// styles, and text fields by alert style. Shown alerts are listed in the AlertRegistry and shown
// in the key window as an AlertView, through which the user (the driver, the console) types into
// their fields and presses their buttons; the answer reaches the delegate (the screen's
// dispatcher, which tells questions apart by tag) on the main thread. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/views/TextField.h"

namespace platform::ui {

class AlertController;
class BarButtonItem;
class View;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    // The user pressed the button at `index` (buttons counted in the order they were added).
    virtual void alertViewClickedButtonAtIndex(AlertController&, int64_t index) { (void)index; }
    // The alert has gone, after a press or a dismissal from code.
    virtual void alertViewDidDismissWithButtonIndex(AlertController&, int64_t index) { (void)index; }
};

enum class AlertStyle { Alert = 0, ActionSheet = 1 };
enum class AlertViewStyle { Default = 0, SecureTextInput = 1, PlainTextInput = 2, LoginAndPasswordInput = 3 };
enum class AlertActionStyle { Default = 0, Cancel = 1, Destructive = 2 };

class AlertController : public std::enable_shared_from_this<AlertController> {
public:
    using Handler = std::function<void(AlertController&, int64_t index)>;

    static std::shared_ptr<AlertController> create(AlertStyle style, std::optional<std::string> title,
                                                   std::optional<std::string> message);
    explicit AlertController(AlertStyle style) : style_(style) {}

    AlertStyle style() const { return style_; }
    const std::optional<std::string>& title() const { return title_; }
    void setTitle(std::optional<std::string> t) { title_ = std::move(t); }
    const std::optional<std::string>& message() const { return message_; }
    void setMessage(std::optional<std::string> m) { message_ = std::move(m); }
    int64_t tag() const { return tag_; }
    void setTag(int64_t t) { tag_ = t; }
    void setDelegate(std::weak_ptr<AlertViewDelegate> d) { delegate_ = std::move(d); }
    std::shared_ptr<AlertViewDelegate> delegate() const { return delegate_.lock(); }

    // The text fields follow the style: one plain, one secure, or a login field and a secure
    // password field.
    AlertViewStyle alertViewStyle() const { return viewStyle_; }
    void setAlertViewStyle(AlertViewStyle s);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }
    std::shared_ptr<TextField> textFieldAtIndex(size_t i) const { return i < fields_.size() ? fields_[i] : nullptr; }
    // Adds a field (action-sheet style alerts have none); `configure` sets it up.
    std::shared_ptr<TextField> addTextField(const std::function<void(TextField&)>& configure = {});

    // Adds a button; answers its index. A Cancel style makes it the cancel button, Destructive the
    // destructive one. `handler` runs when it is pressed, before the delegate hears of it.
    int64_t addButton(std::string title, AlertActionStyle style = AlertActionStyle::Default, Handler handler = {});
    int64_t numberOfButtons() const { return static_cast<int64_t>(buttons_.size()); }
    std::string buttonTitleAtIndex(int64_t i) const;
    AlertActionStyle buttonStyleAtIndex(int64_t i) const;
    int64_t cancelButtonIndex() const { return cancelIndex_; }
    void setCancelButtonIndex(int64_t i) { cancelIndex_ = i; }
    int64_t destructiveButtonIndex() const { return destructiveIndex_; }
    void setDestructiveButtonIndex(int64_t i) { destructiveIndex_ = i; }
    // The index of the first button titled `title`; none when there is no such button.
    std::optional<int64_t> indexOfButton(const std::string& title) const;

    // Where an action sheet points (a bar item on the iPad, or a view).
    void setSourceBarButtonItem(std::shared_ptr<BarButtonItem> item) { sourceItem_ = std::move(item); }
    const std::shared_ptr<BarButtonItem>& sourceBarButtonItem() const { return sourceItem_; }
    void setSourceView(std::shared_ptr<View> view) { sourceView_ = std::move(view); }
    const std::shared_ptr<View>& sourceView() const { return sourceView_; }

    // Puts the alert on screen: in the registry, and in the key window when there is one (behind
    // the window's overlays, unless the source view lies in one). From another thread it is queued
    // on the main thread without waiting.
    void show();
    // The view showing the alert in a window; none when no window shows it.
    std::shared_ptr<View> alertView() const { return view_.lock(); }
    bool isVisible() const;
    // The user presses button `index`: the alert goes, the button's handler and the delegate's
    // clicked and did-dismiss calls run, on the main thread (queued there from another thread).
    void pressButton(int64_t index);
    // Removes the alert from code: only the delegate's did-dismiss call.
    void dismissWithClickedButtonIndex(int64_t index, bool animated);

    // "Alert "Title" #5 / message / fields / [Cancel] [OK]" as lines at `indent`.
    void describe(std::string& out, int indent) const;

private:
    struct Button {
        std::string title;
        AlertActionStyle style;
        Handler handler;
    };
    AlertStyle style_;
    std::optional<std::string> title_;
    std::optional<std::string> message_;
    int64_t tag_ = 0;
    std::weak_ptr<AlertViewDelegate> delegate_;
    AlertViewStyle viewStyle_ = AlertViewStyle::Default;
    std::vector<std::shared_ptr<TextField>> fields_;
    std::vector<Button> buttons_;
    int64_t cancelIndex_ = -1;
    int64_t destructiveIndex_ = -1;
    std::shared_ptr<BarButtonItem> sourceItem_;
    std::shared_ptr<View> sourceView_;
    std::weak_ptr<View> view_;

    friend class AlertRegistry;
    // Takes the alert off the screen: out of the registry and out of its window.
    void takeDown();
};

}  // namespace platform::ui
