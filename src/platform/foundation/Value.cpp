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
        case Value::Type::Decimal:
            return toJson(Value(v.doubleValue()));
    }
    return nullptr;
}

// ---- Plain JSON: documents of others' making ----

// The text the writer gives a finite real.
std::string realText(double d) { return json(d).dump(); }

// Builds the value of a JSON text read plainly, event by event: the library's own document would
// already have rounded the numbers it cannot hold, where the reader still sees them as written.
class PlainReader final : public nlohmann::json_sax<json> {
public:
    std::optional<Value> result;

    bool null() override { return put(Value()); }
    bool boolean(bool b) override { return put(Value(b)); }
    bool number_integer(number_integer_t i) override { return put(Value(static_cast<int64_t>(i))); }
    bool number_unsigned(number_unsigned_t u) override {
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return put(Value(static_cast<int64_t>(u)));
        return put(Value(Value::Decimal{std::to_string(u)}));
    }
    bool number_float(number_float_t d, const string_t& token) override {
        // The library spells the decimal point the locale's way for its own conversion.
        std::string text = token;
        for (char& c : text)
            if (!std::isdigit(static_cast<unsigned char>(c)) && c != '-' && c != '+' && c != 'e' && c != 'E') c = '.';
        if (std::isfinite(d) && realText(d) == text) return put(Value(d));
        return put(Value(Value::Decimal{std::move(text)}));
    }
    bool string(string_t& s) override { return put(Value(std::move(s))); }
    bool binary(binary_t&) override { return false; }  // not in a JSON text
    bool start_object(std::size_t) override { return open(Value::Dictionary{}); }
    bool key(string_t& k) override {
        open_.back().key = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value::Array{}); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    struct Open {
        Value value;
        std::string key;  // the member whose value comes next
    };
    std::vector<Open> open_;

    bool open(Value container) {
        // The same bound as the tagged reader's: a hostile depth is refused, not followed.
        if (open_.size() >= static_cast<size_t>(kMaxDepth)) return false;
        open_.push_back({std::move(container), {}});
        return true;
    }
    bool close() {
        Value done = std::move(open_.back().value);
        open_.pop_back();
        return put(std::move(done));
    }
    bool put(Value v) {
        if (open_.empty()) {
            result = std::move(v);
            return true;
        }
        Open& top = open_.back();
        if (Value::Array* a = top.value.asArray()) a->push_back(std::move(v));
        else (*top.value.asDictionary())[top.key] = std::move(v);  // as the library's document: the last one
        return true;
    }
};

// A value plain JSON cannot hold, in the tagged form the settings give it; none for the others.
std::optional<Value> plainStandIn(const Value& v) {
    switch (v.type()) {
        case Value::Type::String:
            if (Utf::isValidUtf8(*v.asString())) return std::nullopt;
            return Value(Value::Dictionary{{kBytesTag, escapeBytes(*v.asString())}});
        case Value::Type::Real:
            if (std::isfinite(*v.asReal())) return std::nullopt;
            return Value(
                Value::Dictionary{{"$real", std::isnan(*v.asReal()) ? "nan" : (*v.asReal() > 0 ? "inf" : "-inf")}});
        case Value::Type::Data:
            return Value(Value::Dictionary{{kDataTag, Base64::encode(*v.asData())}});
        case Value::Type::Date:
            return Value(Value::Dictionary{{kDateTag, v.asDate()->timeIntervalSince1970()}});
        default:
            return std::nullopt;
    }
}

std::string plainText(const std::string& text) {
    return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

// The elements of `range` between `open` and `close`, each written by `writeOne`: one a line, two
// blanks deeper, when pretty; "[]" or "{}" when there are none.
template <class Range, class WriteOne>
void writeBracketed(const Range& range, char open, char close, bool pretty, int level, std::string& out,
                    WriteOne writeOne) {
    auto lineAt = [&](int at) {
        if (pretty) out += "\n" + std::string(2 * static_cast<size_t>(at), ' ');
    };
    out += open;
    bool first = true;
    for (const auto& element : range) {
        if (!first) out += ',';
        first = false;
        lineAt(level + 1);
        writeOne(element);
    }
    if (!first) lineAt(level);
    out += close;
}

// Written in the library's own layout (compact, or two blanks a level), so that a document looks
// the same whichever form wrote it.
void writePlain(const Value& v, bool pretty, int level, std::string& out) {
    if (auto standIn = plainStandIn(v)) return writePlain(*standIn, pretty, level, out);
    switch (v.type()) {
        case Value::Type::Null:
            out += "null";
            return;
        case Value::Type::Bool:
            out += *v.asBool() ? "true" : "false";
            return;
        case Value::Type::Integer:
            out += std::to_string(*v.asInteger());
            return;
        case Value::Type::Real:
            out += realText(*v.asReal());
            return;
        case Value::Type::Decimal:
            out += v.asDecimal()->text;
            return;
        case Value::Type::String:
            out += plainText(*v.asString());
            return;
        case Value::Type::Array:
            writeBracketed(*v.asArray(), '[', ']', pretty, level, out,
                           [&](const Value& item) { writePlain(item, pretty, level + 1, out); });
            return;
        case Value::Type::Dictionary:
            writeBracketed(*v.asDictionary(), '{', '}', pretty, level, out, [&](const auto& member) {
                const auto& [key, item] = member;
                // A key that is not UTF-8 keeps its bytes as the settings keep them.
                out += plainText(Utf::isValidUtf8(key) ? key : std::string(kBytesKeyPrefix) + escapeBytes(key));
                out += pretty ? ": " : ":";
                writePlain(item, pretty, level + 1, out);
            });
            return;
        case Value::Type::Data:
        case Value::Type::Date:
            return;  // written by their stand-ins above
    }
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

Value::Value(const Value&) = default;
Value::Value(Value&&) noexcept = default;
Value& Value::operator=(const Value&) = default;
Value& Value::operator=(Value&&) noexcept = default;
Value::~Value() = default;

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
        case Type::Decimal: {
            const std::string& text = asDecimal()->text;
            // An integer as written saturates as text does; any other decimal as the real it is.
            if (text.find_first_of(".eE") == std::string::npos) return parseInteger(text);
            return Value(doubleValue()).integerValue();
        }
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
        case Type::Decimal:
            return parseDouble(asDecimal()->text);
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
        case Type::Decimal: {
            // Non-zero when a digit before the exponent is, however small the number is.
            const std::string& text = asDecimal()->text;
            return text.substr(0, text.find_first_of("eE")).find_first_of("123456789") != std::string::npos;
        }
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
        case Type::Decimal:
            return asDecimal()->text;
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

std::string Value::toJSON(bool pretty, JSONForm form) const {
    if (form == JSONForm::Plain) {
        std::string out;
        writePlain(*this, pretty, 0, out);
        return out;
    }
    // Text that is not UTF-8 is escaped by toJson; should any reach the writer all the same, it is
    // replaced rather than making the whole document unwritable.
    return toJson(*this).dump(pretty ? 2 : -1, ' ', false, json::error_handler_t::replace);
}

std::optional<Value> Value::fromJSON(std::string_view text, JSONForm form) {
    if (form == JSONForm::Plain) {
        PlainReader reader;
        try {
            if (!json::sax_parse(text.begin(), text.end(), &reader)) return std::nullopt;
        } catch (const std::exception&) {
            return std::nullopt;
        }
        return reader.result;
    }
    json j = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return std::nullopt;
    return fromJson(j);
}

}  // namespace platform
