#include "platform/foundation/Container.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Mutex.h"
#include "platform/foundation/UserDefaults.h"

namespace {
constexpr const char* kLogClass = "Container";
}  // namespace

namespace platform {
namespace fs = std::filesystem;

namespace {
struct Home {
    Mutex mutex;
    fs::path path PZ_GUARDED_BY(mutex);
    std::string documents PZ_GUARDED_BY(mutex);  // path/"Documents" as text, set with it
};
// Never destroyed: work that ends at exit (a job, a static's destructor) may still ask for a folder.
Home& currentHome() {
    static auto* home = new Home;
    return *home;
}
// Removes what writes killed before their commit left below `root` (links are not followed, and
// a `root` that is a link leads out of the container: nothing there is the program's).
size_t removeStaleTemporariesBelow(const fs::path& root) {
    if (!FileStatus::isFolder(root.string())) return 0;
    size_t removed = AtomicFile::removeStaleTemporaries(root);
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code typeError;
        if (it->is_directory(typeError) && !it->is_symlink(typeError))
            removed += AtomicFile::removeStaleTemporaries(it->path());
    }
    return removed;
}
}  // namespace

fs::path Container::homeFolder(const fs::path& home) {
    std::error_code ec;
    fs::path root = fs::absolute(home, ec).lexically_normal();
    if (ec) return home.lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    return root;
}

bool Container::mayBecomeHome(const fs::path& given, Error* error) {
    static constexpr const char* kOwnEntries[] = {"Documents", "Library", "device", "tmp"};
    // The folder open() makes the container, not the one the system would find by the name as
    // given: through a link, "link/.." leads elsewhere.
    const fs::path home = homeFolder(given);
    std::error_code ec;
    fs::directory_iterator it(home, ec);
    if (ec == std::errc::no_such_file_or_directory) return true;  // made by open
    if (ec) return setError(error, Error::posix(ec.value(), home.string()));
    std::vector<std::string> foreign;
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (std::find(std::begin(kOwnEntries), std::end(kOwnEntries), name) == std::end(kOwnEntries))
            foreign.push_back(name);
    }
    if (ec) return setError(error, Error::posix(ec.value(), home.string()));
    if (foreign.empty()) return true;
    std::sort(foreign.begin(), foreign.end());
    constexpr size_t kNamed = 5;
    std::string names;
    for (size_t i = 0; i < foreign.size() && i < kNamed; ++i) names += (i ? ", " : "") + foreign[i];
    if (foreign.size() > kNamed) names += " and " + std::to_string(foreign.size() - kNamed) + " more";
    const std::string which = foreign.size() == 1 ? ", which is" : ", which are";
    return setError(error, Error::withDescription(Error::kPOSIXDomain, ENOTEMPTY,
                                                  "it holds " + names + which +
                                                      " not the application's (only Documents, Library, "
                                                      "device and tmp belong there)"));
}

fs::path Container::defaultHome() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') return fs::path(xdg) / "photozelto";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : ".") / ".local" / "share" / "photozelto";
}

bool Container::open(const fs::path& home) {
    std::error_code ec;
    const fs::path root = homeFolder(home);
    if (!root.is_absolute()) return false;
    for (const char* sub :
         {"Documents", "Library/Application Support", "Library/Caches", "Library/Preferences", "tmp", "device"}) {
        fs::create_directories(root / sub, ec);
        if (ec) {
            PZ_LOG_ERROR(kLogClass, __func__, "cannot create folder={} error={}", (root / sub).string(), ec.message());
            return false;
        }
    }
    // The settings, caches and records of writes killed mid-way, before anything here reads them,
    // known by their names; in Documents, where any name may be a user's, only by their records.
    size_t stale = 0;
    for (const char* sub : {"Library", "tmp", "device"}) stale += removeStaleTemporariesBelow(root / sub);
    if (stale) PZ_LOG(kLogClass, __func__, "removed {} temporary files of unfinished writes", stale);
    {
        Home& current = currentHome();
        MutexLock lock(current.mutex);
        current.path = root;
        current.documents = (root / "Documents").string();
    }
    // Once the container is this one, whose records are read.
    if (const size_t recorded = AtomicFile::removeRecordedTemporaries())
        PZ_LOG(kLogClass, __func__, "removed {} temporary files of unfinished writes in Documents", recorded);
    UserDefaults::standard().open(root / "Library" / "Preferences" / (Bundle::main().bundleIdentifier() + ".json"));
    PZ_LOG(kLogClass, __func__, "home={}", root.string());
    return true;
}

bool Container::isOpen() {
    Home& current = currentHome();
    MutexLock lock(current.mutex);
    return !current.path.empty();
}

fs::path Container::home() {
    Home& current = currentHome();
    MutexLock lock(current.mutex);
    return current.path;
}

fs::path Container::documents() { return home() / "Documents"; }

std::string Container::documentsText() {
    Home& current = currentHome();
    MutexLock lock(current.mutex);
    return current.documents;
}
fs::path Container::library() { return home() / "Library"; }
fs::path Container::applicationSupport() { return library() / "Application Support"; }
fs::path Container::caches() { return library() / "Caches"; }
fs::path Container::preferences() { return library() / "Preferences"; }
fs::path Container::temporary() { return home() / "tmp"; }
fs::path Container::device() { return home() / "device"; }

}  // namespace platform
