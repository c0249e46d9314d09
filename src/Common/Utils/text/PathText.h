// PathText.h — the last component of a path and its extension, read from the text alone: nothing
// here touches the file system (FileUtil's names and extensions are these). Only "/" separates: a
// backslash is a character of a name wherever the name stands ("x\b.jpg", "/a/end\.jpg" and
// "end\.jpg" are pictures), so that a listing that reads an item by its bare name and a move that
// reads it by its path see one name. What comes from elsewhere with backslashes for slashes (an
// archive's entry, a Windows client's file name, the last part of a URL) is read as such where it
// arrives, before it names anything here. Thread-safe.
#pragma once
#include <cstdint>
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
    // The extension and the rest of one name, every character of it its own, a "/" too: what a
    // file is named by a client, before the name is checked.
    static std::string nameExtension(const std::string& name);
    static std::string nameNoExtension(const std::string& name);
    // The name of an item on disk, as it is stored: fileName, the last component after the last
    // "/", trailing slashes dropped ("" for "" and for "/"), a backslash a character of it.
    static std::string itemName(const std::string& path);
    // The same without its extension and dot.
    static std::string itemNameNoExtension(const std::string& path);
    // The same extension with its ASCII letters lower-cased, as extension tables hold them.
    static std::string lowerExtension(const std::string& path);
    // `text` without the slashes at its start and end ("/a/b/" -> "a/b", "///" -> "").
    static std::string trimmedSlashes(const std::string& text);
    // `stem` followed by `tail`, the stem shortened (never inside a character) where the whole
    // would pass the file system's 255 bytes of a name: a long name's zip is "long….zip".
    static std::string fittedName(const std::string& stem, const std::string& tail);
    // The numbered form of a name: `stem`, a blank, `n` and `tail` ("a 2.jpg"), fitted the same way.
    static std::string numberedName(const std::string& stem, uint64_t n, const std::string& tail);
    // The numbered form of a whole name, its extension kept after the number ("a.jpg" -> "a 2.jpg",
    // "Videos" -> "Videos 2", "photos.2020" -> "photos 2.2020"), fitted the same way.
    static std::string numberedItemName(const std::string& name, uint64_t n);
};
