// PhotoLibraryServiceGone.h — the program without the photo library's service for as long as the
// object lives (none installed: every screen's library work is "not available"); the service every
// program linking pz_test_app has is put back when it goes.
#pragma once
#include <memory>

#include "Common/Utils/photos/PhotoLibraryWork.h"

class PhotoLibraryServiceGone {
public:
    PhotoLibraryServiceGone() { platform::photos::PhotoLibraryService::install(nullptr); }
    ~PhotoLibraryServiceGone() { platform::photos::PhotoLibraryService::install(std::make_shared<PhotoLibraryWork>()); }
    PhotoLibraryServiceGone(const PhotoLibraryServiceGone&) = delete;
    PhotoLibraryServiceGone& operator=(const PhotoLibraryServiceGone&) = delete;
};
