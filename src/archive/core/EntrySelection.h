// EntrySelection.h — what a partial extraction takes from an archive and under which names: a
// chosen folder entry takes everything below it, a chosen leaf takes itself, and both are named
// relative to the chosen entry's own folder ("a/b/" extracts as "b/...", "a/b/c.txt" as "c.txt").
// Works on listed names (ArchiveEntryWriter::listedName), which may hold ".." parts: only an entry
// whose whole listed name is clean (ArchiveEntryWriter::cleanName) is ever written, and a chosen
// folder that is not clean holds nothing that is. Thread-safe (a value).
#pragma once
#include <optional>
#include <string>

#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/ZipEntry.h"

struct EntrySelection {
    std::string path;  // the chosen entry as listed: "a/b/" or "a/b/c.txt"
    bool folder = false;
    std::string base;  // its folder: "a/", or ""

    // None when the entry's path cannot be listed.
    static std::optional<EntrySelection> forEntry(const ZipEntry& entry) {
        std::string p = entry.path();
        size_t i = 0;
        while (i < p.size() && p[i] == '/') ++i;
        p.erase(0, i);
        bool folder = !entry.isLeaf();
        auto listed = ArchiveEntryWriter::listedName(p, folder);
        if (!listed) return std::nullopt;
        EntrySelection s;
        s.path = *listed;
        s.folder = folder;
        std::string trimmed = folder ? s.path.substr(0, s.path.size() - 1) : s.path;
        size_t slash = trimmed.rfind('/');
        s.base = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
        return s;
    }
    // Whether the listed archive name is taken.
    bool contains(const std::string& name) const {
        return folder ? name.compare(0, path.size(), path) == 0 : name == path;
    }
    // The name it gets below the destination, for a clean name it contains.
    std::string target(const std::string& name) const { return name.substr(base.size()); }
    // The chosen folder's own name below the destination ("b/"); "" for a leaf, and for a folder
    // whose listed name is not clean (nothing of it is written).
    std::string topFolder() const {
        return folder && ArchiveEntryWriter::isCleanName(path) ? path.substr(base.size()) : std::string();
    }
};
