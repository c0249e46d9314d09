// PreferencesScreens.h — a phone-sized window whose root is a navigation stack, for the tests of
// the preference screens, with the texts of a table's rows read back.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "UITestEnvironment.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/views/TableView.h"

class PreferencesScreens : public UITestEnvironment {
protected:
    // Shows `root` in a new window and answers the navigation stack.
    std::shared_ptr<platform::ui::NavigationController> show(
        const std::shared_ptr<platform::ui::ViewController>& root) {
        window = platform::ui::Window::create(platform::Rect{0, 0, 320, 480});
        nav = platform::ui::NavigationController::create(root);
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        driver = std::make_unique<platform::ui::Driver>(window);
        return nav;
    }
    // "text | detail" of every row, sections in order, with a "# header" line before each header.
    static std::vector<std::string> rows(platform::ui::TableView& table) {
        std::vector<std::string> out;
        table.layoutIfNeeded();  // a table reads its data source when it is first laid out
        auto* ds = table.dataSource().get();
        for (int64_t s = 0; s < table.numberOfSections(); ++s) {
            if (auto h = ds->titleForHeaderInSection(table, s)) out.push_back("# " + *h);
            for (int64_t r = 0; r < table.numberOfRowsInSection(s); ++r) {
                table.scrollToRowAtIndexPath({s, r}, platform::ui::ScrollPosition::None, false);
                auto cell = table.cellForRowAtIndexPath({s, r});
                if (!cell) {
                    out.push_back("<off screen>");
                    continue;
                }
                std::string line = cell->textLabel()->text();
                if (cell->detailTextLabel() && !cell->detailTextLabel()->text().empty())
                    line += " | " + cell->detailTextLabel()->text();
                out.push_back(line);
            }
        }
        return out;
    }
    // The rows carrying a checkmark, as "section.row".
    static std::vector<std::string> checked(platform::ui::TableView& table) {
        std::vector<std::string> out;
        table.layoutIfNeeded();
        for (int64_t s = 0; s < table.numberOfSections(); ++s)
            for (int64_t r = 0; r < table.numberOfRowsInSection(s); ++r) {
                table.scrollToRowAtIndexPath({s, r}, platform::ui::ScrollPosition::None, false);
                auto cell = table.cellForRowAtIndexPath({s, r});
                if (cell && cell->accessoryType() == platform::ui::AccessoryType::Checkmark)
                    out.push_back(platform::ui::IndexPath{s, r}.toString());
            }
        return out;
    }
    std::shared_ptr<platform::ui::Window> window;
    std::shared_ptr<platform::ui::NavigationController> nav;
    std::unique_ptr<platform::ui::Driver> driver;
};
