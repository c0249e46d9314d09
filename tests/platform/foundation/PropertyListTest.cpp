// PropertyListTest.cpp — values through XML property lists and back, and what is not one.
#include <gtest/gtest.h>

#include "platform/foundation/PropertyList.h"

using platform::PropertyList;
using platform::Value;

TEST(PropertyListTest, ValuesRoundTripAndForeignTextIsRefused) {
    // The string mixes an accented letter, XML's reserved characters and an emoji, so both
    // escaping and encoding have to survive the trip.
    Value::Dictionary d = {{"name", Value("caf\u00E9 <&> \U0001F600")},
                           {"count", Value(42)},
                           {"neg", Value(-7)},
                           {"ratio", Value(0.25)},
                           {"yes", Value(true)},
                           {"no", Value(false)},
                           {"when", Value(platform::Date(1700000000))},
                           {"bytes", Value(Value::Data{0, 1, 2, 255})},
                           {"list", Value(Value::Array{Value("a"), Value(Value::Dictionary{{"k", Value(1)}})})},
                           {"empty", Value(Value::Array{})}};
    auto back = PropertyList::fromXML(PropertyList::toXML(Value(d)));
    // ASSERT rather than EXPECT, since the next line dereferences the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, Value(d));
    // Empty text, a foreign root, a key with no value after it and an unknown element inside a
    // plist must each give an empty result, not a partial value.
    for (const char* bad : {"", "<html/>", "<plist><dict><key>a</key></dict></plist>", "<plist><bogus/></plist>"})
        EXPECT_FALSE(PropertyList::fromXML(bad)) << bad;
}
