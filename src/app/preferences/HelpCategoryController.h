// HelpCategoryController.h — the help topics, read from the bundled help index (help/index.html):
// one section per topic group with its header, each topic opening its local page in the web page
// screen of the viewers (which fill setPageScreenFactory at start-up). An index that is missing or
// not well-formed gives an empty list. Main thread only.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "platform/foundation/URL.h"

class HelpCategoryController : public AppTableViewController {
public:
    static std::shared_ptr<HelpCategoryController> instance() { return std::make_shared<HelpCategoryController>(); }
    ~HelpCategoryController() override;

    // Makes the screen that shows the page at `page` (a file address); none: topics open nothing.
    using PageScreenFactory = std::function<std::shared_ptr<platform::ui::ViewController>(const platform::URL& page)>;
    static void setPageScreenFactory(PageScreenFactory factory);

    const std::vector<std::vector<std::string>>& sectionArray() const { return sectionArray_; }
    const std::vector<std::string>& sectionTitle() const { return sectionTitle_; }
    const std::map<std::string, std::string>& dictTitles() const { return dictTitles_; }

    // The name followed by the help table's "prefix".
    static std::string getLocalTitle(const std::string& name);
    void configurationSections();
    void parseHelp();
    // Parses an index page's text into the three lists (used by parseHelp).
    void parseHelpIndex(const std::string& html);
    std::string getItem(const platform::ui::IndexPath& ip) const;
    // Opens the topic of the row: its page, titled with the topic, is pushed.
    void openTopic(const platform::ui::IndexPath& ip);
    void releaseHelpCategoryController();

    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return int64_t(sectionArray_.size()); }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t section) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t section) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override {
        openTopic(ip);
    }
    void accessoryButtonTappedForRowWithIndexPath(platform::ui::TableView&,
                                                  const platform::ui::IndexPath& ip) override {
        openTopic(ip);
    }

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string className() const override { return "HelpCategoryController"; }

private:
    std::vector<std::vector<std::string>> sectionArray_;
    std::vector<std::string> sectionTitle_;
    std::map<std::string, std::string> dictTitles_;
};
