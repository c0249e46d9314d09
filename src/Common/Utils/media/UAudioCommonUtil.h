// UAudioCommonUtil.h — the media types of the albums and the thumbnail cache: the picture and
// video extensions, the files that get thumbnails, and the types that land where the album
// screens and the web page show them. Thread-safe (fixed tables; the archive table follows the
// product's switch). The cache itself is ThumbnailCache's, the photo library's items
// PhotoLibraryUtil's and the save-to-library job PhotoLibraryImport's.
#pragma once
#include <set>
#include <string>
#include <vector>

class UAudioCommonUtil {
public:
    UAudioCommonUtil() = delete;

    // ---- Media types (lower-case extensions) ----

    // jpg, jpeg, bmp, gif, ico, png, tiff, tif, heic.
    static const std::set<std::string>& supportImagesTypes();
    // The video extensions mp4, mov, m4v, 3gp.
    static const std::set<std::string>& supportAudioTypes();
    // Both sets, the album media of USupportFile::albumMediaExtension: the files that get thumbnails.
    static const std::set<std::string>& supportFileTypes();
    // The archive extensions (those the product opens), then the picture and video extensions: the
    // types that land somewhere the album screens and the web page show.
    static std::vector<std::string> supportFileTypesAndArchiveType();
    static bool isSupportPhotoOrVideo(const std::string& path);
    // Whether the file is taken for a video: any file that is not one of the picture types.
    static bool isVideo(const std::string& path);
};
