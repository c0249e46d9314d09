// IEditorSaveReceiver.h — the receiver of the editor's saves of an online document (a temporary copy such
// as an extracted archive entry): it puts the text back where the document came from. No screen of
// this system sets one. Called on the editor's background thread.
#pragma once
#include <any>
#include <string>

class IEditorSaveReceiver {
public:
    virtual ~IEditorSaveReceiver() = default;
    // The text of the document named `fileName` (`addType`: an existing document; else a new one,
    // formerly `oldName`) in the folder `dir`; `obj` is the editor's currentObject. Answers whether
    // it was taken.
    virtual bool CreateFile(const std::string& fileName, const std::u16string& content, bool addType,
                            const std::string& oldName, const std::string& dir, const std::any& obj) = 0;
};
