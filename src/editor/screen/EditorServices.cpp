#include "editor/screen/EditorServices.h"

#include "platform/foundation/Mutex.h"

namespace {
platform::Mutex gSlotMutex;
std::shared_ptr<IEditorPreviewService>& slot() PZ_REQUIRES(gSlotMutex) {
    static std::shared_ptr<IEditorPreviewService> s;
    return s;
}
}  // namespace

std::shared_ptr<IEditorPreviewService> EditorServices::preview() {
    static const auto fallback = std::make_shared<IEditorPreviewService>();
    platform::MutexLock lock(gSlotMutex);
    return slot() ? slot() : fallback;
}

void EditorServices::setPreview(std::shared_ptr<IEditorPreviewService> service) {
    platform::MutexLock lock(gSlotMutex);
    slot() = std::move(service);
}
