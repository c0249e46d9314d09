// EditorBrowserService.h — the editor as the document browser asks for it: the browser opens every
// text type (and each new file) through this service, which the program registers at start-up
// (BrowserServices::setEditor). Main thread only.
#pragma once
#include <memory>

#include "browser/BrowserServices.h"

class EditorBrowserService : public IBrowserEditorService {
public:
    // The editor screen on the request's file, configured as the request says; the browser sets
    // its Cancel item and presents it in a navigation stack of its own.
    std::shared_ptr<platform::ui::ViewController> createEditor(const EditorRequest& request) override;
};
