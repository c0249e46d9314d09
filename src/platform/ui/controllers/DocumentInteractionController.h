// DocumentInteractionController.h — handing one file to another application (Open-in) on this
// device stand-in: the Open-in menu lists the applications of the device; choosing one copies the
// file into device/Shared (under a free name, never replacing) and records the hand-over, as the
// other application would receive it. The options menu offers the same.
//
// Main thread only.
#pragma once
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Error.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/controllers/AlertController.h"

namespace platform::ui {

class View;
class BarButtonItem;

class DocumentInteractionController : public std::enable_shared_from_this<DocumentInteractionController>,
                                      public AlertViewDelegate {
public:
    struct HandOver {
        std::string application;
        std::string source;          // the file handed over
        std::filesystem::path copy;  // what the application received
    };

    static std::shared_ptr<DocumentInteractionController> interactionControllerWithURL(const std::string& path);
    // The applications of the device that take files (a setting of this stand-in).
    static std::vector<std::string> applications();
    static void setApplications(std::vector<std::string> apps);
    static std::filesystem::path sharedFolder();
    // Every hand-over of this process, in order.
    static std::vector<HandOver> handOvers();
    static void reset();

    const std::string& URL() const { return path_; }
    void setURL(std::string path) { path_ = std::move(path); }
    // Shows the menu; false (nothing shown) when no application takes the file.
    bool presentOpenInMenuFromRect(Rect rect, const std::shared_ptr<View>& inView, bool animated);
    bool presentOpenInMenuFromBarButtonItem(const std::shared_ptr<BarButtonItem>& item, bool animated);
    bool presentOptionsMenuFromRect(Rect rect, const std::shared_ptr<View>& inView, bool animated);
    bool isMenuVisible() const;
    // The user chose `application`: the copy is made; false with the reason when it cannot be.
    bool openIn(const std::string& application, Error* error = nullptr);

    void alertViewDidDismissWithButtonIndex(AlertController& alert, int64_t index) override;

private:
    bool present(const std::shared_ptr<View>& from);
    std::string path_;
    std::shared_ptr<AlertController> menu_;
};

}  // namespace platform::ui
