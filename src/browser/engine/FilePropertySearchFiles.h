// FilePropertySearchFiles.h — the items below a set of folders whose names contain a text (case
// and diacritics ignored), for the browser's name search. Locked folders are listed when their names match but
// never entered; they are recognised by their Documents-relative keys in the password table, so
// the form of the container's path does not matter. The search stops adding work once it holds
// kSearchLimit results. Thread-safe (see FilePropertyBase).
#pragma once
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "browser/engine/FilePropertyTotalFiles.h"

class FilePropertySearchFiles : public FilePropertyTotalFiles {
public:
    static constexpr size_t kSearchLimit = 1001;

    static std::shared_ptr<FilePropertySearchFiles> instanceWithFileURL(const std::string& path,
                                                                        const std::string& searchText);
    static std::shared_ptr<FilePropertySearchFiles> instanceWithURLs(const std::vector<std::string>& paths,
                                                                     const std::string& searchText);
    // The matching paths below the folder (never the folder itself) / below each item.
    static FilePropertyFiles searchWithURL(const std::string& path, const std::string& searchText);
    static FilePropertyFiles searchWithURLs(const std::vector<std::string>& paths, const std::string& searchText);

    // The one rule of the name search (and of the patch of its shown hits): `name` contains
    // `text`, case and diacritics ignored ("Résumé" contains "resu"). An empty text matches nothing.
    static bool isNameMatch(const std::string& name, const std::string& text);
    // `text` folded for that comparison (case folded, accents and other marks removed).
    static std::string foldForMatch(const std::string& text);

    const std::string& searchText() const { return searchText_; }
    // Documents-relative keys of the locked items when the job was made.
    const std::set<std::string>& lockedKeys() const { return lockedKeys_; }

    bool isDirectoryAndExecute(const std::string& path) const override;
    bool addFiles(std::vector<std::string> paths) override;
    bool addFiles0(std::vector<std::string>) override { return false; }
    bool isCollected(const std::string& name) const override;

protected:
    FilePropertySearchFiles(std::vector<std::string> paths, bool containsSelf, std::string searchText);
    friend class FilePropertyBase;
    void loadURLS() override;
    void orderFiles(std::vector<std::string>& files) const override;

private:
    std::string searchText_;
    std::string foldedText_;
    std::set<std::string> lockedKeys_;
};
