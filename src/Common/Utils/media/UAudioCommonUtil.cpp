/*
 * Answers which file extensions count as pictures, videos or album media by handing on tables kept
 * by other classes. The two path tests lower-case the extension before the lookup, because the set
 * compares case-sensitively and "JPG" would miss "jpg".
 */
#include "Common/Utils/media/UAudioCommonUtil.h"

#include <algorithm>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Ascii.h"
#include "platform/graphics/Image.h"
#include "platform/video/VideoAsset.h"

namespace {

std::string lowerExtension(const std::string& path) {
    std::string ext = FileUtil::getFileExtension(path);
    return platform::Ascii::lowered(ext);
}

}  // namespace

const std::set<std::string>& UAudioCommonUtil::supportImagesTypes() { return platform::Image::pictureExtensions(); }

const std::set<std::string>& UAudioCommonUtil::supportAudioTypes() { return platform::VideoAsset::videoExtensions(); }

const std::set<std::string>& UAudioCommonUtil::supportFileTypes() { return USupportFile::albumMediaExtension(); }

std::vector<std::string> UAudioCommonUtil::supportFileTypesAndArchiveType() {
    // The archive table follows the product's switch, so it is read on every call.
    std::vector<std::string> types(ArchiveTypesOnOffer::archiveExtension().begin(),
                                   ArchiveTypesOnOffer::archiveExtension().end());
    // Archive types keep their place at the front; the search stops an extension found in both
    // tables from being listed twice.
    for (const auto& e : supportFileTypes())
        if (std::find(types.begin(), types.end(), e) == types.end()) types.push_back(e);
    return types;
}

bool UAudioCommonUtil::isSupportPhotoOrVideo(const std::string& path) {
    return supportFileTypes().count(PathText::lowerExtension(path)) > 0;
}

// Tests only for absence from the picture set, so "notes.txt" or a name without extension also
// gives true; call isSupportPhotoOrVideo first where that matters.
bool UAudioCommonUtil::isVideo(const std::string& path) {
    return supportImagesTypes().count(lowerExtension(path)) == 0;
}
