#include "Common/Utils/text/EncodingItem.h"

#include <fmt/format.h>
#include <unicode/ucnv.h>

#include "Common/Utils/text/EncodingUtil.h"
#include "platform/foundation/Bundle.h"

namespace {

// The text of `key` in the "Basic" bundle's default table; the key itself when the bundle or the key
// is missing. (The text helpers sit below the resources folder and read the table themselves.)
std::string basicText(const std::string& key) {
    auto bundle = platform::Bundle::named("Basic");
    return bundle ? bundle->localizedStringForKey(key, {}, {}) : key;
}

std::string converterDisplayName(const std::string& name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* cnv = ucnv_open(name.c_str(), &status);
    if (U_FAILURE(status) || !cnv) return {};
    UChar buffer[256];
    status = U_ZERO_ERROR;
    int32_t length = ucnv_getDisplayName(cnv, "en", buffer, 256, &status);
    ucnv_close(cnv);
    if (U_FAILURE(status) || length <= 0 || length > 256) return {};
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        // Converter display names are ASCII; anything else is dropped rather than mis-encoded.
        if (buffer[i] < 0x80) out += static_cast<char>(buffer[i]);
    }
    return out;
}

}  // namespace

EncodingItem::EncodingItem(uint64_t encoding, std::string name) : encoding_(encoding), name_(std::move(name)) {
    localizedName_ = converterDisplayName(name_);
    if (localizedName_.empty()) localizedName_ = name_;
}

EncodingItem EncodingItem::automatic() {
    EncodingItem item(EncodingUtil::kUTF8Encoding, "Automatic");
    item.setLocalizedName(basicText("Automatic"));
    return item;
}

int EncodingItem::compare(const EncodingItem& other) const { return name_.compare(other.name_); }

int EncodingItem::localizedCompare(const EncodingItem& other) const {
    return localizedName_.compare(other.localizedName_);
}

std::string EncodingItem::description() const {
    return fmt::format("<EncodingItem:{}>{}:{}", static_cast<const void*>(this), name_, localizedName_);
}
