// IndexedCollation.h — the localized indexed collation of table sections: the section titles of a
// language's index ("A" ... "Z" in English, "#" for everything else) and the order of names inside
// a section, both from ICU (AlphabeticIndex and a collator of the same locale).
//
// Immutable once made; every operation is const and thread-safe.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class IndexedCollation {
public:
    // The title of the section that takes what no letter of the index takes.
    static constexpr const char* kOtherTitle = "#";

    // The collation of the device's language (platform::Device::language()), made once per language.
    static std::shared_ptr<const IndexedCollation> current();
    // The collation of a BCP 47 language tag ("en", "de", "zh-Hans"); unknown tags fall back to ICU's root.
    static std::shared_ptr<const IndexedCollation> forLanguage(const std::string& languageTag);
    ~IndexedCollation();
    IndexedCollation(const IndexedCollation&) = delete;
    IndexedCollation& operator=(const IndexedCollation&) = delete;

    // The index's titles in order, kOtherTitle last.
    const std::vector<std::string>& sectionTitles() const { return titles_; }
    // The section a (UTF-8) name belongs to.
    size_t sectionForString(const std::string& name) const;
    // The names grouped by section (one list of input positions per title, empty lists kept), each
    // list sorted by the collator ignoring case, names that still compare equal by their bytes, so
    // the order never depends on the input order.
    std::vector<std::vector<size_t>> partition(const std::vector<std::string>& names) const;
    // The positions of the names in that same order, without sections.
    std::vector<size_t> sortedOrder(const std::vector<std::string>& names) const;
    // Three-way comparison by the same rule (negative when a comes first).
    int compare(const std::string& a, const std::string& b) const;

private:
    struct Impl;
    explicit IndexedCollation(std::unique_ptr<Impl> impl);
    // Sort keys of the names (case-insensitive collation), then the positions sorted by them.
    std::vector<size_t> sortedPositions(const std::vector<std::string>& names, std::vector<std::string>& keys) const;

    std::unique_ptr<Impl> impl_;
    std::vector<std::string> titles_;
};

}  // namespace platform::ui
