// ChangeRequest.h — what one change of the photo library does: assets created from files or
// pictures, assets put at the front of an album, assets deleted, albums and folders created. The
// block given to PhotoLibrary::performChangesAndWait fills it; the library then applies all of it
// in one transaction, or none of it.
#pragma once
#include <string>
#include <vector>

#include "platform/graphics/Image.h"
#include "platform/photos/values/Asset.h"

namespace platform::photos {

class ChangeRequest {
public:
    // Each creation answers the local identifier the new asset (or album) will have: the
    // placeholder that later parts of the same change may refer to.
    std::string creationRequestForAssetFromImageAtFileURL(const std::string& path);
    std::string creationRequestForAssetFromVideoAtFileURL(const std::string& path);
    // The picture is stored as a JPEG.
    std::string creationRequestForAssetFromImage(const Image& image);
    // A user album (accepting content), at the top level or in the folder `folderIdentifier`.
    std::string creationRequestForAssetCollectionWithTitle(const std::string& title,
                                                           const std::string& folderIdentifier = {});
    // A folder of albums, at the top level.
    std::string creationRequestForCollectionListWithTitle(const std::string& title);
    // Puts the assets (existing ones or placeholders of this change) at the front of the album, in
    // the given order. The whole change fails when the album does not accept content.
    void insertAssets(const std::string& albumIdentifier, const std::vector<std::string>& assetIdentifiers);
    // Deletes the assets; the user is asked first, and a refusal fails the whole change.
    void deleteAssets(const std::vector<std::string>& assetIdentifiers);

    bool isEmpty() const;

private:
    friend class PhotoLibrary;
    struct NewAsset {
        std::string identifier;
        MediaType mediaType;
        std::string sourcePath;  // empty when made from `image`
        Image image;
    };
    struct NewCollection {
        std::string identifier;
        std::string title;
        CollectionType type;
        std::string folderIdentifier;
    };
    struct Insertion {
        std::string albumIdentifier;
        std::vector<std::string> assetIdentifiers;
    };
    std::vector<NewAsset> newAssets_;
    std::vector<NewCollection> newCollections_;
    std::vector<Insertion> insertions_;
    std::vector<std::string> deletions_;
};

}  // namespace platform::photos
