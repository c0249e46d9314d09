// PhotoLibraryServiceInstalled.cpp — the photo library's service, installed in every program that
// runs the application as a user does (pz_test_app), as the program installs it at launch. A test
// that wants the program without it installs null and puts it back when it ends.
#include <memory>

#include "Common/Utils/photos/PhotoLibraryWork.h"

namespace {
const bool photoLibraryServiceInstalled = [] {
    platform::photos::PhotoLibraryService::install(std::make_shared<PhotoLibraryWork>());
    return true;
}();
}  // namespace
