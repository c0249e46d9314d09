// Driver.h — drives the screen the way a user would and reads it back as text: tap rows, buttons
// and bar items, type into fields, answer the top alert, fire gestures, rotate, and run the main
// loop. Tests and the console use it; on the main thread.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/controllers/AlertController.h"
#include "platform/ui/views/IndexPath.h"
#include "platform/ui/controllers/Orientation.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/controllers/Window.h"

namespace platform::ui {

class Button;
class TextField;

class Driver {
public:
    // Drives `window`, or the application's key window.
    explicit Driver(std::shared_ptr<Window> window = nullptr);

    std::shared_ptr<Window> window() const;
    // The screen on top: the last presented one, else the root, followed down through the selected
    // tab and the top of a navigation stack.
    std::shared_ptr<ViewController> topViewController() const;

    // The first visible table of the top screen (depth first).
    std::shared_ptr<TableView> table() const;
    // Taps a row of the top screen's table through the window (so what covers it takes the tap).
    bool tapRow(int64_t section, int64_t row);
    // Taps the first visible row whose text is `text`.
    bool tapRowWithText(const std::string& text);
    bool tapAccessory(int64_t section, int64_t row);
    // Swipes a row and presses its Delete button.
    bool swipeToDelete(int64_t section, int64_t row);
    // Taps the first visible button titled `title` (or tagged `tag`) through the window; false when
    // there is none or something in front of it took the touch.
    bool tapButton(const std::string& title);
    bool tapButtonWithTag(int64_t tag);
    // Taps a view at its centre through the window.
    bool tapView(const std::shared_ptr<View>& view, int tapCount = 1);
    // Taps the navigation bar, toolbar or back item titled `title` (or tagged `tag`).
    bool tapBarItem(const std::string& title);
    bool tapBarItemWithTag(int64_t tag);
    bool back();
    bool tapTab(int64_t index);
    // Types into the first visible field with that placeholder or tag (replacing its text).
    bool typeInto(const std::string& placeholder, const std::string& text);
    bool typeIntoTag(int64_t tag, const std::string& text);

    std::shared_ptr<AlertController> topAlert() const;
    bool typeIntoAlert(size_t fieldIndex, const std::string& text);
    bool answerAlert(int64_t buttonIndex);
    bool answerAlert(const std::string& buttonTitle);

    // Turns the interface when the root screen allows it: will-rotate, the window's new size,
    // did-rotate. False when refused.
    bool rotate(InterfaceOrientation to);

    size_t pump();
    // Moves the virtual clock on (or runs for that long on the real one).
    void advance(double seconds);
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 10);

    // The visible screen as text: tab bar, navigation bar, the top screen's views, toolbar, then
    // the views laid over the screen and the alerts.
    std::string dumpScreen() const;

    // Depth-first search of the visible views of the window.
    std::shared_ptr<View> findView(const std::function<bool(View&)>& pred) const;

private:
    void describeController(const std::shared_ptr<ViewController>& vc, std::string& out) const;
    std::shared_ptr<BarButtonItem> findBarItem(const std::function<bool(BarButtonItem&)>& pred) const;

    std::shared_ptr<Window> window_;
};

}  // namespace platform::ui
