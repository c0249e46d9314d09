// ResolvedPath.h — a path from outside (a URL path, a name in a form) resolved under a root folder:
// the one way the HTTP layer and the share server turn a request into a file-system item.
//
// resolveUnder walks the components with openat2(RESOLVE_BENEATH): "..", NUL, an absolute name, an
// overlong component and any link whose target leaves the root are refused; links that stay
// inside are followed, and the answer names where the item really is, so that every check made on
// it (passwords, the folder of a deletion) is made on the real place, never on the spelling of the
// request. A missing item answers the place it would have (below the nearest folder on its way
// that exists), so that the caller can decide what a missing item means. Thread-safe.
#pragma once
#include <optional>
#include <string>

namespace platform::http {

struct ResolvedPath {
    // The root joined with `relative` (the root as given, not its real path).
    std::string path;
    // The real place below the root as "/a/b"; "" for the root itself.
    std::string relative;
    // Whether an item is there; a missing item has its lexical place (nothing to follow).
    bool exists = false;
    bool isDirectory = false;
    bool isRegularFile = false;
    bool isSymbolicLink = false;  // only when the last component is not followed
};

enum class LastComponent { Follow, NoFollow };

// `relative` is "a/b" or "/a/b" (one leading "/" is the URL's and is skipped; a second one makes
// it absolute and refused). Empty and "." components are skipped. None when the text is refused,
// when a component on the way is not a folder, or when the walk would leave the root; a missing
// item answers exists = false.
std::optional<ResolvedPath> resolveUnder(const std::string& root, const std::string& relative,
                                         LastComponent last = LastComponent::Follow);

// Opens the resolved regular file for reading without following a link again (the descriptor of
// the same walk); -1 when it is not a regular file any more. The caller owns the descriptor.
int openResolvedFile(const std::string& root, const ResolvedPath& resolved);

// Whether `name` can stand as one component inside a folder: not empty, not "." or "..", no "/"
// and no NUL, at most 255 bytes.
bool isSafeComponent(const std::string& name);

}  // namespace platform::http
