// Property-list values: the JSON form must give back exactly what was stored (types included), and
// the lenient readings must follow the platform's rules for settings written as text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

using platform::Date;
using platform::Value;

namespace {

Value roundTrip(const Value& v, bool pretty = false) {
    auto back = Value::fromJSON(v.toJSON(pretty));
    EXPECT_TRUE(back.has_value()) << v.toJSON();
    return back.value_or(Value("<unreadable>"));
}

}  // namespace

TEST(ValueJSON, RoundTripKeepsEveryTypeApart) {
    Value::Dictionary tagLike{{"$data", "AAEC"}};  // a plain dictionary that looks like a data tag
    Value::Dictionary inner{
        {"$data", Value::Data{1, 2}}, {"$date", 5},      {"$real", "nan"},     {"$", "dollar"},
        {"$$x", "two dollars"},       {"", "empty key"}, {"tagLike", tagLike},
    };
    Value tree(Value::Dictionary{
        {"bool", true},
        {"one", 1},
        {"two", 2},
        {"twoReal", 2.0},
        {"negZeroReal", -0.0},
        {"big", std::numeric_limits<int64_t>::max()},
        {"small", std::numeric_limits<int64_t>::min()},
        {"text12", "12"},
        {"number12", 12},
        {"textTrue", "true"},
        {"unicode", "caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"data", Value::Data{0, 0xFF, 0x10, 0x80, 0x7F}},
        {"emptyData", Value::Data{}},
        {"date", Date(1234567890.123456)},
        {"null", nullptr},
        {"emptyArray", Value::Array{}},
        {"emptyDict", Value::Dictionary{}},
        {"nested", Value::Array{Value::Array{1, "1", true, 1.5}, inner, Value::Array{}}},
    });

    for (bool pretty : {false, true}) {
        Value back = roundTrip(tree, pretty);
        // Value equality compares the stored type first, so this also proves bool != 1 and 2 != 2.0.
        EXPECT_EQ(back, tree) << tree.toJSON(true);
    }

    Value back = roundTrip(tree);
    EXPECT_TRUE(back["bool"].isBool());
    EXPECT_TRUE(back["one"].isInteger());
    EXPECT_TRUE(back["twoReal"].isReal());
    EXPECT_TRUE(back["text12"].isString());
    EXPECT_TRUE(back["number12"].isInteger());
    ASSERT_TRUE(back["date"].isDate());
    EXPECT_EQ(back["date"].asDate()->timeIntervalSince1970(), 1234567890.123456);
    const Value& nestedInner = (*back["nested"].asArray())[1];
    EXPECT_TRUE(nestedInner["$data"].isData());
    EXPECT_TRUE(nestedInner["tagLike"].isDictionary());
    EXPECT_TRUE(nestedInner["tagLike"]["$data"].isString());

    // Top-level values that are not containers travel too.
    for (const Value& v : {Value(false), Value(0), Value(0.0), Value(""), Value(Value::Data{}), Value(),
                           Value(Date(-0.25)), Value(1e300), Value(5e-324)})
        EXPECT_EQ(roundTrip(v), v) << v.toJSON();
}

TEST(ValueJSON, NonFiniteRealsStayReals) {
    const double cases[] = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN()};
    for (double d : cases) {
        Value back = roundTrip(Value(Value::Array{d}));
        ASSERT_TRUE(back.isArray());
        const Value& item = back.asArray()->at(0);
        ASSERT_TRUE(item.isReal()) << d;
        if (std::isnan(d)) EXPECT_TRUE(std::isnan(*item.asReal()));
        else EXPECT_EQ(*item.asReal(), d);
    }
}

TEST(ValueJSON, ReadsForeignNumbersByTheirForm) {
    EXPECT_EQ(Value::fromJSON("1"), Value(1));
    EXPECT_EQ(Value::fromJSON("1.0"), Value(1.0));
    EXPECT_EQ(Value::fromJSON("true"), Value(true));
    EXPECT_EQ(Value::fromJSON(" \"x\" "), Value("x"));
    EXPECT_EQ(Value::fromJSON("9223372036854775807"), Value(std::numeric_limits<int64_t>::max()));
    // Integers beyond 64 bits become reals rather than wrapping.
    for (const char* text : {"18446744073709551615", "100000000000000000000000", "-9223372036854775809"}) {
        auto v = Value::fromJSON(text);
        ASSERT_TRUE(v && v->isReal()) << text;
        EXPECT_DOUBLE_EQ(*v->asReal(), std::stod(text)) << text;
    }
}

// File names are bytes: a name that is not UTF-8 must come back as the very same bytes, as a
// value and as a key, and never as another, valid text; valid text is written as it always was.
TEST(ValueJSON, TextThatIsNotUtf8KeepsItsBytesAndMeetsNoValidText) {
    struct Case {
        const char* what;
        std::string bytes;
        const char* written;  // its JSON text as a value
    };
    const Case cases[] = {
        {"a Latin-1 byte", "/.Caf\xE9", R"({"$bytes":"/.Caf%E9"})"},
        {"a lone continuation byte", "/x\x80y", R"({"$bytes":"/x%80y"})"},
        {"an overlong sequence",
         "/a\xC0\xAF"
         "b",
         R"({"$bytes":"/a%C0%AFb"})"},
        {"a cut sequence at the end", "/\xE6\x97", R"({"$bytes":"/%E6%97"})"},
        {"a percent sign beside a bad byte", "100%\xFF", R"({"$bytes":"100%25%FF"})"},
        {"valid UTF-8 beside a bad byte", "\xE6\x97\xA5\xFF", "{\"$bytes\":\"\xE6\x97\xA5%FF\"}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Value(c.bytes).toJSON(), c.written);
        EXPECT_EQ(roundTrip(Value(c.bytes)), Value(c.bytes));
        Value keyed(Value::Dictionary{{c.bytes, c.bytes}});
        EXPECT_EQ(roundTrip(keyed), keyed) << keyed.toJSON();
        EXPECT_EQ(roundTrip(Value(Value::Array{keyed, c.bytes})), Value(Value::Array{keyed, c.bytes}));
    }

    // The texts a bad name could be mistaken for are entries of their own, each read back as it was.
    Value::Dictionary table{
        {"/.Caf\xE9", 1},          {"/.Caf%E9", 2},  {"$bytes:/.Caf%E9", 3}, {"/.Caf\xEF\xBF\xBD", 4},
        {"$bytes", "a valid key"}, {"/.Caf\xE8", 5}, {"/.Caf\xC3\xA9", 6},
    };
    EXPECT_EQ(roundTrip(Value(table)), Value(table)) << Value(table).toJSON();
    EXPECT_EQ(roundTrip(Value(table), true), Value(table));
    EXPECT_EQ(roundTrip(Value(Value::Dictionary{{"$bytes", "/x"}})), Value(Value::Dictionary{{"$bytes", "/x"}}));

    // Valid UTF-8, "%" and "$" included, is written exactly as before.
    EXPECT_EQ(Value(Value::Dictionary{{"/.Caf\xC3\xA9", "100%"}, {"$bytes:x", "y"}}).toJSON(),
              "{\"$$bytes:x\":\"y\",\"/.Caf\xC3\xA9\":\"100%\"}");
}

TEST(ValueJSON, MalformedTextOrBadTagGivesNone) {
    const char* cases[] = {
        "",
        "{",
        "[1,]",
        "{\"a\":1}x",
        "nul",
        "{'a':1}",
        "{\"$data\":\"!!!!\"}",  // not Base64
        "{\"$data\":\"AAE\"}",   // wrong length
        "{\"$data\":5}",
        "{\"$date\":\"yesterday\"}",
        "{\"$real\":\"huge\"}",
        "{\"$real\":1}",
        "{\"$unknown\":1}",
        "{\"$\":1}",                      // a lone "$" key is written as "$$"
        "{\"$data\":\"AAEC\",\"x\":1}",   // a tag among other keys is no tag, and unescaped
        "[1,{\"a\":{\"$data\":\"A\"}}]",  // a bad tag deep inside spoils the whole document
        "{\"$bytes\":5}",
        "{\"$bytes\":\"/.Caf%E\"}",  // a cut escape
        "{\"$bytes\":\"/.Caf\"}",    // UTF-8 after all: a second spelling of a valid text
        "{\"$bytes\":\"/.Caf%C3%A9\"}",
        "{\"$bytes:/.Caf\":1}",
        "{\"$bytes:%zz\":1}",
        "{\"$bytes:\":1}",
    };
    for (const char* text : cases) EXPECT_FALSE(Value::fromJSON(text).has_value()) << text;

    // Nesting: a few hundred levels read, a hostile depth is refused instead of exhausting the stack.
    auto nested = [](size_t depth, const char* open, const char* inner, const char* close) {
        std::string s;
        for (size_t i = 0; i < depth; ++i) s += open;
        s += inner;
        for (size_t i = 0; i < depth; ++i) s += close;
        return s;
    };
    EXPECT_TRUE(Value::fromJSON(nested(500, "[", "1", "]")).has_value());
    EXPECT_TRUE(Value::fromJSON(nested(500, "{\"a\":", "1", "}")).has_value());
    EXPECT_FALSE(Value::fromJSON(nested(200000, "[", "", "]")).has_value());
    EXPECT_FALSE(Value::fromJSON(nested(200000, "{\"a\":", "1", "}")).has_value());
}

// A document of others' making (the address book) is read as any JSON reader reads it and written
// back as it was: no member is one of the settings' tags, and no number is rounded.
TEST(ValuePlainJSON, EveryMemberAndNumberIsReadAndWrittenBackAsItWas) {
    using Form = Value::JSONForm;
    const struct {
        const char* text;
        Value::Type type;  // of the first element
    } cases[] = {
        {R"([{"$ref":"#/x"}])", Value::Type::Dictionary},
        {R"([{"$date":"yesterday"}])", Value::Type::Dictionary},
        {R"([{"$bytes":"B%E4ker","$data":5}])", Value::Type::Dictionary},
        {R"([{"$$x":{"$":[]}}])", Value::Type::Dictionary},
        {"[18446744073709551615]", Value::Type::Decimal},
        {"[123456789012345678901234567890]", Value::Type::Decimal},
        {"[-9223372036854775809]", Value::Type::Decimal},
        {"[0.10000000000000000001]", Value::Type::Decimal},
        {"[1e5]", Value::Type::Decimal},
        {"[9223372036854775807]", Value::Type::Integer},
        {"[-12]", Value::Type::Integer},
        {"[1.5]", Value::Type::Real},
        {"[1e+20]", Value::Type::Real},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto v = Value::fromJSON(c.text, Form::Plain);
        ASSERT_TRUE(v && v->isArray() && v->asArray()->size() == 1u);
        EXPECT_EQ(v->asArray()->at(0).type(), c.type);
        EXPECT_EQ(v->toJSON(false, Form::Plain), c.text);
    }
    // A decimal reads as the number it is.
    const Value big = Value::fromJSON("18446744073709551615", Form::Plain).value_or(Value());
    EXPECT_EQ(big.stringValue(), "18446744073709551615");
    EXPECT_EQ(big.integerValue(), std::numeric_limits<int64_t>::max());
    EXPECT_DOUBLE_EQ(big.doubleValue(), 18446744073709551615.0);
    EXPECT_TRUE(big.boolValue());
    EXPECT_TRUE(big.isNumber());
    EXPECT_EQ(Value::fromJSON("1e5", Form::Plain).value_or(Value()).integerValue(), 100000);
    EXPECT_FALSE(Value::fromJSON("0e5", Form::Plain).value_or(Value(true)).boolValue());
    // A member named twice keeps its last value, as the tagged reader does.
    EXPECT_EQ(Value::fromJSON(R"({"a":1,"a":2})", Form::Plain), Value(Value::Dictionary{{"a", 2}}));
}

TEST(ValuePlainJSON, LaysOutAsTheTaggedFormAndKeepsWhatPlainJSONCannotHoldTagged) {
    using Form = Value::JSONForm;
    const Value tree(Value::Dictionary{
        {"b", Value::Array{1, "two", 3.5, nullptr, true, Value::Array{}, Value::Dictionary{}}},
        {"a", Value::Dictionary{{"x", "caf\xC3\xA9 \"q\"\n"}}},
    });
    for (bool pretty : {false, true}) EXPECT_EQ(tree.toJSON(pretty, Form::Plain), tree.toJSON(pretty)) << pretty;
    // Text that is not UTF-8, data, a date and an infinite real in the settings' tags; a key that
    // begins with "$" as it is.
    const Value odd(Value::Dictionary{{"$k", Value::Array{"B\xE4ker", Value::Data{1, 2, 3}, platform::Date(5),
                                                          std::numeric_limits<double>::infinity()}}});
    EXPECT_EQ(odd.toJSON(false, Form::Plain),
              R"({"$k":[{"$bytes":"B%E4ker"},{"$data":"AQID"},{"$date":5.0},{"$real":"inf"}]})");
}

TEST(ValuePlainJSON, MalformedOrTooDeepTextGivesNone) {
    using Form = Value::JSONForm;
    for (const char* text : {"", "{", "[1,]", "{\"a\":1}x", "{'a':1}"})
        EXPECT_FALSE(Value::fromJSON(text, Form::Plain).has_value()) << text;
    auto nested = [](size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    EXPECT_TRUE(Value::fromJSON(nested(500), Form::Plain).has_value());
    EXPECT_FALSE(Value::fromJSON(nested(200000), Form::Plain).has_value());
}

TEST(ValueReadings, LenientConversionsFollowThePlatform) {
    constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
    constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
    struct Case {
        Value value;
        int64_t integer;
        double real;
        bool boolean;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        // Text: white space, a sign, the longest run of digits.
        {"12abc", 12, 12.0, true, "12abc"},
        {" -7", -7, -7.0, true, " -7"},
        {"\t\n +0012", 12, 12.0, true, "\t\n +0012"},
        {"3.9", 3, 3.9, true, "3.9"},
        {"-0.5", 0, -0.5, false, "-0.5"},
        {"1e3", 1, 1000.0, true, "1e3"},
        {"abc", 0, 0.0, false, "abc"},
        {"", 0, 0.0, false, ""},
        {"- 5", 0, 0.0, false, "- 5"},
        {"99999999999999999999", kMax, 1e20, true, "99999999999999999999"},
        {"-99999999999999999999", kMin, -1e20, true, "-99999999999999999999"},
        {"9223372036854775807", kMax, 9223372036854775807.0, true, "9223372036854775807"},
        {"-9223372036854775808", kMin, -9223372036854775808.0, true, "-9223372036854775808"},
        // Text read as a flag.
        {"YES", 0, 0.0, true, "YES"},
        {"yes", 0, 0.0, true, "yes"},
        {"true", 0, 0.0, true, "true"},
        {"T", 0, 0.0, true, "T"},
        {"  y", 0, 0.0, true, "  y"},
        {"1", 1, 1.0, true, "1"},
        {"0", 0, 0.0, false, "0"},
        {"000", 0, 0.0, false, "000"},
        {"-0009", -9, -9.0, true, "-0009"},
        {"no", 0, 0.0, false, "no"},
        {"NO", 0, 0.0, false, "NO"},
        {"false", 0, 0.0, false, "false"},
        // Numbers.
        {true, 1, 1.0, true, "1"},
        {false, 0, 0.0, false, "0"},
        {42, 42, 42.0, true, "42"},
        {-3, -3, -3.0, true, "-3"},
        {0, 0, 0.0, false, "0"},
        {2.75, 2, 2.75, true, "2.75"},
        {-2.75, -2, -2.75, true, "-2.75"},
        {0.5, 0, 0.5, true, "0.5"},
        {2.0, 2, 2.0, true, "2"},
        {1e300, kMax, 1e300, true, "1e+300"},
        {-1e300, kMin, -1e300, true, "-1e+300"},
        // Others.
        {Value(), 0, 0.0, false, std::nullopt},
        {Value::Data{1}, 0, 0.0, false, std::nullopt},
        {Value::Array{1}, 0, 0.0, false, std::nullopt},
        {Value::Dictionary{{"a", 1}}, 0, 0.0, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toJSON());
        EXPECT_EQ(c.value.integerValue(), c.integer);
        EXPECT_DOUBLE_EQ(c.value.doubleValue(), c.real);
        EXPECT_EQ(c.value.boolValue(), c.boolean);
        EXPECT_EQ(c.value.stringValue(), c.text);
    }

    Value nan(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(nan.integerValue(), 0);
    EXPECT_EQ(Value(Date(12.5)).doubleValue(), 12.5);
    EXPECT_TRUE(Value(Value::Dictionary{{"k", 5}})["k"].isInteger());
    EXPECT_TRUE(Value(5)["k"].isNull());
}
