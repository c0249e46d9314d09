// ConsoleNavigation.cpp — the commands that move through the application: tap (rows, buttons,
// bar items, grid tiles), a row's detail button, a web page's links, the alert's buttons, back and
// the tabs.
#include <cstdlib>

#include "platform/console/Console.h"
#include "platform/console/ConsoleCommand.h"
#include "platform/foundation/Ascii.h"
#include "platform/ui/views/DumpText.h"
#include "platform/web/WebView.h"

namespace platform::ui {

Console::Result Console::tap(const ConsoleCommand& cmd) {
    const std::string target = cmd.joinedArgs();
    if (Driver::isRowNumber(target)) {
        if (!driver_.table()) return {false, false, "there are no rows on the screen"};
        auto ip = driver_.rowNamed(target);
        if (!ip) return {false, false, "there is no row " + target};
        if (!driver_.tapRow(ip->section, ip->row)) {
            if (std::string why = driver_.whyRowCovered(*ip, target); !why.empty()) return {false, false, why};
            return {false, false, "row " + target + " did not take the tap"};
        }
        return {};
    }
    if (const auto tag = Driver::tagOf(target)) {
        if (driver_.tapBarItemWithTag(*tag) || driver_.tapButtonWithTag(*tag)) return {};
        return {false, false, "nothing tagged " + target + " takes a tap"};
    }
    using Search = Driver::Search;
    // What is in sight first: bar items, buttons, rows, tiles.
    if (driver_.tapBarItem(target) || driver_.tapButton(target) || driver_.tapRowWithText(target, Search::InSight))
        return {};
    // A bar item named by its bar as the screen's line begins ("Toolbar Action", "Nav Action"),
    // or a button by the line it is listed under ("Busy Cancel": the busy overlay's, while the
    // navigation bar shows a Cancel too): where two show one title, a plain title takes the first
    // shown, a bar item before a button.
    std::string barItem = target;
    if (cmd.args.size() >= 2) {
        const std::string bar = Ascii::lowered(cmd.args[0]);
        const auto place = bar == "toolbar"                  ? Driver::BarPlace::Toolbar
                           : (bar == "nav" || bar == "nav:") ? Driver::BarPlace::NavigationBar
                                                             : Driver::BarPlace::Any;
        if (place != Driver::BarPlace::Any && driver_.tapBarItem(cmd.joinedArgs(1), place)) return {};
        if (place == Driver::BarPlace::Any && driver_.tapButtonListedUnder(cmd.args[0], cmd.joinedArgs(1))) return {};
        if (place == Driver::BarPlace::Toolbar) barItem = cmd.joinedArgs(1);
    }
    if (target == "Cancel" && driver_.tapSearchBarCancel()) return {};  // the search bar's own button
    // A tile of a grid, by the name under it (the finger lands on the tile's picture), or one that
    // shows a picture only (a photo-library item), by the name the screen shows for it.
    if (auto tile = driver_.tileNamed(target, Search::InSight); tile && driver_.tapView(tile)) return {};
    // A row or a tile out of sight, scrolled to as a finger would.
    if (driver_.tapRowWithText(target)) return {};
    if (auto tile = driver_.tileNamed(target); tile && driver_.tapView(tile)) return {};
    // Something the finger meets first: the keyboard over the toolbar, a busy overlay over the screen.
    if (std::string why = driver_.whyCovered(barItem); !why.empty()) return {false, false, why};
    return {false, false, "nothing titled " + quotedText(target) + " takes a tap"};
}

Console::Result Console::detail(const ConsoleCommand& cmd) {
    const std::string target = cmd.joinedArgs();
    auto ip = driver_.rowNamed(target);
    if (!ip) return {false, false, "there is no row " + target};
    if (!driver_.tapAccessory(ip->section, ip->row)) {
        if (std::string why = driver_.whyRowCovered(*ip, target); !why.empty()) return {false, false, why};
        return {false, false, "row " + target + " has no detail button"};
    }
    return {};
}

Console::Result Console::link(const ConsoleCommand& cmd) {
    const unsigned long number = std::strtoul(cmd.args[0].c_str(), nullptr, 10);
    std::string why;
    if (!tapWebLink(driver_, number, &why)) return {false, false, why};
    return {};
}

Console::Result Console::alert(const ConsoleCommand& cmd) {
    auto a = driver_.topAlert();
    if (!a) return {false, false, "there is no alert"};
    if (cmd.args.empty()) return {false, false, "alert BUTTON [TEXT...]; the buttons are " + buttonList(*a)};
    const auto button = alertButtonNamed(*a, cmd);
    if (!button) return {false, false, "there is no button " + cmd.args[0] + "; the buttons are " + buttonList(*a)};
    const size_t texts = cmd.args.size() - button->words;
    if (texts > a->textFields().size())
        return {false, false, "the alert has " + std::to_string(a->textFields().size()) + " field(s)"};
    for (size_t i = 0; i < texts; ++i)
        if (!driver_.typeIntoAlert(i, cmd.args[button->words + i]))
            return {false, false, "the alert's field did not take the text"};
    if (!driver_.answerAlert(button->index)) return {false, false, "the alert did not take the answer"};
    return {};
}

std::optional<Console::NamedButton> Console::alertButtonNamed(const AlertController& alert, const ConsoleCommand& cmd) {
    if (cmd.args.empty()) return std::nullopt;
    if (const auto n = ConsoleCommand::countOf(cmd.args[0])) {
        if (*n - 1 >= 0 && *n - 1 < alert.numberOfButtons()) return NamedButton{*n - 1, 1};
        return std::nullopt;
    }
    for (size_t k = cmd.args.size(); k >= 1; --k)
        if (const auto index = alert.indexOfButton(cmd.targetBefore(cmd.args.size() - k)))
            return NamedButton{*index, k};
    return std::nullopt;
}

Console::Result Console::back(const ConsoleCommand&) {
    if (!driver_.back()) return {false, false, "there is no back button"};
    return {};
}

Console::Result Console::tab(const ConsoleCommand& cmd) {
    const auto titles = driver_.tabTitles();
    if (titles.empty()) return {false, false, "there is no tab bar"};
    const std::string target = cmd.joinedArgs();
    std::optional<int64_t> index;
    if (const auto n = ConsoleCommand::countOf(target)) {
        if (*n - 1 >= 0 && *n - 1 < int64_t(titles.size())) index = *n - 1;
    } else {
        for (size_t i = 0; i < titles.size() && !index; ++i)
            if (Ascii::lowered(titles[i]) == Ascii::lowered(target)) index = int64_t(i);
    }
    if (!index) return {false, false, "there is no tab " + target};
    if (!driver_.tapTab(*index)) return {false, false, "tab " + target + " did not take the tap"};
    return {};
}

}  // namespace platform::ui
