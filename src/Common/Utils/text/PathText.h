// PathText.h — the last component of a path and its extension, read from the text alone: nothing
// here touches the file system (FileUtil's names and extensions are these). In a name from
// elsewhere (an archive's entry, a Windows client's file name, the last part of a URL) a backslash
// counts as "/"; a path of this device, which begins with "/", names items as they are stored, and
// a backslash there is a character of a name ("/a/x\b.jpg" names "x\b.jpg"). Thread-safe.
#pragma once
#include <string>

class PathText {
public:
    PathText() = delete;

    // The last path component, trailing slashes dropped; "" for "" and for "/".
    static std::string fileName(const std::string& path);
    // The last component without its extension and dot ("b.c" of "/a/b.c.txt").
    static std::string fileNameNoExtension(const std::string& path);
    // The extension of the last component, case kept; "" when it has none (a leading dot starts no
    // extension: ".profile" has none).
    static std::string fileExtension(const std::string& path);
    // The extension and the rest of one name, every character of it its own, a backslash too (the
    // helpers above read a backslash as "/"): what a file is named by a client that may hold one.
    static std::string nameExtension(const std::string& name);
    static std::string nameNoExtension(const std::string& name);
    // The name of an item on disk, as it is stored: the last component after the last "/" only,
    // trailing slashes dropped ("" for "" and for "/"). A backslash is a character of such a name
    // (a peer may store "x\b.jpg"), so what shows or sends the item's name reads it with this.
    static std::string itemName(const std::string& path);
    // The same without its extension and dot.
    static std::string itemNameNoExtension(const std::string& path);
    // The same extension with its ASCII letters lower-cased, as extension tables hold them.
    static std::string lowerExtension(const std::string& path);
    // `text` without the slashes at its start and end ("/a/b/" -> "a/b", "///" -> "").
    static std::string trimmedSlashes(const std::string& text);
};
