// UITableViewPlaceholderView.h — a picture and a text in the middle of a table that has no rows,
// and the operations that put it on any table: with no rows the separators go and the placeholder
// shows; with rows the table's own separators come back and the placeholder hides. No screen uses
// it yet. Main thread only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "browser/FETablePlaceholderConf.h"
#include "platform/ui/views/ImageView.h"
#include "platform/ui/views/Label.h"
#include "platform/ui/views/TableView.h"
#include "platform/ui/views/View.h"

class UITableViewPlaceholderView : public platform::ui::View {
public:
    // The placeholder's tag on its table.
    static constexpr int64_t kPlaceholderTag = 300323;
    // The gap between the picture and the text when both show.
    static constexpr double kGap = 8;

    explicit UITableViewPlaceholderView(platform::Rect frame = {});
    static std::shared_ptr<UITableViewPlaceholderView> create(platform::Rect frame = {});

    const std::shared_ptr<platform::ui::ImageView>& placeholderImageView() const { return imageView_; }
    const std::shared_ptr<platform::ui::Label>& placeholderLabel() const { return label_; }

    // The picture at its own size and the text at its size, centred across the view, the two
    // together centred down it.
    void layoutSubviews() override;
    std::string className() const override { return "Placeholder"; }

    // ---- On a table ----
    using ImageConfig = std::function<void(platform::ui::ImageView&)>;
    using TextConfig = std::function<void(platform::ui::Label&)>;
    // Shows the placeholder on `table` when `count` is 0, hides it otherwise; the blocks fill its
    // picture and text first. The first time, the table's separator style is kept, and the
    // placeholder goes into the table's background view (or becomes it).
    static void placeholderBaseOnNumber(platform::ui::TableView& table, int64_t count, const ImageConfig& iconConfig,
                                        const TextConfig& textConfig);
    // The same, filled from `conf`: while it loads the pictures turn and the text hides.
    static void placeholderBaseOnNumber(platform::ui::TableView& table, int64_t count,
                                        const FETablePlaceholderConf& conf);
    // Takes the table's background view off the table.
    static void clean(platform::ui::TableView& table);

private:
    std::shared_ptr<platform::ui::ImageView> imageView_;
    std::shared_ptr<platform::ui::Label> label_;
    // What the table had before the placeholder first took over its separators.
    bool didSetup_ = false;
    int64_t originalSeparatorStyle_ = 0;
};
