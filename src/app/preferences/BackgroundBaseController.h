// BackgroundBaseController.h — the chooser of background pictures: a transparency row with a
// slider, then one row per stored picture (name, size, thumbnail) that shows the picture behind
// the list when tapped and can be deleted; a bar button picks a new picture from the photo
// library, which a job of the screen reads at the screen's size before it is stored. Subclasses
// say where the pictures live and how one is stored (OtherBackgroundController for the screens'
// background). Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "app/screens/ScreenJobs.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/photos/ui/ImagePickerController.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/views/Slider.h"

class BackgroundBaseController : public AppTableViewController, public platform::photos::ImagePickerDelegate {
public:
    // Posted (no object) after the transparency changed.
    static constexpr const char* kBackgroundAlphaNotification = "MFBackgroundAlphaNotication";

    static std::shared_ptr<BackgroundBaseController> instance() { return std::make_shared<BackgroundBaseController>(); }
    ~BackgroundBaseController() override;

    // ---- Hooks ----
    // The folder of the stored pictures (System/Images/PlayBackgroundImages here).
    virtual std::string directoryPath();
    // Fills contentArray; nothing here.
    virtual void getPictures() {}
    // Stores a picked picture; nothing here.
    virtual void saveImage(const platform::Image&) {}
    virtual void getDefaultPicture() {}
    // Re-reads the list, applies the screen's background again and reloads the table; a subclass
    // deletes its file first.
    virtual void deleteFileWithIndexPath(const platform::ui::IndexPath& indexPath);

    void pickLibrary();
    void disMissPicture();
    void setupImagePicker(platform::photos::ImagePickerSourceType sourceType);
    // Stores and applies the slider's value once the finger leaves it.
    void changeBackgroundAlpha(platform::ui::Slider& slider);
    // A TransparencyView as the table's header.
    void loadTransparency();
    // The entry of a picture row (row 1 is the first entry); "" for any other row.
    std::string getItem(const platform::ui::IndexPath& indexPath) const;
    std::string getItem(int64_t row) const { return getItem(platform::ui::IndexPath{0, row}); }
    std::string backgroundFullPath(const std::string& name);
    // The main screen's size standing and lying.
    static platform::Size getDefault1PictureSize();
    static platform::Size getDefaultLandscapePictureSize();

    const std::vector<std::string>& contentArray() const { return contentArray_; }
    void setContentArray(std::vector<std::string> entries) { contentArray_ = std::move(entries); }
    const std::shared_ptr<platform::photos::ImagePickerController>& imagePickerController() const { return picker_; }
    bool isMorePicture() const { return isMorePicture_; }
    void setIsMorePicture(bool on) { isMorePicture_ = on; }

    // ---- Image picker ----
    // A picture handed over decoded is stored at once; a library item's picture is read by the
    // screen's job (readPicture) and stored once it is in.
    void imagePickerControllerDidFinishPickingMediaWithInfo(platform::photos::ImagePickerController&,
                                                            const platform::photos::ImagePickerInfo& info) override;
    void imagePickerControllerDidCancel(platform::photos::ImagePickerController&) override;

    // ---- Table ----
    int64_t numberOfSectionsInTableView(platform::ui::TableView&) override { return 1; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;
    bool canEditRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath& ip) override {
        return ip.row > 0;
    }
    platform::ui::CellEditingStyle editingStyleForRowAtIndexPath(platform::ui::TableView&,
                                                                 const platform::ui::IndexPath& ip) override;
    void commitEditingStyle(platform::ui::TableView&, platform::ui::CellEditingStyle,
                            const platform::ui::IndexPath&) override;
    bool commitsEditingStyle(platform::ui::TableView&) override { return true; }

    void viewDidLoad() override;
    void viewDidUnload() override;
    std::string className() const override { return "BackgroundBaseController"; }

protected:
    // A listed name shown on its row: the part after the last "/", or the whole name when it has
    // none (the screen background's entries are bare file names).
    static std::string rowText(const std::string& entry);
    std::vector<std::string> contentArray_;

private:
    void bindSlider(platform::ui::Slider& slider);
    // Reads the item's picture off the main loop, fitted to the screen's pixel size as it is shown
    // and shrunk while it is decoded, then stores it (saveImage). A picture that cannot be read
    // (damaged, or too large for its type) is refused with an alert, and what was stored stays.
    // A newer pick replaces the reading.
    void readPicture(const std::string& path);
    std::shared_ptr<platform::photos::ImagePickerController> picker_;
    bool isMorePicture_ = false;
    ScreenJobs jobs_{"BackgroundBaseController", ScreenJob::Replaced::Dropped};  // last: its jobs are cancelled first
};
