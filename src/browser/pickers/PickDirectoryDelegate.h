// PickDirectoryDelegate.h — what a picker screen (PickFileBaseDirectory and its pickers) asks of
// the screen that opened it. Every operation is optional: the defaults answer nothing.
//
// Main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class PickDirectoryDelegate {
public:
    virtual ~PickDirectoryDelegate() = default;
    // A folder was chosen: its path relative to Documents ("" the root, "a/b" two levels down,
    // never with a leading "/"), and the opener's tag.
    virtual void selectDirectory(const std::string& relativePath, int64_t tag) { (void)relativePath, (void)tag; }
    // The opener's selection (full paths), shared by every level of the picker, which marks and
    // unmarks items in it directly; none when the opener keeps no selection.
    virtual std::vector<std::string>* selectedRows() { return nullptr; }
    // Files (and, from the file-and-folder picker, folders) were chosen: full paths and the tag.
    virtual void onPickerFiles(const std::vector<std::string>& paths, int64_t tag) { (void)paths, (void)tag; }
};
