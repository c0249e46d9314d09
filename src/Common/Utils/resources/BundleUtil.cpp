/*
 * Resolves localized texts through two process-wide slots, each keeping one lazily opened resource
 * bundle. A text function fetches the bundle from its slot, which compares the current resource
 * root with the one it last opened under and reopens on a change. The bundle, possibly null, then
 * goes to a shared lookup that still answers something readable. Each slot guards its state with
 * its own mutex.
 */
#include "Common/Utils/resources/BundleUtil.h"

#include <filesystem>

#include "platform/foundation/Mutex.h"

namespace {

// Opens the named bundle once per resource root and keeps it; a test or an installed copy that
// points the main bundle elsewhere gets the bundle of the new root.
class BundleSlot {
public:
    explicit BundleSlot(const char* name) : name_(name) {}

    std::shared_ptr<platform::Bundle> get() {
        std::filesystem::path root = platform::Bundle::main().resourcePath();
        platform::MutexLock lock(mutex_);
        // The flag forces the first opening even when the root is empty and so equals the default
        // root_. A null result is kept as well, so a missing bundle is not searched for again
        // until the root changes.
        if (root != root_ || !opened_) {
            bundle_ = platform::Bundle::named(name_);
            root_ = std::move(root);
            opened_ = true;
        }
        return bundle_;
    }

private:
    const char* name_;
    platform::Mutex mutex_;
    std::filesystem::path root_ PZ_GUARDED_BY(mutex_);
    bool opened_ PZ_GUARDED_BY(mutex_) = false;
    std::shared_ptr<platform::Bundle> bundle_ PZ_GUARDED_BY(mutex_);
};

BundleSlot& fileBundleSlot() {
    // Never deleted, so texts can still be looked up while other statics are being destroyed at
    // exit.
    static auto* slot = new BundleSlot("FileBundle");
    return *slot;
}

BundleSlot& basicBundleSlot() {
    static auto* slot = new BundleSlot("Basic");
    return *slot;
}

std::string lookup(const std::shared_ptr<platform::Bundle>& bundle, const std::string& key, const std::string& value,
                   const std::string& table) {
    // Without a bundle the caller still gets a visible text: the default value, or the key when
    // that is empty.
    if (!bundle) return value.empty() ? key : value;
    return bundle->localizedStringForKey(key, value, table);
}

}  // namespace

std::shared_ptr<platform::Bundle> BundleUtil::fileShareBundle() { return fileBundleSlot().get(); }

std::shared_ptr<platform::Bundle> BundleUtil::basicBundle() { return basicBundleSlot().get(); }

std::string FileBundleLocalizedString(const std::string& key, const std::string&) {
    return lookup(BundleUtil::fileShareBundle(), key, {}, {});
}

std::string FileBundleLocalizedStringFromTable(const std::string& key, const std::string& table,
                                               const std::string& value) {
    return lookup(BundleUtil::fileShareBundle(), key, value, table);
}

std::string BasicLocalizedString(const std::string& key, const std::string&) {
    return lookup(BundleUtil::basicBundle(), key, {}, {});
}
