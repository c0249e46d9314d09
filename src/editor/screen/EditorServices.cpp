#include "editor/screen/EditorServices.h"

#include <mutex>

namespace {
std::mutex& slotMutex() {
    static std::mutex m;
    return m;
}
std::shared_ptr<IEditorPreviewService>& slot() {
    static std::shared_ptr<IEditorPreviewService> s;
    return s;
}
}  // namespace

std::shared_ptr<IEditorPreviewService> EditorServices::preview() {
    static const auto fallback = std::make_shared<IEditorPreviewService>();
    std::lock_guard lock(slotMutex());
    return slot() ? slot() : fallback;
}

void EditorServices::setPreview(std::shared_ptr<IEditorPreviewService> service) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(service);
}
