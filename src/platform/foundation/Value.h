// Value.h — property-list values: null, bool, integer, real, string, data, date, array, dictionary,
// and the decimal number a plain JSON text may hold beyond what an integer or a real keeps.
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
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Decimal };
    using Data = std::vector<uint8_t>;
    using Array = std::vector<Value>;
    using Dictionary = std::map<std::string, Value>;
    // A number as a plain JSON text wrote it, where no integer or real here holds it exactly (an
    // integer beyond 64 bits, a real with more digits than a double keeps, "1e5"): a document of
    // others' making is written back with its numbers as they were.
    struct Decimal {
        std::string text;
        bool operator==(const Decimal&) const = default;
    };

    // How a JSON text is read and written. Tagged: the settings' own form (see toJSON). Plain: a
    // document of others' making (the address book), read as any JSON reader reads it: every
    // object a dictionary of its members as named ("$ref" included), numbers as written (an
    // integer that fits 64 bits, else a real that is written back the same, else a Decimal).
    // What plain JSON cannot hold (text that is not UTF-8, data, a date, an infinite real) is
    // written in its tagged form, which a plain reader gives back as that object.
    enum class JSONForm { Tagged, Plain };

    Value() = default;
    // Out of line: inlined into every caller, the destruction of a variant this wide makes GCC
    // warn of members it thinks uninitialized where a Value is made inside an optional.
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();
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
    Value(Decimal d) : v_(std::move(d)) {}

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isDecimal() const { return type() == Type::Decimal; }
    // A number in the platform's sense: bool, integer, real or decimal.
    bool isNumber() const { return isBool() || isInteger() || isReal() || isDecimal(); }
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
    const Decimal* asDecimal() const { return std::get_if<Decimal>(&v_); }

    // Lenient readings. Text is parsed the platform's way: leading white space, an optional sign
    // and the longest run of digits ("12abc" is 12, "abc" is 0); integers saturate. Others give 0.
    int64_t integerValue() const;
    double doubleValue() const;
    // Numbers: non-zero. Text: "Y", "y", "T", "t" or a non-zero digit first, after white space,
    // an optional sign and leading zeros ("YES", "true", "1"). Others: false.
    bool boolValue() const;
    // Text as it is; numbers as their decimal text ("1", "0.5", a decimal as written); none for
    // other types.
    std::optional<std::string> stringValue() const;

    // Dictionary member, or a null value when this is no dictionary or lacks the key.
    const Value& operator[](const std::string& key) const;

    // JSON with type tags: data as {"$data": "<base64>"}, dates as {"$date": <seconds since 1970>}.
    // Dictionary keys that begin with "$" are written with one more "$" so that no key is mistaken
    // for a tag. Text that is not UTF-8 (a file name is bytes) keeps its bytes: as a value
    // {"$bytes": "/.Caf%E9"}, as a key "$bytes:/.Caf%E9" (its ill-formed bytes and each "%" as
    // "%XX"); valid UTF-8 is written as it is. Reals are always written with a fraction or
    // exponent, so they read back as reals; the tagged form has no decimals, and writes one as the
    // nearest real. With JSONForm::Plain, as described there.
    std::string toJSON(bool pretty = false, JSONForm form = JSONForm::Tagged) const;
    // None when the text is not JSON or nests deeper than 512 levels. Tagged: integers beyond 64
    // bits read as reals. Plain: as described at JSONForm; a member named twice keeps its last value.
    static std::optional<Value> fromJSON(std::string_view json, JSONForm form = JSONForm::Tagged);

    bool operator==(const Value&) const = default;

private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Data, platform::Date, Array, Dictionary, Decimal>
        v_;
};

}  // namespace platform
