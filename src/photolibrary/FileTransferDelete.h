// FileTransferDelete.h — the screen that opened the album picker, as the picker sees it. The picker
// (an album list with its album grids and device-album grids, all inside one modal navigation
// stack) gives the user's choice back through onSelectedDirectory; what else it asks of the opener
// depends on the opener's role:
//
// - Browser: an album list or album grid. It put its selection on the clipboard before the picker
//   opened (destination mode), or gets the picker's choice on the clipboard (source mode), and
//   pastes it into its own folder. Such an opener is a FileManagerController.
// - Documents: the local-documents list or the archive browser; the choice is where an archive
//   is extracted.
// - DeviceAlbum: a grid over a device photo-library album; its selection is copied into the
//   chosen local album (destination mode), or the chosen local items are added to its album
//   (source mode).
//
// Main thread only. The picker holds its opener weakly.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "platform/photos/values/Asset.h"

class FileTransferDelete {
public:
    enum class TransferRole { Browser, Documents, DeviceAlbum };

    virtual ~FileTransferDelete() = default;

    virtual TransferRole transferRole() const = 0;
    // The choice: a folder (absolute path) when `isSystem` is false; the device photo library
    // when it is true, into `album`, or into no album of its own when none is given ("All
    // Photos"): the folder then is what the chooser showed, and may be empty. `transferType` 1
    // copy, 2 move.
    virtual void onSelectedDirectory(const std::string& folder, int transferType, bool isSystem,
                                     const std::optional<platform::photos::AssetCollection>& album) = 0;
    // Told NO when the user chose (an opener that paused work while the picker was up resumes).
    virtual void setIsStop(bool stop) { (void)stop; }
    // DeviceAlbum: the album the grid shows, and a copy of its selected assets.
    virtual std::optional<platform::photos::AssetCollection> assetGroup() const { return std::nullopt; }
    virtual std::vector<platform::photos::Asset> transferSelectedAssets() const { return {}; }
};
