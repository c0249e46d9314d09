// FileShareController.h — the Sharing screen, root of the second tab. For now it shows the address
// to open in a browser while the share server is serving; the switch and the rest of the screen
// come later.
#pragma once
#include <memory>
#include <optional>
#include <string>

#include "app/screens/AppTableViewController.h"

class FileShareController : public AppTableViewController {
public:
    static std::shared_ptr<FileShareController> instance() { return std::make_shared<FileShareController>(); }

    // "http://ADDRESS:PORT" while serving, "No WIFI (port N)" without an address, "Stopped";
    // "No share server" when the application has none.
    static std::string serverStatusText();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void setDefaultTableViewStyle() override { setTableViewStyle(kTableStyleGrouped); }
    std::string className() const override { return "FileShareController"; }

    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return 1; }
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override;
    std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;

private:
    void reload();
};
