/*
 * Classifies files by extension against fixed sets, and maps some extensions to icon pictures. The
 * tables are function-local statics built on first use; combined tables are made from the smaller
 * ones, whose accessors run first, so initialization order takes care of itself. Path predicates
 * extract and lower-case the extension before the lookup, while extension predicates search for
 * the argument as it is. The categories overlap on purpose of lookup, not as a partition: one path
 * can satisfy several predicates, so the order in which a caller asks them matters.
 */
#include "Common/Utils/resources/USupportFile.h"
#include "Common/Utils/text/PathText.h"
#include "platform/foundation/Ascii.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

#include "Common/Utils/files/FileUtil.h"
#include "Common/Utils/resources/CodeFactory.h"
#include "platform/graphics/Image.h"

namespace {

using Table = USupportFile::Table;

// Copies the entries, so the result does not depend on its sources afterwards, and an extension
// found in several tables appears once. Pointers are passed because an initializer list cannot
// hold references.
Table unionOf(std::initializer_list<const Table*> tables) {
    Table out;
    for (const Table* t : tables) out.insert(t->begin(), t->end());
    return out;
}

// A path without extension matches no table of this class (the editor's is the exception and
// is asked directly).
bool pathIn(const Table& table, const std::string& path) {
    // The extension is lowered here because the tables hold lower-case entries: "CLIP.MP4" is
    // looked up as "mp4".
    std::string ext = PathText::lowerExtension(path);
    return !ext.empty() && table.count(ext) != 0;
}

}  // namespace

const Table& USupportFile::imageExtension() { return platform::Image::pictureExtensions(); }

const Table& USupportFile::albumMediaExtension() {
    // The videos are platform::VideoAsset's table, which this tier cannot include (it is FFmpeg's):
    // the tests of the media helpers hold the two equal.
    static const Table t = [] {
        // Starts from a copy, so the shared picture table stays unchanged. The videos are fewer
        // than in movieExtension: a "3g2" file is a movie but not album media.
        Table all = imageExtension();
        all.insert({"mp4", "mov", "m4v", "3gp"});
        return all;
    }();
    return t;
}

const Table& USupportFile::docTypesExtension() {
    static const Table t = {"pdf", "txt", "doc", "ppt", "xls", "docx", "xlsx", "pptx", "rtf", "pub", "csv"};
    return t;
}

const Table& USupportFile::mediaTypesExtension() {
    static const Table t = {"aa",   "aac",    "a52", "ac3",  "aif", "aifc", "aiff", "au",  "snd",  "cda", "cue",
                            "dis",  "diswav", "fla", "flac", "mid", "midi", "rmi",  "ape", "mac",  "mp1", "mp2",
                            "mp3",  "mpa",    "m4a", "mpc",  "ra",  "tak",  "tta",  "ogg", "wav",  "wma", "m3u",
                            "ttbl", "ttpl",   "wmv", "asf",  "asx", "rm",   "rmvb", "mpg", "mpeg", "mpe", "3gp",
                            "mov",  "mp4",    "m4v", "avi",  "dat", "mkv",  "flv",  "vob"};
    return t;
}

// Not a subset of docTypesExtension: "dot" is only here, while "pdf", "txt" and "pub" are only
// there. Adding a document type may therefore mean changing both.
const Table& USupportFile::documentExtension() {
    static const Table t = {"docx", "xlsx", "pptx", "ppt", "xls", "doc", "dot", "csv", "rtf"};
    return t;
}

const Table& USupportFile::movieExtension() {
    static const Table t = {"mp4", "m4v", "mov", "3gp", "3g2"};
    return t;
}

const Table& USupportFile::sysMusicExtension() {
    static const Table t = {"mp3", "m4a", "aac", "wav", "m4r", "caf", "aif"};
    return t;
}

// The accessor calls inside the initializer build both source tables before they are merged. The
// two share no entry, so 5 movie and 7 music extensions give 12.
const Table& USupportFile::mediasExtension() {
    static const Table t = unionOf({&movieExtension(), &sysMusicExtension()});
    return t;
}

// A subset of sysMusicExtension: "m4r", "caf" and "aif" pass isSysMusicMedia but not isMusicMedia.
const Table& USupportFile::musicTypesExtension() {
    static const Table t = {"wav", "mp3", "aac", "m4a"};
    return t;
}

// Overlaps movieExtension in "mp4" and "3gp", so such a file passes both isFFMPEGMedia and
// isMoveMedia; "mov", "m4v" and "3g2" pass only the latter.
const Table& USupportFile::ffmpegExtension() {
    static const Table t = {"mp4", "flv", "avi", "mpg", "rmvb", "asf", "wmv", "3gp", "mkv", "wma", "hlv", "rm"};
    return t;
}

const Table& USupportFile::ffmpegExtension(bool /*flag*/) { return ffmpegExtension(); }

const Table& USupportFile::webExtension() {
    static const Table t = {"html", "htm", "xhtml"};
    return t;
}

// Holds containers that use the zip format under other names, such as "jar" and "cbz", so isZip
// answers true for them as well.
const Table& USupportFile::zipExtensions() {
    static const Table t = {"zip", "cbz", "jar", "ear", "war"};
    return t;
}

const Table& USupportFile::rarExtensions() {
    static const Table t = {"rar", "cbr"};
    return t;
}

// "tgz" is listed by its outer compression only: isGZ accepts it and isTar does not, although a
// tar lies inside.
const Table& USupportFile::gzipExtensions() {
    static const Table t = {"gz", "tgz", "gzip"};
    return t;
}

const Table& USupportFile::tarExtensions() {
    static const Table t = {"tar"};
    return t;
}

const Table& USupportFile::bz2Extensions() {
    static const Table t = {"bz", "bz2", "tbz", "tbz2"};
    return t;
}

const Table& USupportFile::archive7ZExtensions() {
    static const Table t = {"7z"};
    return t;
}

const Table& USupportFile::defaultSupportArchives() {
    static const Table t = unionOf({&zipExtensions(), &rarExtensions()});
    return t;
}

const Table& USupportFile::otherSupportArchives() {
    static const Table t = unionOf({&gzipExtensions(), &tarExtensions(), &bz2Extensions(), &archive7ZExtensions()});
    return t;
}

// The full set is built on the first call whatever the flag says. It has 16 entries, 7 from the
// default table and 9 from the other one. Both results are references to statics, so a caller may
// hold one, but it will not follow a later change of the flag.
const Table& USupportFile::archiveExtension(bool all) {
    static const Table everything = unionOf({&defaultSupportArchives(), &otherSupportArchives()});
    return all ? everything : defaultSupportArchives();
}

const Table& USupportFile::execType() {
    static const Table t = {"exe", "dmg", "pkg", "app"};
    return t;
}

// Compared as whole strings: a type with parameters, such as "image/png; q=1", matches nothing
// until the caller strips them.
const Table& USupportFile::imageMimeType() {
    static const Table t = {"image/bmp",  "image/png",  "image/gif",
                            "image/jpeg", "image/tiff", "image/vnd.microsoft.icon"};
    return t;
}

// Groups related extensions under one picture, for instance "ear" and "war" under "zip.png". An
// extension missing here has no entry at all, so callers need a fallback of their own.
const std::map<std::string, std::string>& USupportFile::directlyDisplayType() {
    static const std::map<std::string, std::string> t = {
        {"3gp", "video.png"}, {"3g2", "video.png"},  {"dat", "video.png"}, {"rm", "video.png"},  {"hlv", "video.png"},
        {"wav", "audio.png"}, {"caf", "audio.png"},  {"wma", "audio.png"}, {"aif", "audio.png"}, {"dot", "doc.png"},
        {"svg", "image.png"}, {"heic", "image.png"}, {"ear", "zip.png"},   {"war", "zip.png"},   {"shtml", "html.png"},
        {"shtm", "html.png"}, {"stm", "html.png"},
    };
    return t;
}

bool USupportFile::isZip(const std::string& path) { return pathIn(zipExtensions(), path); }
bool USupportFile::isRar(const std::string& path) { return pathIn(rarExtensions(), path); }
bool USupportFile::isGZ(const std::string& path) { return pathIn(gzipExtensions(), path); }
bool USupportFile::isTar(const std::string& path) { return pathIn(tarExtensions(), path); }
bool USupportFile::isBZ2(const std::string& path) { return pathIn(bz2Extensions(), path); }
bool USupportFile::is7Z(const std::string& path) { return pathIn(archive7ZExtensions(), path); }
bool USupportFile::isDefauttArchives(const std::string& path) { return pathIn(defaultSupportArchives(), path); }
bool USupportFile::isOtherSupportArchives(const std::string& path) { return pathIn(otherSupportArchives(), path); }
bool USupportFile::isSystemPreview(const std::string& path) { return pathIn(imageExtension(), path); }
bool USupportFile::isMoveMedia(const std::string& path) { return pathIn(movieExtension(), path); }
bool USupportFile::isMusicMedia(const std::string& path) { return pathIn(musicTypesExtension(), path); }
bool USupportFile::isSysMusicMedia(const std::string& path) { return pathIn(sysMusicExtension(), path); }
bool USupportFile::isMediasExtension(const std::string& path) { return pathIn(mediasExtension(), path); }
bool USupportFile::isFFMPEGMedia(const std::string& path) { return pathIn(ffmpegExtension(), path); }
bool USupportFile::isDocumentView(const std::string& path) { return pathIn(documentExtension(), path); }

// Does not go through pathIn, which would reject an empty extension; "README" has to count as
// text. Only the plain-text set is asked, so "a.vbs" answers false here although
// CodeFactory::isSupportTextFormat accepts "vbs".
bool USupportFile::isSystemEdit(const std::string& path) {
    return CodeFactory::allSupportTextExtensions().count(PathText::lowerExtension(path)) != 0;
}

bool USupportFile::isPhp(const std::string& path) { return PathText::lowerExtension(path) == "php"; }
bool USupportFile::isJs(const std::string& path) { return PathText::lowerExtension(path) == "js"; }

// The argument is neither lowered nor stripped of a dot, so ".png" is not found. The two similarly
// named forms below forward here and always agree with it.
bool USupportFile::isSystemPreviewExtension(const std::string& extension) {
    return imageExtension().count(extension) != 0;
}
bool USupportFile::isSystemPreviewByExtension(const std::string& extension) {
    return isSystemPreviewExtension(extension);
}
bool USupportFile::isSystemPreviewWithExtension(const std::string& extension) {
    return isSystemPreviewExtension(extension);
}
// Unlike isMoveMedia, this misses "MP4"; the caller must lower the extension first.
bool USupportFile::isMoveMediaWithExtension(const std::string& extension) {
    return movieExtension().count(extension) != 0;
}
bool USupportFile::isMusicMediaExtension(const std::string& extension) {
    return musicTypesExtension().count(extension) != 0;
}
bool USupportFile::isSysMusicMediaExtension(const std::string& extension) {
    return sysMusicExtension().count(extension) != 0;
}
