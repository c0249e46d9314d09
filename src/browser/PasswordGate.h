// PasswordGate.h — the password gate in front of every action on locked items: the action first
// asks the password of every locked item it concerns, one prompt at a time, and runs only when
// every answer was right, once, on exactly the items it was opened for. The items, the action and
// its tag are tied to the prompt on screen, so a prompt left over from an earlier question changes
// nothing; a new question replaces an open one, whose action then never runs. A Cancel or a wrong
// password ends the question (a wrong one says so). Nothing stays unlocked afterwards.
//
// The gate holds no screen: it asks its Screen to put the prompts up and to take the items, and
// the screen hands every answer of a prompt back through answer(). Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/controllers/AlertController.h"

class PasswordGate {
public:
    // What the gate asks of the screen it stands in front of.
    class Screen {
    public:
        virtual ~Screen() = default;
        // Puts up the password prompt of `tag` for the locked item `path` (a secure text field
        // first); its buttons' answers come back through answer().
        virtual std::shared_ptr<platform::ui::AlertController> askPassword(int64_t tag, const std::string& path) = 0;
        // The locked items still to be asked, in order (none once the question ends).
        virtual void setLockedItems(std::vector<std::string> locked) = 0;
        // The items the action is about to run on.
        virtual void setActionItems(std::vector<std::string> items) = 0;
        // The question ended without its action (Cancel or a wrong password).
        virtual void gateRefused() = 0;
        // How the message of a wrong password for the question of `tag` names the locked item
        // `path`: by default its path below Documents, without the "/" at its ends.
        virtual std::string wrongPasswordName(int64_t tag, const std::string& path) const;
    };

    explicit PasswordGate(Screen& screen) : screen_(screen) {}
    PasswordGate(const PasswordGate&) = delete;
    PasswordGate& operator=(const PasswordGate&) = delete;

    // Asks the password of each of `locked` (in order) for the action of `tag` on `items`; with
    // none locked, `action` runs at once on the items.
    void open(int64_t tag, std::vector<std::string> items, std::vector<std::string> locked,
              std::function<void()> action);
    // A button of a prompt was pressed; only the prompt the gate waits on counts.
    void answer(platform::ui::AlertController& prompt, int64_t index);
    // Forgets the question (its prompt is left to its window, its action never runs).
    void close() { question_.reset(); }

    bool isOpen() const { return question_.has_value(); }
    // The tag of the open question.
    std::optional<int64_t> tag() const;

private:
    struct Question {
        int64_t tag = 0;
        std::vector<std::string> items;
        std::vector<std::string> queue;  // the locked items still to be asked
        std::function<void()> action;
        std::weak_ptr<platform::ui::AlertController> prompt;
    };
    void ask();
    void end();
    void refuse();

    Screen& screen_;
    std::optional<Question> question_;
};
