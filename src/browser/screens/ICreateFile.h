// ICreateFile.h — what writes the file of the new-text-file form (AddFile): the browser screen the
// form was opened from. Called on the form's worker thread.
#pragma once
#include <string>

#include "platform/foundation/Error.h"

class ICreateFile {
public:
    virtual ~ICreateFile() = default;
    // Writes `content` as `name` (addType 0 a new file; else a save of `oldName`); false with the
    // reason when nothing was written.
    virtual bool CreateFile(const std::string& name, const std::string& content, int addType,
                            const std::string& oldName, platform::Error* error) = 0;
    // The save was cancelled.
    virtual void cancel() {}
};
