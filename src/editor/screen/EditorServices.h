// EditorServices.h — what the editor asks of a library beside it: the help web screen that shows
// the preview of a page (the document viewers fill it at start-up; the editor cannot name their
// classes). An unfilled slot makes no screen, and the editor then tells the user the preview is
// not available yet.
//
// Thread-safe: the slot may be read from any thread; set it before the screens use it.
#pragma once
#include <memory>
#include <string>

namespace platform::ui {
class ViewController;
}

class IEditorPreviewService {
public:
    virtual ~IEditorPreviewService() = default;
    // The help web screen showing the file at `path` under `title`, with a Cancel item; none when
    // not available. The editor presents it. Main thread.
    virtual std::shared_ptr<platform::ui::ViewController> createPreview(const std::string& path,
                                                                        const std::string& title) {
        (void)path, (void)title;
        return nullptr;
    }
};

class EditorServices {
public:
    EditorServices() = delete;
    // Never null: an unfilled slot answers the default object.
    static std::shared_ptr<IEditorPreviewService> preview();
    // Null puts the default back.
    static void setPreview(std::shared_ptr<IEditorPreviewService> service);
};
