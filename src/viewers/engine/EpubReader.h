// EpubReader.h — the package of an unpacked EPUB book: META-INF/container.xml names the package
// file, whose metadata (the nine "dc:" names), manifest (id -> href and media type), spine (the
// idrefs in reading order) and guide are read. Element names are matched literally, prefix
// included. Whatever is missing, unreadable or not well-formed leaves the parts empty; the package
// path from the container is only followed when it stays inside the book's folder.
//
// What a book may make of it is bounded: a container or package file past kMaxPackageBytes, or a
// package listing more than kMaxItems manifest items, spine entries or guide references, is refused
// whole (refused(): its parts stay empty, as an unreadable one's), so that a package of a few
// hundred kilobytes zipped cannot fill the memory with millions of entries.
//
// One reader per screen: it is made and reads its files on the screen's job, then handed to the
// screen on the main thread and only read there; nothing is kept open.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class EpubReader;

class EpubReaderDelegate {
public:
    virtual ~EpubReaderDelegate() = default;
    virtual void parseCompleted(EpubReader& reader) { (void)reader; }
};

struct EpubManifestItem {
    std::string href;  // as written, relative to the package file
    std::string id;
    std::string mediaType;  // "media-type"
};

struct EpubGuideReference {
    std::string href;
    std::string type;
    std::string title;
};

class EpubReader {
public:
    // The most bytes of the container or package file read; a real package takes well under one
    // megabyte.
    static constexpr size_t kMaxPackageBytes = size_t(8) << 20;
    // The most manifest items, spine entries or guide references (each) a package may list.
    static constexpr size_t kMaxItems = 65536;

    // The metadata names read, in this order.
    static const std::vector<std::string>& metadataNames();

    // Sets the folder and reads the container at once.
    explicit EpubReader(std::string folder);

    // folder + "/META-INF".
    std::string getMetaInfPath() const;
    void parserContain();
    // Reads the package file named by the container (when there is one inside the folder).
    void parser();
    // The package was too large to be read (past kMaxPackageBytes or kMaxItems): its parts are
    // empty.
    bool refused() const { return refused_; }

    const std::string& folder() const { return folder_; }
    const std::optional<std::string>& containFullPath() const { return containFullPath_; }
    const std::optional<std::string>& containMediaType() const { return containMediaType_; }
    const std::map<std::string, std::string>& metadataInfo() const { return metadataInfo_; }
    const std::map<std::string, EpubManifestItem>& manifestItemDict() const { return manifestItemDict_; }
    const std::vector<std::string>& spalItemList() const { return spalItemList_; }
    const std::vector<EpubGuideReference>& guideList() const { return guideList_; }
    void setDelegate(std::weak_ptr<EpubReaderDelegate> d) { delegate_ = std::move(d); }

    // The package file's folder inside the book (absolute), against which the manifest's hrefs are
    // written; the book's folder when the container names none.
    std::string packageFolder() const;
    // The file an href of the manifest or guide points to (absolute, fragment and query dropped,
    // percent escapes decoded), when it stays inside the book's folder; none for an href with a
    // scheme, an absolute one, or one that climbs out of the book.
    std::optional<std::string> resolveHref(const std::string& href) const;

private:
    std::string folder_;
    std::optional<std::string> containFullPath_;
    std::optional<std::string> containMediaType_;
    std::map<std::string, std::string> metadataInfo_;
    std::map<std::string, EpubManifestItem> manifestItemDict_;
    std::vector<std::string> spalItemList_;
    std::vector<EpubGuideReference> guideList_;
    bool refused_ = false;
    std::weak_ptr<EpubReaderDelegate> delegate_;
};
