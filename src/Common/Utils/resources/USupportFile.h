// USupportFile.h — the file-type tables: which extensions count as pictures, media, documents and
// archives, and the predicates that test a path or an extension against them. Thread-safe (fixed tables).
//
// Every table is a set of lower-case extensions without the dot, so a table doubles as the filter
// of the folder listings. The path forms take the path's extension and lower-case it; the
// extension forms look the argument up as given, so callers pass a lower-cased extension.
#pragma once
#include <map>
#include <set>
#include <string>

class USupportFile {
public:
    USupportFile() = delete;
    using Table = std::set<std::string>;

    // ---- Tables ----
    static const Table& imageExtension();
    // The album media: the pictures of imageExtension and the videos mp4, mov, m4v and 3gp (the
    // files the device's player reads). They are what an album takes, shows and serves, what a
    // save into the photo library exports, and the files that get thumbnails.
    static const Table& albumMediaExtension();
    static const Table& docTypesExtension();
    static const Table& mediaTypesExtension();
    static const Table& documentExtension();
    static const Table& movieExtension();
    static const Table& sysMusicExtension();
    // movieExtension and sysMusicExtension together.
    static const Table& mediasExtension();
    static const Table& musicTypesExtension();
    static const Table& ffmpegExtension();
    // The flag changes nothing; kept for callers that pass one.
    static const Table& ffmpegExtension(bool flag);
    static const Table& webExtension();
    static const Table& zipExtensions();
    static const Table& rarExtensions();
    static const Table& gzipExtensions();
    static const Table& tarExtensions();
    static const Table& bz2Extensions();
    static const Table& archive7ZExtensions();
    // zip and rar together.
    static const Table& defaultSupportArchives();
    // gzip, tar, bz2 and 7z together.
    static const Table& otherSupportArchives();
    // defaultSupportArchives, plus otherSupportArchives when `all` (the product's switch, and the
    // predicates that follow it: ArchiveTypesOnOffer).
    static const Table& archiveExtension(bool all);
    static const Table& execType();
    // MIME types of pictures (keys are MIME types, not extensions).
    static const Table& imageMimeType();
    // Extension -> icon picture name, used when no picture is named after the extension.
    static const std::map<std::string, std::string>& directlyDisplayType();

    // ---- Predicates on a path (its extension lower-cased) ----
    static bool isZip(const std::string& path);
    static bool isRar(const std::string& path);
    static bool isGZ(const std::string& path);
    static bool isTar(const std::string& path);
    static bool isBZ2(const std::string& path);
    static bool is7Z(const std::string& path);
    static bool isDefauttArchives(const std::string& path);
    static bool isOtherSupportArchives(const std::string& path);
    static bool isSystemPreview(const std::string& path);
    static bool isMoveMedia(const std::string& path);
    static bool isMusicMedia(const std::string& path);
    static bool isSysMusicMedia(const std::string& path);
    // Takes a path, despite its name.
    static bool isMediasExtension(const std::string& path);
    static bool isFFMPEGMedia(const std::string& path);
    static bool isDocumentView(const std::string& path);
    // Whether the editor opens the file as text; a name without extension does.
    static bool isSystemEdit(const std::string& path);
    static bool isPhp(const std::string& path);
    static bool isJs(const std::string& path);

    // ---- Predicates on an extension, looked up exactly ----
    static bool isSystemPreviewExtension(const std::string& extension);
    static bool isSystemPreviewByExtension(const std::string& extension);
    static bool isSystemPreviewWithExtension(const std::string& extension);
    static bool isMoveMediaWithExtension(const std::string& extension);
    static bool isMusicMediaExtension(const std::string& extension);
    static bool isSysMusicMediaExtension(const std::string& extension);
};
