// HistoryDetailController.h — the entries of one history record, one description line each, with
// a segmented header that filters all, successful and failed entries ("All(5)", "Successful(3)",
// "Failed(2)"); a successful entry shows "select.png", a failed one "delete.png".
//
// Main thread only.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "browser/history/HistoryController.h"
#include "platform/foundation/Value.h"

namespace platform::ui {
// A shared_ptr member needs only the declaration, so the control's header stays out of this one.
class SegmentedControl;
}

// records_ stays empty in this class, since the overridden configureSections fills entries_
// instead; the inherited getItem therefore gives an empty path for each row.
class HistoryDetailController : public HistoryController {
public:
    static std::shared_ptr<HistoryDetailController> instance() { return std::make_shared<HistoryDetailController>(); }

    const std::string& fullpath() const { return fullpath_; }
    // Set before the view loads; a later change takes effect with the next configureSections.
    void setFullpath(std::string p) { fullpath_ = std::move(p); }
    const platform::Value::Dictionary& dictInfo() const { return dictInfo_; }
    int64_t total() const { return total_; }
    int64_t successTotal() const { return successTotal_; }
    std::string totalString() const;
    std::string successString() const;
    std::string failedString() const;
    std::shared_ptr<platform::ui::SegmentedControl> segmentControl() const { return segment_; }
    // The entries shown (by the chosen segment).
    const std::vector<platform::Value::Dictionary>& entries() const { return entries_; }
    std::string textLabelValue(const platform::ui::IndexPath& ip) const;

    // Leaves out the base class's title and Cancel button, so the title set by the opener stays.
    void loadData() override { configureSections(); }
    void configureSections() override;
    void loadSegment();
    void segmentAction();

    void viewDidLoad() override;
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override { return int64_t(entries_.size()); }
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    std::optional<double> heightForRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    bool canEditRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override { return false; }
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override {}
    std::string className() const override { return "HistoryDetailController"; }

private:
    std::string fullpath_;
    // Kept whole because the delegate's textLabelValue gets the record along with the entry.
    platform::Value::Dictionary dictInfo_;
    std::vector<platform::Value::Dictionary> entries_;
    // Both counts cover the whole record whatever the segment; failures are the difference, 5 - 3
    // = 2.
    int64_t total_ = 0;
    int64_t successTotal_ = 0;
    // Null until loadSegment has run, which configureSections takes as "show all".
    std::shared_ptr<platform::ui::SegmentedControl> segment_;
};
