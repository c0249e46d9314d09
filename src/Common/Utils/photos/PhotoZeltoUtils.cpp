#include "Common/Utils/photos/PhotoZeltoUtils.h"

#include "Common/Utils/data/PasswordCipherUtil.h"
#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/media/AlbumPlaces.h"
#include "Common/Utils/media/UAudioCommonUtil.h"
#include "Common/Utils/services/ArchiveTypesOnOffer.h"
#include "Common/Utils/text/NSStringCategory.h"
#include "platform/foundation/FileStatus.h"
#include "platform/photos/PhotoLibrary.h"

std::string PhotoZeltoUtils::getDefaultAlbum(bool create) { return AlbumPlaces::defaultAlbum(create); }

std::string PhotoZeltoUtils::getDocumentAlbumName(const std::string& name) {
    return getDocumentAlbumName(name, FileUtil::documentDirectory());
}

namespace {
// The album's name as the album list shows it: its folder's name without the leading ".".
std::string shownAlbumName(const std::string& folderName) {
    return !folderName.empty() && folderName.front() == '.' ? folderName.substr(1) : folderName;
}
// Whether the album form refuses a shown name as it would be typed back: blank, "." or "..",
// once its blanks and one more leading "." (which the form takes as the album's own) are off.
bool formRefuses(const std::string& shown) {
    std::string typed = NSStringCategory::trimBlanks(shown);
    if (!typed.empty() && typed.front() == '.') typed.erase(0, 1);
    return NSStringCategory::trim(typed).empty() || typed == "." || typed == "..";
}
}  // namespace

std::string PhotoZeltoUtils::getDocumentAlbumName(const std::string& name, const std::string& folder) {
    // The name as the user gave it, the same wherever the album is made (the album form, the
    // page, an extraction): a backslash, a blank or any other character stays. Only what no name
    // can hold becomes "_", so that nothing in it reaches outside the folder; the callers refuse
    // such names, and names too long, before they get here.
    std::string safe;
    safe.reserve(name.size());
    for (char c : name) safe += c == '/' || c == '\0' ? '_' : c;
    if (safe.empty()) safe = "Untitled";
    if (safe == "." || safe == "..") safe = std::string(safe.size(), '_');
    if (!folder.empty() && !NSStringCategory::isSameDirectory(folder, FileUtil::documentDirectory())) return safe;
    std::string shown = shownAlbumName(safe);
    // The album is renamed through the album form, which takes what is shown: a shown name the
    // form would refuse has its dots and blanks written as "_", as "." and ".." have above.
    if (formRefuses(shown))
        for (char& c : shown)
            if (c == '.' || c == ' ' || c == '\t') c = '_';
    return "." + shown;
}

bool PhotoZeltoUtils::showsAsRefusedAlbumName(const std::string& name) {
    return !name.empty() && formRefuses(shownAlbumName(name));
}

bool PhotoZeltoUtils::deletePhotos(std::shared_ptr<IActionProgress> delegate, std::vector<LibraryItem> items) {
    return AlAssetMethod::instanseWithItems(std::move(items), std::move(delegate))->deleteItems();
}

uint64_t PhotoZeltoUtils::getFileNumber(const std::string& folder) {
    return FileUtil::getFilesNumberInFolder(folder, true, &UAudioCommonUtil::supportFileTypes());
}

uint64_t PhotoZeltoUtils::getPhotosNumberInGroup(const platform::photos::AssetCollection* album) {
    if (!album) return 0;
    auto lib = platform::photos::PhotoLibrary::shared();
    if (!lib) return 0;
    return lib->countOfAssets(album, {platform::photos::MediaType::Image, platform::photos::MediaType::Video});
}

std::vector<std::string> PhotoZeltoUtils::getLocalArchives() {
    const std::string documents = FileUtil::documentDirectory();
    if (documents.empty()) return {};
    std::vector<std::string> out;
    for (auto& path : FileUtil::getCurrentFilesFullPath(documents))
        if (ArchiveTypesOnOffer::isArchive(path) && platform::FileStatus::leadsToFile(path))
            out.push_back(std::move(path));
    return out;
}

uint64_t PhotoZeltoUtils::getLocalArchivesNumberFile() { return getLocalArchives().size(); }

std::string PhotoZeltoUtils::localDocumentFullPath() {
    const std::string documents = FileUtil::documentDirectory();
    return documents.empty() ? std::string() : documents + "/" + PasswordCipherUtil::kLocalDocumentItemName;
}
