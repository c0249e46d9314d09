// FilePropertyOptions.h — the options of the folder-measuring jobs and of the zip writer: whether
// names beginning with "." are left out, and the zip password. Plain data; not shared between
// threads while it is changed.
#pragma once
#include <memory>
#include <string>

class FilePropertyOptions {
public:
    // Hidden names counted, no password.
    static std::shared_ptr<FilePropertyOptions> instance() { return std::make_shared<FilePropertyOptions>(false); }
    static std::shared_ptr<FilePropertyOptions> instance(bool ignoreHidden) {
        return std::make_shared<FilePropertyOptions>(ignoreHidden);
    }
    explicit FilePropertyOptions(bool ignoreHidden = false) : isIgnoreHiddenFile_(ignoreHidden) {}

    bool isIgnoreHiddenFile() const { return isIgnoreHiddenFile_; }
    void setIsIgnoreHiddenFile(bool on) { isIgnoreHiddenFile_ = on; }
    const std::string& password() const { return password_; }
    void setPassword(std::string p) { password_ = std::move(p); }

private:
    bool isIgnoreHiddenFile_ = false;
    std::string password_;
};

// A name to leave out of a walk; a record that nothing creates yet.
struct FileIngoreProperty {
    std::string name;
    bool isDirectory = false;
    bool isCaseIgnore = false;
};
