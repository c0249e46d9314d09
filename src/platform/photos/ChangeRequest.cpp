/*
 * Records the steps of one library change in four lists and carries out none of them. Each
 * creation makes a fresh identifier, stores it with its entry and returns a copy, so a later
 * insertion in the same change can name an asset or album that has no index entry yet. Identifiers
 * passed in are kept as they come, without a check that they exist.
 */
#include "platform/photos/ChangeRequest.h"

#include <random>

namespace platform::photos {

namespace {
// A local identifier: an upper-case version-4 UUID, as the device makes them.
std::string newIdentifier() {
    // One generator per thread, seeded at that thread's first call, so drawing from it needs no
    // lock.
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    uint64_t hi = rng(), lo = rng();
    // Bits 12 to 15 of hi, the 13th hex digit, become 4 for the version. The top two bits of lo
    // become binary 10, so the 17th digit is 8, 9, A or B.
    hi = (hi & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull;
    lo = (lo & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;
    static const char* hex = "0123456789ABCDEF";
    std::string s;
    for (int i = 0; i < 32; ++i) {
        uint64_t word = i < 16 ? hi : lo;
        // Digits come from the highest bits down: i = 0 shifts by 60, i = 15 by 0, and i = 16
        // starts again at 60 in lo. The dashes make groups of 8, 4, 4, 4 and 12.
        int shift = 60 - 4 * (i % 16);
        s += hex[(word >> shift) & 0xF];
        if (i == 7 || i == 11 || i == 15 || i == 19) s += '-';
    }
    return s;
}
}  // namespace

std::string ChangeRequest::creationRequestForAssetFromImageAtFileURL(const std::string& path) {
    newAssets_.push_back({newIdentifier(), MediaType::Image, path, {}});
    return newAssets_.back().identifier;
}

std::string ChangeRequest::creationRequestForAssetFromVideoAtFileURL(const std::string& path) {
    newAssets_.push_back({newIdentifier(), MediaType::Video, path, {}});
    return newAssets_.back().identifier;
}

std::string ChangeRequest::creationRequestForAssetFromImage(const Image& image) {
    newAssets_.push_back({newIdentifier(), MediaType::Image, {}, image});
    return newAssets_.back().identifier;
}

std::string ChangeRequest::creationRequestForAssetCollectionWithTitle(const std::string& title,
                                                                      const std::string& folderIdentifier) {
    newCollections_.push_back({newIdentifier(), title, CollectionType::Album, folderIdentifier});
    return newCollections_.back().identifier;
}

std::string ChangeRequest::creationRequestForCollectionListWithTitle(const std::string& title) {
    newCollections_.push_back({newIdentifier(), title, CollectionType::Folder, {}});
    return newCollections_.back().identifier;
}

void ChangeRequest::insertAssets(const std::string& albumIdentifier, const std::vector<std::string>& assetIdentifiers) {
    insertions_.push_back({albumIdentifier, assetIdentifiers});
}

void ChangeRequest::deleteAssets(const std::vector<std::string>& assetIdentifiers) {
    // Repeated calls add up in one flat list; an identifier given twice stays in it twice.
    deletions_.insert(deletions_.end(), assetIdentifiers.begin(), assetIdentifiers.end());
}

bool ChangeRequest::isEmpty() const {
    return newAssets_.empty() && newCollections_.empty() && insertions_.empty() && deletions_.empty();
}

}  // namespace platform::photos
