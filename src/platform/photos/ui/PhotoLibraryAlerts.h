// PhotoLibraryAlerts.h — the photo library's questions as the device puts them: an alert with the
// question for its title and its two buttons, refusing first. The program gives it to the library
// when a person is there to answer (a console). Thread-safe.
#pragma once
#include <functional>
#include <memory>

#include "platform/photos/values/PhotoLibraryQuestions.h"

namespace platform::photos {

class PhotoLibraryAlerts : public PhotoLibraryQuestions {
public:
    std::function<void()> ask(const PhotoLibraryQuestion& question, std::function<void(bool allowed)> answer) override;
};

}  // namespace platform::photos
