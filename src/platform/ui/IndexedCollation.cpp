/*
 * Sorts names into the lettered sections of a language's index and orders them with ICU.
 * forLanguage builds a bucket index and a collator under one lock and keeps the result by language
 * tag; the queries afterwards only read it. partition and sortedOrder share one sort over
 * precomputed keys, and partition then cuts the sorted positions into runs of equal bucket.
 * Whatever ICU cannot place goes into the last section.
 */
#include "platform/ui/IndexedCollation.h"

#include <unicode/alphaindex.h>
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <numeric>

#include "platform/foundation/Device.h"
#include "platform/foundation/Mutex.h"

namespace platform::ui {

struct IndexedCollation::Impl {
    std::unique_ptr<icu::AlphabeticIndex::ImmutableIndex> index;
    std::unique_ptr<icu::Collator> collator;  // case-insensitive (secondary strength)
    // One entry for each bucket; once forLanguage is done, each entry is a valid position in
    // titles_.
    std::vector<size_t> sectionOfBucket;      // ICU bucket -> our section
};

namespace {

icu::UnicodeString unicode(const std::string& utf8) { return icu::UnicodeString::fromUTF8(utf8); }

}  // namespace

IndexedCollation::IndexedCollation(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defaulted here because unique_ptr can destroy Impl only where that type is complete.
IndexedCollation::~IndexedCollation() = default;

std::shared_ptr<const IndexedCollation> IndexedCollation::current() {
    return forLanguage(platform::Device::language());
}

// The lock is held through the whole build, so threads asking for the same tag at once get one
// shared object. The key is the tag as given, so a tag that fell back to the root locale is kept
// as well.
std::shared_ptr<const IndexedCollation> IndexedCollation::forLanguage(const std::string& languageTag) {
    static Mutex mutex;
    static std::map<std::string, std::shared_ptr<const IndexedCollation>> made PZ_GUARDED_BY(mutex);
    MutexLock lock(mutex);
    if (auto it = made.find(languageTag); it != made.end()) return it->second;

    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(languageTag, status);
    if (U_FAILURE(status)) {
        // ICU functions do nothing when handed a failed status, so it must be reset before the
        // next call.
        status = U_ZERO_ERROR;
        locale = icu::Locale::getRoot();
    }
    auto impl = std::make_unique<Impl>();
    icu::AlphabeticIndex builder(locale, status);
    if (U_SUCCESS(status)) impl->index.reset(builder.buildImmutableIndex(status));
    if (U_FAILURE(status) || !impl->index) {
        status = U_ZERO_ERROR;
        icu::AlphabeticIndex root(icu::Locale::getRoot(), status);
        impl->index.reset(root.buildImmutableIndex(status));
    }
    status = U_ZERO_ERROR;
    impl->collator.reset(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !impl->collator) {
        status = U_ZERO_ERROR;
        impl->collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    }
    // At secondary strength "a" and "A" compare equal, while "a" and "á" still differ.
    impl->collator->setStrength(icu::Collator::SECONDARY);

    std::vector<std::string> titles;
    const int32_t buckets = impl->index ? impl->index->getBucketCount() : 0;
    // For English the buckets are underflow, A to Z, overflow: A gets section 0, Z gets 25, and
    // the two outer ones hold SIZE_MAX for now.
    for (int32_t b = 0; b < buckets; ++b) {
        const auto* bucket = impl->index->getBucket(b);
        if (bucket && bucket->getLabelType() == U_ALPHAINDEX_NORMAL) {
            std::string label;
            bucket->getLabel().toUTF8String(label);
            impl->sectionOfBucket.push_back(titles.size());
            titles.push_back(label);
        } else {
            impl->sectionOfBucket.push_back(SIZE_MAX);  // underflow, inflow, overflow: "#"
        }
    }
    // Must run before "#" is appended: titles.size() is then exactly the position "#" will take,
    // 26 in the English case.
    for (auto& s : impl->sectionOfBucket)
        if (s == SIZE_MAX) s = titles.size();
    titles.emplace_back(kOtherTitle);

    std::shared_ptr<IndexedCollation> collation(new IndexedCollation(std::move(impl)));
    collation->titles_ = std::move(titles);
    made.emplace(languageTag, collation);
    return collation;
}

size_t IndexedCollation::sectionForString(const std::string& name) const {
    if (!impl_->index) return titles_.size() - 1;
    UErrorCode status = U_ZERO_ERROR;
    int32_t b = impl_->index->getBucketIndex(unicode(name), status);
    if (U_FAILURE(status) || b < 0 || size_t(b) >= impl_->sectionOfBucket.size()) return titles_.size() - 1;
    return impl_->sectionOfBucket[size_t(b)];
}

// Collates each name once instead of at every comparison. keys stays indexed by input position,
// not by sorted position, so partition can use it again.
std::vector<size_t> IndexedCollation::sortedPositions(const std::vector<std::string>& names,
                                                      std::vector<std::string>& keys) const {
    keys.resize(names.size());
    std::vector<uint8_t> buffer(256);
    for (size_t i = 0; i < names.size(); ++i) {
        icu::UnicodeString u = unicode(names[i]);
        int32_t n = impl_->collator->getSortKey(u, buffer.data(), int32_t(buffer.size()));
        // getSortKey returns the length it needs even when the buffer is too short. A key of 300
        // bytes grows the buffer from 256 and is fetched again; the larger buffer serves the names
        // after it.
        if (n > int32_t(buffer.size())) {
            buffer.resize(size_t(n));
            n = impl_->collator->getSortKey(u, buffer.data(), int32_t(buffer.size()));
        }
        keys[i].assign(reinterpret_cast<const char*>(buffer.data()), size_t(std::max(n, 0)));
    }
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        // std::string compares its chars as unsigned bytes, which is the order ICU sort keys are
        // made for.
        if (int c = keys[a].compare(keys[b])) return c < 0;
        if (int c = names[a].compare(names[b])) return c < 0;
        // std::sort is not stable; the position makes identical names keep their input order.
        return a < b;
    });
    return order;
}

std::vector<size_t> IndexedCollation::sortedOrder(const std::vector<std::string>& names) const {
    std::vector<std::string> keys;
    return sortedPositions(names, keys);
}

std::vector<std::vector<size_t>> IndexedCollation::partition(const std::vector<std::string>& names) const {
    std::vector<std::vector<size_t>> sections(titles_.size());
    std::vector<std::string> keys;
    const std::vector<size_t> order = sortedPositions(names, keys);
    if (!impl_->index) {
        sections.back() = order;
        return sections;
    }
    // Buckets are ranges of the collation order, so along the sorted names the bucket never goes
    // back: find where each run of one bucket ends by a galloping search instead of asking ICU
    // for every name.
    auto bucketAt = [&](size_t i) {
        UErrorCode status = U_ZERO_ERROR;
        int32_t b = impl_->index->getBucketIndex(unicode(names[order[i]]), status);
        // A failed lookup counts as bucket -1, which goes to the last section below.
        return U_FAILURE(status) ? -1 : b;
    };
    size_t i = 0;
    while (i < order.size()) {
        const int32_t b = bucketAt(i);
        size_t lo = i, step = 1, hi = i + 1;  // bucketAt(lo) == b; find the first position past the run
        // Example: a run at positions 0 to 9 of 100 probes 1, 3, 7 and 15. Position 15 lies
        // outside, leaving lo = 7 and hi = 15.
        while (hi < order.size() && bucketAt(hi) == b) {
            lo = hi;
            step *= 2;
            hi = std::min(order.size(), lo + step);
        }
        // lo is always inside the run and hi past it or at the end. From 7 and 15 the probes 11, 9
        // and 10 give hi = 10, the start of the next run.
        while (hi - lo > 1) {
            size_t mid = lo + (hi - lo) / 2;
            (bucketAt(mid) == b ? lo : hi) = mid;
        }
        size_t section = (b < 0 || size_t(b) >= impl_->sectionOfBucket.size()) ? titles_.size() - 1
                                                                               : impl_->sectionOfBucket[size_t(b)];
        auto& out = sections[section];
        // Appends, since several buckets can share the last section.
        out.insert(out.end(), order.begin() + std::ptrdiff_t(i), order.begin() + std::ptrdiff_t(hi));
        i = hi;
    }
    // Underflow and overflow both land in "#": keep that section in collation order.
    auto& other = sections.back();
    std::stable_sort(other.begin(), other.end(), [&](size_t a, size_t b) {
        if (int c = keys[a].compare(keys[b])) return c < 0;
        return names[a] < names[b];
    });
    return sections;
}

// Names equal but for case are settled by bytes: "Anna" comes before "anna". Only identical
// strings give 0.
int IndexedCollation::compare(const std::string& a, const std::string& b) const {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult r = impl_->collator->compareUTF8(a, b, status);
    if (r != UCOL_EQUAL) return r == UCOL_LESS ? -1 : 1;
    return a.compare(b) < 0 ? -1 : a == b ? 0 : 1;
}

}  // namespace platform::ui
