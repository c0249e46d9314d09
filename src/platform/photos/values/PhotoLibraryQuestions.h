// PhotoLibraryQuestions.h — what the photo library asks the person at the device: whether the
// application may reach the photos, and whether it may delete what a change is about to. The
// library shows nothing itself: the screens give it the one who puts the questions
// (PhotoLibrary::setQuestions; the program's alerts are PhotoLibraryAlerts), so that the library
// and everything over it link nothing of the UI layer. Thread-safe.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

namespace platform::photos {

struct PhotoLibraryQuestion {
    enum class Kind { Access, Deletion };
    Kind kind = Kind::Access;
    std::string title;   // the question as the person reads it
    std::string refuse;  // the button that refuses it: "Don't Allow"
    std::string allow;   // the button that allows it: "OK", "Delete"
    int64_t tag = 0;     // how the console and tests know the question; 0 for none
};

class PhotoLibraryQuestions {
public:
    virtual ~PhotoLibraryQuestions() = default;
    // Puts the question, from any thread. `answer` hears on the main thread, once, whether the
    // person allowed it, when they press one of its two buttons. The function answered takes the
    // question back unanswered (its asker has stopped waiting): `answer` then hears nothing.
    virtual std::function<void()> ask(const PhotoLibraryQuestion& question,
                                      std::function<void(bool allowed)> answer) = 0;
};

}  // namespace platform::photos
