// ResolvedPath.h — a path from outside (a URL path, a name in a form) resolved under a root folder:
// the one way the HTTP layer and the share server turn a request into a file-system item.
//
// resolveUnder is SafePath's walk: "..", NUL, an absolute name and an overlong name are refused,
// and no link is ever followed — not on the way, and not at the end unless the caller asks for the
// link itself (to delete it). So the place it answers is the real place of the item, and every
// check made on it (passwords, the folder of a deletion) is made on what will really be read or
// changed. A missing item answers the place it would have, below the nearest folder of its way
// that exists, so that the caller decides what a missing item means. Thread-safe.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform::http {

struct ResolvedPath {
    // The root joined with `relative`.
    std::string path;
    // The place below the root as "/a/b"; "" for the root itself.
    std::string relative;
    // Whether an item is there; a missing item has the place it would have.
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymbolicLink = false;  // only with LastComponent::Link
    // The item's identity (st_dev, st_ino) as it was looked at; 0 for the root itself (not looked
    // at) and for a missing item.
    uint64_t device = 0;
    uint64_t inode = 0;
};

// Follow: the item must not be a link (a link answers none). Link: a link at the end is answered
// as the link itself (what a deletion removes).
enum class LastComponent { Follow, Link };

// The place below a root that `relative` names, by its text alone, as resolveUnder reads it and
// answers it in `relative`: "/a/b" for "a/b", "/a//./b/" and "./a/b"; "" for the root however it
// is spelled ("/", "/.", "/./", "/.//"); none when the text is refused ("..", NUL, a name longer than
// a file system takes, a second leading "/"). Every decision that depends on which place a request
// names takes it from here, so that no spelling of a place is taken for another place.
std::optional<std::string> placeUnderRoot(std::string_view relative);

// `relative` is "a/b" or "/a/b" (one leading "/" is the URL's and is skipped; a second one makes
// it absolute and refused). Empty and "." components are skipped. None when the text is refused,
// when a part on the way is a link or not a folder, or when it cannot be looked at. Time and memory
// in step with the length of `relative`, however many of its parts are missing.
std::optional<ResolvedPath> resolveUnder(const std::string& root, const std::string& relative,
                                         LastComponent last = LastComponent::Follow);

// Opens the resolved regular file for reading by the same walk (no link followed); -1 when it is
// not a regular file (any more). The caller owns the descriptor.
int openResolvedFile(const std::string& root, const ResolvedPath& resolved);

}  // namespace platform::http
