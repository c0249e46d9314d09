#include "platform/foundation/Value.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/foundation/Base64.h"
#include "platform/foundation/PercentCoding.h"
#include "platform/foundation/Utf.h"

namespace platform {
namespace {

using json = nlohmann::json;

const char* kDataTag = "$data";
const char* kDateTag = "$date";
// Text that is not UTF-8, as a value and as a dictionary key (see escapeBytes).
const char* kBytesTag = "$bytes";
constexpr std::string_view kBytesKeyPrefix = "$bytes:";
// Reading recurses once per level: a document nested deeper than any setting or message we write
// is refused rather than allowed to exhaust the stack.
constexpr int kMaxDepth = 512;

const char* skipSpace(const char* p, const char* end) {
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    return p;
}

int64_t parseInteger(const std::string& s) {
    const char* p = skipSpace(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
    int64_t value = 0;
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    for (; p < end && std::isdigit(static_cast<unsigned char>(*p)); ++p) {
        int digit = *p - '0';
        if (value > (kMax - digit) / 10) return negative ? std::numeric_limits<int64_t>::min() : kMax;
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

double parseDouble(const std::string& s) {
    const char* begin = skipSpace(s.data(), s.data() + s.size());
    const char* end = s.data() + s.size();
    if (begin < end && *begin == '+') ++begin;
    double value = 0;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec == std::errc::result_out_of_range) return 0;  // from_chars leaves value untouched
    (void)ptr;
    return value;
}

json toJson(const Value& v);

// File names on Linux are bytes, and a name a camera, an old zip or a Windows share gives is not
// always UTF-8; the settings keep such names (the table of item passwords is keyed by them) and
// must give back the very same bytes after a restart, where JSON holds only Unicode text. Such a
// text is written with each byte of its ill-formed parts, and each "%", as "%XX", the rest as it
// is ("/.Caf%E9"), under a "$" tag or key prefix that no valid text is ever written with (a key
// that begins with "$" gets one more): it can be read back only as those bytes, never as another
// valid text. Valid UTF-8 is written as it always was.
std::string escapeBytes(std::string_view bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        const Utf::Decoded d = Utf::decodeUtf8(bytes, i);
        if (!d.valid) out += PercentCoding::encode(bytes.substr(i, d.length), PercentAllowed());
        else if (bytes[i] == '%') out += "%25";
        else out.append(bytes.substr(i, d.length));
        i += d.length;
    }
    return out;
}

// The bytes escapeBytes wrote; none for text it cannot have written (a stray "%", or bytes that
// are UTF-8 after all, which would be a second spelling of a valid text).
std::optional<std::string> unescapeBytes(std::string_view text) {
    auto bytes = PercentCoding::decode(text, {.strict = true});
    if (!bytes || Utf::isValidUtf8(*bytes)) return std::nullopt;
    return bytes;
}

std::string escapeKey(const std::string& key) {
    if (!Utf::isValidUtf8(key)) return std::string(kBytesKeyPrefix) + escapeBytes(key);
    return !key.empty() && key[0] == '$' ? "$" + key : key;
}

// The key a JSON key stands for; none for a "$" key that we do not write.
std::optional<std::string> unescapeKey(const std::string& key) {
    if (key.empty() || key[0] != '$') return key;
    if (key.size() > 1 && key[1] == '$') return key.substr(1);
    if (key.starts_with(kBytesKeyPrefix)) return unescapeBytes(std::string_view(key).substr(kBytesKeyPrefix.size()));
    return std::nullopt;
}

json toJson(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null:
            return nullptr;
        case Value::Type::Bool:
            return *v.asBool();
        case Value::Type::Integer:
            return *v.asInteger();
        case Value::Type::Real: {
            double d = *v.asReal();
            // JSON has no infinities or NaN: keep them as text tags rather than lose the type.
            if (!std::isfinite(d)) return json{{"$real", std::isnan(d) ? "nan" : (d > 0 ? "inf" : "-inf")}};
            return d;
        }
        case Value::Type::String: {
            const std::string& text = *v.asString();
            if (!Utf::isValidUtf8(text)) return json{{kBytesTag, escapeBytes(text)}};
            return text;
        }
        case Value::Type::Data:
            return json{{kDataTag, Base64::encode(*v.asData())}};
        case Value::Type::Date:
            return json{{kDateTag, v.asDate()->timeIntervalSince1970()}};
        case Value::Type::Array: {
            json a = json::array();
            for (const auto& item : *v.asArray()) a.push_back(toJson(item));
            return a;
        }
        case Value::Type::Dictionary: {
            json o = json::object();
            for (const auto& [key, item] : *v.asDictionary()) o[escapeKey(key)] = toJson(item);
            return o;
        }
    }
    return nullptr;
}

std::optional<Value> fromJson(const json& j, int depth = 0) {
    if (depth > kMaxDepth) return std::nullopt;
    switch (j.type()) {
        case json::value_t::null:
            return Value();
        case json::value_t::boolean:
            return Value(j.get<bool>());
        case json::value_t::number_integer:
            return Value(j.get<int64_t>());
        case json::value_t::number_unsigned: {
            auto u = j.get<uint64_t>();
            if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return Value(static_cast<double>(u));
            return Value(static_cast<int64_t>(u));
        }
        case json::value_t::number_float:
            return Value(j.get<double>());
        case json::value_t::string:
            return Value(j.get<std::string>());
        case json::value_t::array: {
            Value::Array a;
            a.reserve(j.size());
            for (const auto& item : j) {
                auto v = fromJson(item, depth + 1);
                if (!v) return std::nullopt;
                a.push_back(std::move(*v));
            }
            return Value(std::move(a));
        }
        case json::value_t::object: {
            if (j.size() == 1) {
                auto it = j.begin();
                if (it.key() == kDataTag) {
                    if (!it->is_string()) return std::nullopt;
                    auto data = Base64::decode(it->get<std::string>());
                    if (!data) return std::nullopt;
                    return Value(std::move(*data));
                }
                if (it.key() == kDateTag) {
                    if (!it->is_number()) return std::nullopt;
                    return Value(Date(it->get<double>()));
                }
                if (it.key() == kBytesTag) {
                    if (!it->is_string()) return std::nullopt;
                    auto bytes = unescapeBytes(it->get<std::string>());
                    if (!bytes) return std::nullopt;
                    return Value(std::move(*bytes));
                }
                if (it.key() == "$real") {
                    if (!it->is_string()) return std::nullopt;
                    auto s = it->get<std::string>();
                    if (s == "nan") return Value(std::numeric_limits<double>::quiet_NaN());
                    if (s == "inf") return Value(std::numeric_limits<double>::infinity());
                    if (s == "-inf") return Value(-std::numeric_limits<double>::infinity());
                    return std::nullopt;
                }
            }
            Value::Dictionary d;
            for (auto it = j.begin(); it != j.end(); ++it) {
                // A single "$" key other than the tags above and the prefix of a key that is not
                // UTF-8 is not something we write.
                auto key = unescapeKey(it.key());
                if (!key) return std::nullopt;
                auto v = fromJson(*it, depth + 1);
                if (!v) return std::nullopt;
                d.emplace(std::move(*key), std::move(*v));
            }
            return Value(std::move(d));
        }
        default:
            return std::nullopt;  // binary, discarded
    }
}

}  // namespace

int64_t Value::integerValue() const {
    switch (type()) {
        case Type::Bool:
            return *asBool() ? 1 : 0;
        case Type::Integer:
            return *asInteger();
        case Type::Real: {
            double d = *asReal();
            if (std::isnan(d)) return 0;
            if (d >= 9.2233720368547758e18) return std::numeric_limits<int64_t>::max();
            if (d <= -9.2233720368547758e18) return std::numeric_limits<int64_t>::min();
            return static_cast<int64_t>(d);
        }
        case Type::String:
            return parseInteger(*asString());
        default:
            return 0;
    }
}

double Value::doubleValue() const {
    switch (type()) {
        case Type::Bool:
            return *asBool() ? 1.0 : 0.0;
        case Type::Integer:
            return static_cast<double>(*asInteger());
        case Type::Real:
            return *asReal();
        case Type::String:
            return parseDouble(*asString());
        case Type::Date:
            return asDate()->timeIntervalSince1970();
        default:
            return 0;
    }
}

bool Value::boolValue() const {
    switch (type()) {
        case Type::Bool:
            return *asBool();
        case Type::Integer:
            return *asInteger() != 0;
        case Type::Real:
            return *asReal() != 0;
        case Type::String: {
            const std::string& s = *asString();
            const char* p = skipSpace(s.data(), s.data() + s.size());
            const char* end = s.data() + s.size();
            if (p < end && (*p == '+' || *p == '-')) ++p;
            while (p < end && *p == '0') ++p;
            if (p == end) return false;
            char c = *p;
            return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
        }
        default:
            return false;
    }
}

std::optional<std::string> Value::stringValue() const {
    switch (type()) {
        case Type::String:
            return *asString();
        case Type::Bool:
            return std::string(*asBool() ? "1" : "0");
        case Type::Integer:
            return std::to_string(*asInteger());
        case Type::Real: {
            char buf[64];
            auto [end, ec] = std::to_chars(buf, buf + sizeof buf, *asReal());
            (void)ec;
            return std::string(buf, end);
        }
        default:
            return std::nullopt;
    }
}

const Value& Value::operator[](const std::string& key) const {
    static const Value kNull;
    if (const auto* d = asDictionary()) {
        auto it = d->find(key);
        if (it != d->end()) return it->second;
    }
    return kNull;
}

std::string Value::toJSON(bool pretty) const {
    // Text that is not UTF-8 is escaped by toJson; should any reach the writer all the same, it is
    // replaced rather than making the whole document unwritable.
    return toJson(*this).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

std::optional<Value> Value::fromJSON(std::string_view text) {
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return fromJson(j);
}

}  // namespace platform
