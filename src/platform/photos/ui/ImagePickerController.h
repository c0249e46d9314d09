// ImagePickerController.h — the system picture picker of this device stand-in. With the camera
// source it offers the picture and video files of device/Camera (what the camera "takes"); with
// the photo-library source, the items of the device photo library. Choosing one reports it to the
// delegate as the system picker would: a picture decoded (none when the file is no picture), a
// video as a file URL of a copy in the temporary folder, a library item as its asset; Cancel
// reports the cancel. The delegate dismisses the picker.
//
// The camera is available when device/Camera exists (tests may set it either way).
// Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"
#include "platform/ui/controllers/NavigationController.h"

namespace platform::photos {

class ImagePickerController;

enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

// What a finished pick hands over.
struct ImagePickerInfo {
    static constexpr const char* kImage = "public.image";
    static constexpr const char* kMovie = "public.movie";
    std::string mediaType;          // kImage or kMovie
    platform::Image originalImage;  // a picture in hand (empty when a file is handed over instead)
    platform::Image editedImage;    // the same, as edited (this stand-in does not edit)
    // A picture taken, as its file: the receiver decodes it on a job of its own, never on the main
    // loop, whatever its file asks of a decode (empty with a picture in hand).
    std::string originalImagePath;
    std::optional<std::string> mediaURL;  // a video: "file://" URL of its copy
    std::optional<Asset> asset;           // a library item
};

class ImagePickerDelegate {
public:
    virtual ~ImagePickerDelegate() = default;
    virtual void imagePickerControllerDidFinishPickingMediaWithInfo(ImagePickerController&,
                                                                    const ImagePickerInfo& info) = 0;
    virtual void imagePickerControllerDidCancel(ImagePickerController&) = 0;
};

class ImagePickerController : public ui::NavigationController {
public:
    static std::shared_ptr<ImagePickerController> create(ImagePickerSourceType source);
    static bool isSourceTypeAvailable(ImagePickerSourceType source);
    // Tests: the camera's availability (none: by device/Camera).
    static void setCameraAvailable(std::optional<bool> available);
    static std::filesystem::path cameraFolder();

    ImagePickerSourceType sourceType() const { return source_; }
    void setDelegate(std::weak_ptr<ImagePickerDelegate> d) { delegate_ = std::move(d); }
    void setAllowsEditing(bool on) { allowsEditing_ = on; }
    bool allowsEditing() const { return allowsEditing_; }
    void setMediaTypes(std::vector<std::string> types) { mediaTypes_ = std::move(types); }
    const std::vector<std::string>& mediaTypes() const { return mediaTypes_; }

    // What the list offers: file names (camera) or library items' names, in order.
    std::vector<std::string> itemTitles() const;
    void pick(size_t index);
    void cancel();
    std::string className() const override { return "ImagePickerController"; }

private:
    friend class ImagePickerList;
    ImagePickerSourceType source_ = ImagePickerSourceType::Camera;
    std::weak_ptr<ImagePickerDelegate> delegate_;
    bool allowsEditing_ = false;
    std::vector<std::string> mediaTypes_;
    std::vector<std::string> files_;  // camera
    std::vector<Asset> assets_;       // library
};

}  // namespace platform::photos
