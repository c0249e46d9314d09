/*
 * Finds the resource folders, keeps one main bundle and a shared bundle for each named sub-folder,
 * and looks up texts and information keys in their strings tables. Lookups go through table(),
 * which reads a file through StringsParser when it is first asked for and keeps the result as long
 * as the bundle lives. The main bundle is made by the first main() unless setResourceRoot has put
 * one there, and named() looks below whichever is current. gMainMutex guards the main bundle's
 * slot, and each bundle's mutex_ guards its own tables.
 */
#include "platform/foundation/Bundle.h"

#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/foundation/BuildInfo.h"
#include "platform/foundation/Device.h"
#include "platform/foundation/FileStatus.h"
#include "platform/foundation/SafePath.h"

namespace platform {
namespace fs = std::filesystem;

namespace {

Mutex gMainMutex;
// Hands out the slot itself, not a copy, so the caller must hold gMainMutex for as long as it uses
// the reference. The slot is allocated once and never freed, so it outlasts static destructors at
// exit.
std::unique_ptr<Bundle>& mainSlot() PZ_REQUIRES(gMainMutex) {
    static auto* slot = new std::unique_ptr<Bundle>;
    return *slot;
}

Value::Dictionary mainInfo() {
    return {
        {"CFBundleDisplayName", buildinfo::kDisplayName},         {"CFBundleName", buildinfo::kDisplayName},
        {"CFBundleShortVersionString", buildinfo::kShortVersion}, {"CFBundleVersion", buildinfo::kBuildVersion},
        {"CFBundleIdentifier", buildinfo::kBundleIdentifier},
    };
}

// Appends one code point as one to four bytes: U+20AC becomes E2 82 AC. Surrogates are not checked
// here; quoted() replaces them before it calls.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Reads the text in one pass, with i_ as the only position. skip, expect and quoted move it past
// what they accept; hex4 only looks ahead, and its caller moves on.
class StringsParser {
public:
    explicit StringsParser(const std::string& text) : s_(text) {}

    std::map<std::string, std::string> parse() {
        std::map<std::string, std::string> out;
        for (;;) {
            skip();
            if (i_ >= s_.size()) break;
            std::string key, value;
            if (!quoted(key)) break;
            skip();
            if (!expect('=')) break;
            skip();
            if (!quoted(value)) break;
            skip();
            if (!expect(';')) break;
            // Stored only once the ";" has been read, so an entry cut off half-way leaves nothing.
            // A key given twice keeps its last value.
            out[key] = value;
        }
        return out;
    }

private:
    void skip() {
        while (i_ < s_.size()) {
            char c = s_[i_];
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                ++i_;
            } else if (s_.compare(i_, 2, "/*") == 0) {
                auto end = s_.find("*/", i_ + 2);
                i_ = end == std::string::npos ? s_.size() : end + 2;
            } else if (s_.compare(i_, 2, "//") == 0) {
                auto end = s_.find('\n', i_);
                i_ = end == std::string::npos ? s_.size() : end + 1;
            } else if (s_.compare(i_, 3, "\xEF\xBB\xBF") == 0) {
                i_ += 3;  // byte-order mark
            } else {
                break;
            }
        }
    }
    bool expect(char c) {
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    // The four hexadecimal digits at `at`, or -1.
    int64_t hex4(size_t at) const {
        // Too few characters count like a bad digit. For a first escape that ends the parse; for
        // the second half of a pair it only leaves the first one unpaired.
        if (at + 4 > s_.size()) return -1;
        int64_t v = 0;
        for (size_t k = at; k < at + 4; ++k) {
            char c = s_[k];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return -1;
            v = v * 16 + d;
        }
        return v;
    }
    bool quoted(std::string& out) {
        if (!expect('"')) return false;
        while (i_ < s_.size()) {
            char c = s_[i_++];
            if (c == '"') return true;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (i_ >= s_.size()) return false;
            char e = s_[i_++];
            switch (e) {
                case 'n':
                    out += '\n';
                    break;
                case 't':
                    out += '\t';
                    break;
                case 'r':
                    out += '\r';
                    break;
                case 'u':
                case 'U': {
                    int64_t cp = hex4(i_);
                    if (cp < 0) return false;
                    i_ += 4;
                    // A surrogate pair written as two escapes.
                    if (cp >= 0xD800 && cp < 0xDC00 && s_.compare(i_, 2, "\\u") == 0) {
                        int64_t low = hex4(i_ + 2);
                        if (low >= 0xDC00 && low < 0xE000) {
                            // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The 6
                            // skipped next are the backslash, the "u" and four digits; when the
                            // second escape is no low surrogate, i_ stays before it and the loop
                            // reads it on its own.
                            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
                            i_ += 6;
                        }
                    }
                    // A surrogate left unpaired has no UTF-8 form: keep the text valid.
                    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
                    appendUtf8(out, static_cast<uint32_t>(cp));
                    break;
                }
                default:
                    out += e;
                    break;  // \" \\ \' and anything else stand for themselves
            }
        }
        return false;
    }

    // A reference, not a copy: the text must outlive the parser, as it does in parseStringsFile.
    const std::string& s_;
    size_t i_ = 0;
};

}  // namespace

Bundle::Bundle(fs::path path, Value::Dictionary info) : path_(std::move(path)), info_(std::move(info)) {}

fs::path Bundle::defaultResourceRoot() {
    std::error_code ec;
    // The link names the running executable, so the search does not depend on the working
    // directory. If it cannot be read, the source tree's folder is the answer.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (const fs::path& candidate :
             {exe.parent_path() / "resources", exe.parent_path().parent_path() / "share" / "photozelto" / "resources"})
            if (FileStatus::leadsToFolder(candidate.string())) return candidate;
    }
    return PZ_SOURCE_RESOURCES_DIR;
}

Bundle& Bundle::main() {
    MutexLock lock(gMainMutex);
    auto& slot = mainSlot();
    // Built with gMainMutex held, so two first callers cannot make two bundles. Nothing called
    // here may ask for main() again, as that would take the same lock twice.
    if (!slot) slot = std::make_unique<Bundle>(defaultResourceRoot(), mainInfo());
    return *slot;
}

void Bundle::setResourceRoot(const fs::path& root, const Value::Dictionary& info) {
    MutexLock lock(gMainMutex);
    // The former main bundle is destroyed here, so references that main() gave out earlier must no
    // longer be in use. Empty `info` means the build's values, not a bundle without any.
    mainSlot() = std::make_unique<Bundle>(root, info.empty() ? mainInfo() : info);
}

std::shared_ptr<Bundle> Bundle::named(const std::string& name) {
    if (!SafePath::isSafeName(name)) return nullptr;
    // main() has released gMainMutex before the cache's mutex is taken below, so the two locks are
    // never held together.
    fs::path dir = main().resourcePath() / name;
    if (!FileStatus::leadsToFolder(dir.string())) return nullptr;
    // One object per folder, so each table is read once.
    static Mutex mutex;
    static auto* cache PZ_PT_GUARDED_BY(mutex) = new std::map<fs::path, std::shared_ptr<Bundle>>;
    MutexLock lock(mutex);
    // The key is the whole folder, not the name: after setResourceRoot the same name under another
    // root gets its own bundle. The cache keeps a share of each bundle, so none goes away when its
    // callers let go.
    auto& bundle = (*cache)[dir];
    if (!bundle) bundle = std::make_shared<Bundle>(dir);
    return bundle;
}

std::optional<fs::path> Bundle::pathForResource(const std::string& name, const std::string& type,
                                                const std::string& subdirectory) const {
    if (name.empty()) return std::nullopt;
    fs::path p = path_;
    if (!subdirectory.empty()) p /= subdirectory;
    p /= type.empty() ? name : name + "." + type;
    // Names come from callers that may pass user text: stay inside the bundle.
    auto rel = p.lexically_normal().lexically_relative(path_);
    // In a bundle at /r/Basic, the subdirectory "../x" leads to /r/x, whose relative form starts
    // with "..", so it is refused. An absolute name replaces the whole path when joined and is
    // caught in the same way.
    if (rel.empty() || *rel.begin() == "..") return std::nullopt;
    if (!FileStatus::target(p.string())) return std::nullopt;
    return p;
}

Value::Dictionary Bundle::localizedInfoDictionary() const {
    Value::Dictionary out;
    // Only the device's language is asked, without the fall back to English that
    // localizedStringForKey has.
    if (const auto* t = table(Device::language(), "InfoPlist"))
        for (const auto& [k, v] : *t) out[k] = v;
    return out;
}

Value Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    auto localized = localizedInfoDictionary();
    if (auto it = localized.find(key); it != localized.end()) return it->second;
    if (auto it = info_.find(key); it != info_.end()) return it->second;
    return {};
}

std::string Bundle::bundleIdentifier() const {
    // Reads info_ directly, so a translated table cannot change the identifier, which
    // Container::open uses to name the settings file. Bundles made without information answer with
    // the build's identifier.
    auto it = info_.find("CFBundleIdentifier");
    return it != info_.end() && it->second.isString() ? *it->second.asString()
                                                      : std::string(buildinfo::kBundleIdentifier);
}

const std::map<std::string, std::string>* Bundle::table(const std::string& language, const std::string& name) const {
    std::string cacheKey = language + "/" + name;
    MutexLock lock(mutex_);
    auto it = tables_.find(cacheKey);
    if (it == tables_.end()) {
        std::unique_ptr<std::map<std::string, std::string>> parsed;
        std::ifstream in(path_ / (language + ".lproj") / (name + ".strings"), std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            parsed = std::make_unique<std::map<std::string, std::string>>(parseStringsFile(text.str()));
        }
        // A file that could not be opened is kept as a null entry, so it is not tried again. The
        // pointer returned stays good after the lock is released, because entries are never
        // removed or changed and a map does not move them when it grows.
        it = tables_.emplace(cacheKey, std::move(parsed)).first;
    }
    return it->second.get();
}

std::string Bundle::localizedStringForKey(const std::string& key, const std::string& value,
                                          const std::string& tableName) const {
    const std::string name = tableName.empty() ? "Localizable" : tableName;
    // The fall back works key by key: a table in the device's language that lacks this one key
    // still lets the English text through.
    for (const std::string& language : {Device::language(), std::string("en")}) {
        if (const auto* t = table(language, name)) {
            if (auto it = t->find(key); it != t->end()) return it->second;
        }
    }
    return value.empty() ? key : value;
}

std::map<std::string, std::string> Bundle::parseStringsFile(const std::string& text) {
    return StringsParser(text).parse();
}

}  // namespace platform
