// HistoryController.h — the list of a history store's records, newest first by file date, every
// display name together: each row shows the display name and the record's time stamp; a swipe
// deletes one record, "Clear" deletes them all, a tap opens the record's entries
// (HistoryDetailController).
//
// Main thread only.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "browser/history/IActionHistoryUtil.h"

class HistoryController : public AppTableViewController {
public:
    static std::shared_ptr<HistoryController> instance() { return std::make_shared<HistoryController>(); }

    void setDelegate(std::shared_ptr<IActionHistoryUtil> d) { delegate_ = std::move(d); }
    const std::shared_ptr<IActionHistoryUtil>& delegate() const { return delegate_; }
    const std::vector<std::string>& records() const { return records_; }

    void ClearHistory();
    virtual void loadData();
    virtual void configureSections();
    void reloadData();
    std::string getItem(const platform::ui::IndexPath& ip) const;
    // The name of the folder two levels above the record.
    static std::string displayname(const std::string& recordPath);
    // The part of `text` before its first "_".
    static std::string hostname(const std::string& text);

    void viewDidLoad() override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return int64_t(records_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void commitEditingStyle(platform::ui::TableView&, platform::ui::CellEditingStyle,
                            const platform::ui::IndexPath&) override;
    bool commitsEditingStyle(platform::ui::TableView&) override { return true; }
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    void viewDidUnload() override;
    std::string className() const override { return "HistoryController"; }

protected:
    std::shared_ptr<IActionHistoryUtil> delegate_;
    std::vector<std::string> records_;
};
