// PhotoZeltoManager.h — the album list, root of the first tab. For now it lists the local albums
// (the hidden folders of Documents) and opens one, asking its password when it is locked; the
// device's photo albums, the local documents and the thumbnails come with the photo library.
// Files other applications hand over land here (Open-in).
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/AppTableViewController.h"
#include "app/shell/IFileExplorer.h"

class PhotoZeltoManager : public AppTableViewController, public IFileExplorer, public IOpenInHandler {
public:
    static constexpr const char* kDefaultAlbumName = ".Default Album";
    static constexpr const char* kDirectoryChangeNotification = "USFileDirectoryChangeToParentNotification";

    static std::shared_ptr<PhotoZeltoManager> instance() { return std::make_shared<PhotoZeltoManager>(); }

    std::string parentpath() const override { return "/"; }
    std::string folderpath() const override { return ""; }
    // Folder names of the local albums, sorted.
    const std::vector<std::string>& albums() const { return albums_; }
    void reloadAlbums();
    // Opens an album: at once, or after its password when it (or a folder above it) is locked.
    void openAlbum(const std::string& name);

    // Moves the handed-over file out of Documents/Inbox under a name not taken: an archive into
    // the root of Documents, anything else into ".Default Album" (whose listing then shows);
    // removes the Inbox when nothing is left in it.
    void handleOpenURL(const std::string& path) override;

    void viewDidLoad() override;
    std::string className() const override { return "PhotoZeltoManager"; }
    int64_t numberOfRowsInSection(platform::ui::TableView&, int64_t) override {
        return static_cast<int64_t>(albums_.size());
    }
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView&, int64_t) override;
    std::optional<std::string> titleForFooterInSection(platform::ui::TableView&, int64_t) override;
    std::shared_ptr<platform::ui::TableViewCell> cellForRowAtIndexPath(platform::ui::TableView&,
                                                                       const platform::ui::IndexPath&) override;
    void didSelectRowAtIndexPath(platform::ui::TableView&, const platform::ui::IndexPath&) override;

private:
    void pushAlbum(const std::string& name);

    std::vector<std::string> albums_;
};
