// Value.h — property-list values: null, bool, integer, real, string, data, date, array, dictionary.
//
// Number and text stay apart, and so do bool and integer: a value remembers what was stored. The
// conversions (integerValue, boolValue, ...) follow the platform's lenient reading, so that a setting
// written as "%d" text reads back as a number. Thread-safe as a value.
#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/foundation/Date.h"

namespace platform {

class Value {
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary };
    using Data = std::vector<uint8_t>;
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    Value(int i) : v_(int64_t{i}) {}
    Value(unsigned int i) : v_(int64_t{i}) {}
    Value(long i) : v_(int64_t{i}) {}
    Value(long long i) : v_(static_cast<int64_t>(i)) {}
    Value(unsigned long i) : v_(static_cast<int64_t>(i)) {}
    Value(unsigned long long i) : v_(static_cast<int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(std::string(s)) {}
    Value(std::string s) : v_(std::move(s)) {}
    Value(std::string_view s) : v_(std::string(s)) {}
    Value(Data d) : v_(std::move(d)) {}
    Value(platform::Date d) : v_(d) {}
    Value(Array a) : v_(std::move(a)) {}
    Value(Dictionary d) : v_(std::move(d)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    // A number in the platform's sense: bool, integer or real.
    bool isNumber() const { return isBool() || isInteger() || isReal(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }

    // The stored value when it has that type; nullptr otherwise.
    const bool* asBool() const { return std::get_if<bool>(&v_); }
    const int64_t* asInteger() const { return std::get_if<int64_t>(&v_); }
    const double* asReal() const { return std::get_if<double>(&v_); }
    const std::string* asString() const { return std::get_if<std::string>(&v_); }
    const Data* asData() const { return std::get_if<Data>(&v_); }
    const platform::Date* asDate() const { return std::get_if<platform::Date>(&v_); }
    const Array* asArray() const { return std::get_if<Array>(&v_); }
    Array* asArray() { return std::get_if<Array>(&v_); }
    const Dictionary* asDictionary() const { return std::get_if<Dictionary>(&v_); }
    Dictionary* asDictionary() { return std::get_if<Dictionary>(&v_); }

    // Lenient readings. Text is parsed the platform's way: leading white space, an optional sign
    // and the longest run of digits ("12abc" is 12, "abc" is 0); integers saturate. Others give 0.
    int64_t integerValue() const;
    double doubleValue() const;
    // Numbers: non-zero. Text: "Y", "y", "T", "t" or a non-zero digit first, after white space,
    // an optional sign and leading zeros ("YES", "true", "1"). Others: false.
    bool boolValue() const;
    // Text as it is; numbers as their decimal text ("1", "0.5"); none for other types.
    std::optional<std::string> stringValue() const;

    // Dictionary member, or a null value when this is no dictionary or lacks the key.
    const Value& operator[](const std::string& key) const;

    // JSON with type tags: data as {"$data": "<base64>"}, dates as {"$date": <seconds since 1970>}.
    // Dictionary keys that begin with "$" are written with one more "$" so that no key is mistaken
    // for a tag. Text that is not UTF-8 (a file name is bytes) keeps its bytes: as a value
    // {"$bytes": "/.Caf%E9"}, as a key "$bytes:/.Caf%E9" (its ill-formed bytes and each "%" as
    // "%XX"); valid UTF-8 is written as it is. Reals are always written with a fraction or
    // exponent, so they read back as reals.
    std::string toJSON(bool pretty = false) const;
    // None when the text is not JSON or nests deeper than 512 levels. Integers beyond 64 bits read
    // as reals.
    static std::optional<Value> fromJSON(std::string_view json);

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, platform::Date, Array, Dictionary> v_;
};

}  // namespace platform
