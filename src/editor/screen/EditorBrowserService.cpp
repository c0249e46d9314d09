/*
 * Builds the editor controller for a path and sets its flags before handing it back; an added file
 * never receives the request's online or bookmark flags.
 */
#include "editor/screen/EditorBrowserService.h"

#include "editor/screen/EditorBaseController.h"

std::shared_ptr<platform::ui::ViewController> EditorBrowserService::createEditor(const EditorRequest& request) {
    auto editor = EditorBaseController::instanceWithPath(request.path);
    editor->setIsCanCanceled(true);
    if (request.isAddFile) {
        editor->setIsAddFile(true);
    } else {
        editor->setIsOnline(request.isOnline);
        editor->setIsLoadFromBookMark(request.isLoadFromBookMark);
    }
    return editor;
}
