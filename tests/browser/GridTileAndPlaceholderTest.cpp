// A grid tile's refresh of a folder, its video strip and its labels' taps; the same-name prompt of
// the listing engine; and the empty-table placeholder on a plain table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/items/FileManagerUtil.h"
#include "Common/Utils/media/ThumbnailCache.h"
#include "Common/Utils/resources/BundleUtil.h"
#include "UITestEnvironment.h"
#include "browser/FETablePlaceholderConf.h"
#include "browser/FileManagerBaseController.h"
#include "browser/ShowItemsIconCell.h"
#include "browser/UITableViewPlaceholderView.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Driver.h"
#include "platform/ui/controllers/NavigationController.h"
#include "platform/ui/controllers/Window.h"
#include "platform/ui/input/LongPressGestureRecognizer.h"
#include "platform/ui/views/SegmentedControl.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace platform::ui;

namespace {

// Stands in for a real listing and records each path handed to tableViewSelect, in order. The
// tests read from it both which item a tap or press opened and how often, without a viewer having
// to appear.
struct GridListing : FileManagerBaseController {
    std::vector<std::string> opened;
    void tableViewSelect(const std::string& path) override { opened.push_back(path); }
};

// The window and the navigation controller are members, so the screen built by showGrid stays
// alive after that call returns, while a test still works on its tiles.
struct GridTileTest : UITestEnvironment {
    fs::path docs;
    std::shared_ptr<Window> window;
    std::shared_ptr<NavigationController> nav;
    void SetUp() override {
        UITestEnvironment::SetUp();
        docs = FileUtil::documentDirectory();
        fs::create_directories(docs);
    }
    // The listing of Documents/g in icon mode, on screen; its first grid row.
    std::shared_ptr<ShowItemsIconCell> showGrid(std::shared_ptr<GridListing>& s) {
        // Stored before the listing is created, so the listing can find the option already in
        // place when it builds its first rows.
        UserDefaults::standard().setObject(Value(int64_t(1)), "SystemShowItemsOptions");
        s = std::make_shared<GridListing>();
        s->setFolderpath("g");
        s->setParentpath("");
        // The maker returns an empty Image for any path, so files with dummy content, such as a
        // clip.mp4 holding plain text, need no decoding here.
        s->imageLoader()->setImageMaker([](const std::string&) { return Image(); });
        nav = NavigationController::create(s);
        window = Window::create();
        window->setRootViewController(nav);
        window->makeKeyAndVisible();
        window->layoutIfNeeded();
        s->tableView()->reloadData();
        // Null when the first row isn't a row of tiles, for instance because the folder has
        // nothing to show. Tests that need a tile therefore write their files before calling this
        // and assert on the result.
        return std::dynamic_pointer_cast<ShowItemsIconCell>(s->tableView()->cellForRowAtIndexPath({0, 0}));
    }
    // Needs a tile that already has its count label: the view found by the tag is dereferenced and
    // cast without a check.
    static std::string count(ShowItemsIcon& tile) {
        return static_cast<Label&>(*tile.viewWithTag(ShowItemsIcon::kCountLabelTag)).text();
    }
};

}  // namespace

TEST_F(GridTileTest, AFolderTileRefreshesItsCountLockAndPicture) {
    fs::create_directories(docs / "g" / "album");
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // before the listing counts it.
    std::ofstream(docs / "g" / "album" / "a.txt") << "a";
    std::shared_ptr<GridListing> s;
    auto row = showGrid(s);
    ASSERT_TRUE(row);
    auto tile = row->rowAssets().at(0);
    ASSERT_TRUE(tile->isDirectory());
    EXPECT_EQ(count(*tile), "1");

    // Changed behind the tile's back: nothing shows until the tile refreshes.
    std::ofstream(docs / "g" / "album" / "b.txt") << "b";
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "g" / "album").string(), std::string("pw")));
    EXPECT_EQ(count(*tile), "1");
    // The folder now holds two files, yet the lock wins over the count: the label goes empty
    // instead of showing "2", and the lock picture takes the place of the folder's own.
    tile->updateDirectoryTitle();
    EXPECT_EQ(count(*tile), "");
    EXPECT_EQ(tile->assetImageView()->image().label(), "LockPhotoAlbum.png");

    // Unlocked, with a cached thumbnail of the folder: its count and that picture.
    ASSERT_TRUE(FileManagerUtil::saveFilePassword((docs / "g" / "album").string(), std::string()));
    // This yields the path where the thumbnail belongs, though nothing has been stored there yet.
    // The test then creates the parent folder and puts a picture at that path itself.
    const std::string thumb = ThumbnailCache::getThumbFileForPath((docs / "g" / "album").string(), false, true);
    ASSERT_FALSE(thumb.empty());
    fs::create_directories(fs::path(thumb).parent_path());
    // The odd size of 8 by 8 serves as a marker: a pixel width of 8 after the refresh shows that
    // the picture came from this cached file and not from a stock icon.
    const auto jpeg = Image::filled(8, 8, Color::redColor()).jpegData(0.9);
    std::ofstream(thumb, std::ios::binary)
        .write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    tile->updateDirectoryTitle();
    EXPECT_EQ(count(*tile), "2");
    // Must stop the test on failure, because the next line dereferences the same pointer.
    ASSERT_TRUE(tile->assetImageView()->image().image);
    EXPECT_EQ(tile->assetImageView()->image().image->pixelWidth(), 8);
}

TEST_F(GridTileTest, TheVideoStripAndTheLabelsOpenTheItem) {
    fs::create_directories(docs / "g");
    std::ofstream(docs / "g" / "clip.mp4") << "not really";
    std::shared_ptr<GridListing> s;
    auto row = showGrid(s);
    ASSERT_TRUE(row);
    auto tile = row->rowAssets().at(0);
    const std::string path = (docs / "g" / "clip.mp4").string();

    tile->addVideoView();
    tile->addVideoView();  // once only
    int strips = 0;
    for (auto& sub : tile->subviews()) {
        auto image = std::dynamic_pointer_cast<ImageView>(sub);
        // The strip is told from the tile's other image views by the label of its picture;
        // everything else is skipped, so the count covers strips alone.
        if (!image || image->image().label() != "video_flag.png") continue;
        ++strips;
        EXPECT_EQ(image->frame().minX(), 0);
        EXPECT_EQ(image->frame().width(), tile->frame().width());
        EXPECT_EQ(image->frame().maxY(), ShowItemsIcon::kTileSize) << "its bottom on the tile's lower edge";
        EXPECT_EQ(image->frame().height(), 16);
    }
    EXPECT_EQ(strips, 1);

    // The tap travels from the tile to the listing's tableViewSelect, which must receive the full
    // path of the file, not just the name shown on the label.
    tile->labelTapped();
    EXPECT_EQ(s->opened, std::vector<std::string>{path});
    auto label = tile->viewWithTag(ShowItemsIcon::kNameLabelTag);
    // The label is the tile's own: a recognizer on it that held the tile would keep both alive.
    auto press = std::make_shared<LongPressGestureRecognizer>([weak = std::weak_ptr(tile)](GestureRecognizer& g) {
        // If the tile is already gone, lock() gives null and the press does nothing.
        if (auto t = weak.lock()) t->handleLongPressLabel(g);
    });
    label->addGestureRecognizer(press);
    // The tap above left one entry in opened, so the beginning of the press makes it two. The
    // Changed and Ended states that follow must leave it at two, or one long press would open the
    // item several times.
    ASSERT_TRUE(press->fire(GestureState::Began, {1, 1}));
    EXPECT_EQ(s->opened.size(), 2u);
    press->fire(GestureState::Changed, {2, 2});
    press->fire(GestureState::Ended, {2, 2});
    EXPECT_EQ(s->opened.size(), 2u) << "only the beginning of a press opens";
}

TEST_F(GridTileTest, TheSameNamePromptOffersReplaceAndForManyItemsAChoiceForAll) {
    fs::create_directories(docs / "g");
    std::shared_ptr<GridListing> s;
    // The returned row is ignored: the folder is empty, and only a listing on screen is needed to
    // present the prompt.
    showGrid(s);
    Driver driver(window);
    // Each pair is an item count and whether the choice for all is expected. 1 and 2 sit on either
    // side of the boundary, and 1 runs first, so its missing control can't be confused with one
    // left by an earlier prompt.
    const std::pair<uint64_t, bool> cases[] = {{1, false}, {2, true}, {5, true}};
    for (auto [count, withChoice] : cases) {
        auto alert = s->alertDuplite(count, "holiday pictures.zip");
        driver.pump();
        ASSERT_EQ(driver.topAlert(), alert) << count;
        EXPECT_EQ(alert->tag(), FileManagerBaseController::kSameNameTag);
        EXPECT_EQ(alert->message(), "\n");
        ASSERT_EQ(alert->numberOfButtons(), 3);
        EXPECT_EQ(alert->buttonTitleAtIndex(0), "Cancel");
        EXPECT_EQ(alert->buttonTitleAtIndex(1), FileBundleLocalizedString("Replace"));
        EXPECT_EQ(alert->buttonTitleAtIndex(2), FileBundleLocalizedString("NoReplace"));
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->title(), FileBundleLocalizedString("OverrideFileOrFolder"));
        auto choice = s->segmentAllControl();
        EXPECT_EQ(bool(choice), withChoice) << count;
        if (choice) {
            EXPECT_EQ(choice->items(), (std::vector<std::string>{"No All", "All"}));
            // Index 0 is "No All", so a user who doesn't touch the control decides for one item
            // only.
            EXPECT_EQ(choice->selectedSegmentIndex(), 0);
            EXPECT_EQ(choice->frame(), (Rect{12, 45, 256, 25}));
            EXPECT_EQ(choice->superview(), alert->alertView()) << "shown in the prompt";
        }
        // The prompt has to be closed before the next round, since each round expects its own
        // alert to be the topmost one.
        ASSERT_TRUE(driver.answerAlert("Cancel"));
        driver.pump();
        EXPECT_FALSE(driver.topAlert());
    }
    EXPECT_TRUE(fs::is_directory(docs / "g")) << "a prompt answered Cancel changes nothing";
}

TEST(TablePlaceholder, AnEmptyTableShowsItAndRowsBringTheSeparatorsBack) {
    auto table = TableView::create({0, 0, 320, 480});
    table->setSeparatorStyle(2);
    int icons = 0, texts = 0;
    // The number is the table's row count: 0 shows the placeholder and hides the separators,
    // anything above 0 hides it again. The two callbacks fill the picture and the text, and each
    // must run exactly once here.
    UITableViewPlaceholderView::placeholderBaseOnNumber(
        *table, 0,
        [&](ImageView& image) {
            ++icons;
            image.setImage(ImageRef::named("Folder.png", {40, 40}));
        },
        [&](Label& label) {
            ++texts;
            label.setText("No files");
        });
    EXPECT_EQ(icons, 1);
    EXPECT_EQ(texts, 1);
    auto placeholder = std::dynamic_pointer_cast<UITableViewPlaceholderView>(table->backgroundView());
    ASSERT_TRUE(placeholder) << "it becomes the table's background";
    EXPECT_EQ(placeholder->tag(), UITableViewPlaceholderView::kPlaceholderTag);
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_EQ(table->separatorStyle(), 0);
    EXPECT_EQ(placeholder->frame(), table->bounds());
    // Called directly because this table is in no window, and the frames checked below depend on
    // the layout having run.
    placeholder->layoutSubviews();
    // Picture and text together centred: 40 + 8 + the text's height.
    const Rect icon = placeholder->placeholderImageView()->frame(), text = placeholder->placeholderLabel()->frame();
    EXPECT_EQ(icon.size, (Size{40, 40}));
    EXPECT_DOUBLE_EQ(icon.midX(), 160);
    EXPECT_DOUBLE_EQ(text.minY(), icon.maxY() + UITableViewPlaceholderView::kGap);
    EXPECT_DOUBLE_EQ(text.midX(), 160);
    // The middle of the whole block must lie at half of 480. With a text 18 high, for example, the
    // block is 66 high: the icon starts at 207, the text ends at 273, and the middle is 240.
    EXPECT_NEAR(icon.minY() + (text.maxY() - icon.minY()) / 2, 240, 0.5);

    // Rows: the first separator style again, and the same placeholder hidden.
    UITableViewPlaceholderView::placeholderBaseOnNumber(*table, 3, nullptr, nullptr);
    EXPECT_EQ(table->separatorStyle(), 2);
    EXPECT_TRUE(placeholder->isHidden());
    // A second empty pass while the style is 2 again, this time without callbacks. It must reuse
    // the existing placeholder and still remember 2 for the next pass with rows.
    UITableViewPlaceholderView::placeholderBaseOnNumber(*table, 0, nullptr, nullptr);
    EXPECT_EQ(table->backgroundView(), placeholder) << "one placeholder per table";
    EXPECT_EQ(table->separatorStyle(), 0);
    UITableViewPlaceholderView::placeholderBaseOnNumber(*table, 1, nullptr, nullptr);
    EXPECT_EQ(table->separatorStyle(), 2) << "the style from before the placeholder, not the none it set";

    // A table with a background of its own keeps it and gets the placeholder inside it.
    auto other = TableView::create({0, 0, 100, 100});
    auto background = View::create();
    other->setBackgroundView(background);
    UITableViewPlaceholderView::placeholderBaseOnNumber(*other, 0, nullptr, nullptr);
    EXPECT_EQ(other->backgroundView(), background);
    // Stops the test if the placeholder isn't there, since the next line indexes the first
    // subview.
    ASSERT_EQ(background->subviews().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UITableViewPlaceholderView>(background->subviews()[0]));
    // Cleaning detaches the table's background view even when it is the table's own, not just the
    // placeholder inside it.
    UITableViewPlaceholderView::clean(*other);
    EXPECT_FALSE(background->superview());
}

TEST(TablePlaceholder, AConfigurationFillsItAndLoadingHidesTheText) {
    const FETablePlaceholderConf& defaults = FETablePlaceholderConf::defaultConf();
    EXPECT_EQ(&defaults, &FETablePlaceholderConf::defaultConf()) << "made once";
    EXPECT_FALSE(defaults.loadingData);
    EXPECT_EQ(defaults.placeholderText, "");
    EXPECT_TRUE(defaults.placeholderImage.isEmpty());
    EXPECT_TRUE(defaults.animImages.empty());
    EXPECT_EQ(defaults.placeholderFont.pointSize, 15);
    EXPECT_EQ(defaults.placeholderColor, Color::lightGrayColor());
    EXPECT_EQ(defaults.animDuration, 2.0);

    auto table = TableView::create({0, 0, 320, 480});
    // A copy, because the defaults are one shared constant object. Fields not set below, such as
    // the font, the colour and the duration of 2.0, keep their default values and are checked as
    // such.
    FETablePlaceholderConf conf = defaults;
    conf.placeholderText = "Loading";
    conf.placeholderImage = ImageRef::named("Placeholder.png", {40, 40});
    conf.animImages = {ImageRef::named("Folder.png"), ImageRef::named("Placeholder.png")};
    conf.loadingData = true;
    UITableViewPlaceholderView::placeholderBaseOnNumber(*table, 0, conf);
    auto placeholder = std::dynamic_pointer_cast<UITableViewPlaceholderView>(table->backgroundView());
    ASSERT_TRUE(placeholder);
    auto image = placeholder->placeholderImageView();
    auto label = placeholder->placeholderLabel();
    EXPECT_TRUE(image->isAnimating());
    EXPECT_EQ(image->animationImages().size(), 2u);
    EXPECT_EQ(image->animationDuration(), 2.0);
    EXPECT_EQ(image->image().name, "Placeholder.png");
    EXPECT_TRUE(label->isHidden());
    // The text is already set while the label is hidden, so loading affects only its visibility.
    EXPECT_EQ(label->text(), "Loading");
    EXPECT_EQ(label->font().pointSize, 15);

    conf.loadingData = false;
    conf.placeholderText = "Nothing here";
    // Applied to the same table, so the image and label fetched earlier must be the ones that
    // change. The animation pictures are still in the configuration: loadingData alone decides
    // whether they play.
    UITableViewPlaceholderView::placeholderBaseOnNumber(*table, 0, conf);
    EXPECT_FALSE(image->isAnimating());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(label->text(), "Nothing here");
    EXPECT_EQ(label->textColor(), Color::lightGrayColor());
}
