// EntrySelection.h — what a partial extraction takes from an archive and under which names: a
// chosen folder entry takes everything below it, a chosen leaf takes itself, and both are named
// relative to the chosen entry's own folder ("a/b/" extracts as "b/...", "a/b/c.txt" as "c.txt").
// Works on cleaned names (ArchiveEntryWriter::cleanName). Thread-safe (a value).
#pragma once
#include <optional>
#include <string>

#include "archive/core/ArchiveEntryWriter.h"
#include "archive/core/ZipEntry.h"

struct EntrySelection {
    std::string path;  // the chosen entry, cleaned: "a/b/" or "a/b/c.txt"
    bool folder = false;
    std::string base;  // its folder: "a/", or ""

    // None when the entry's path is refused by the name rule.
    static std::optional<EntrySelection> forEntry(const ZipEntry& entry) {
        std::string p = entry.path();
        size_t i = 0;
        while (i < p.size() && p[i] == '/') ++i;
        p.erase(0, i);
        bool folder = !entry.isLeaf();
        auto clean = ArchiveEntryWriter::cleanName(p, folder);
        if (!clean) return std::nullopt;
        EntrySelection s;
        s.path = *clean;
        s.folder = folder;
        std::string trimmed = folder ? s.path.substr(0, s.path.size() - 1) : s.path;
        size_t slash = trimmed.rfind('/');
        s.base = slash == std::string::npos ? std::string() : trimmed.substr(0, slash + 1);
        return s;
    }
    // Whether the cleaned archive name is taken.
    bool contains(const std::string& name) const {
        return folder ? name.compare(0, path.size(), path) == 0 : name == path;
    }
    // The name it gets below the destination.
    std::string target(const std::string& name) const { return name.substr(base.size()); }
    // The chosen folder's own name below the destination ("b/"), "" for a leaf.
    std::string topFolder() const { return folder ? path.substr(base.size()) : std::string(); }
};
