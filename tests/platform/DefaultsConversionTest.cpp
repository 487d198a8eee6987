// The typed readers of Defaults against every kind of stored value (the table in Defaults.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/Defaults.h"

namespace scrivlet::platform {
namespace {

using json = nlohmann::json;

class DefaultsConversion : public ::testing::Test {
protected:
    std::shared_ptr<MemoryDefaultsStore> store = std::make_shared<MemoryDefaultsStore>();
    Defaults d{store, "conversion.tests"};

    const std::string& put(const json& v) {
        static const std::string key = "k";
        d.set(key, v);
        return key;
    }
    static json binary(std::vector<std::uint8_t> bytes) { return json::binary(std::move(bytes)); }
};

// ---- boolValue ----

TEST_F(DefaultsConversion, BoolFromBooleans) {
    EXPECT_TRUE(d.boolValue(put(true)));
    EXPECT_FALSE(d.boolValue(put(false)));
}

TEST_F(DefaultsConversion, BoolFromNumbers) {
    EXPECT_TRUE(d.boolValue(put(1)));
    EXPECT_TRUE(d.boolValue(put(-3)));
    EXPECT_FALSE(d.boolValue(put(0)));
    EXPECT_TRUE(d.boolValue(put(std::uint64_t{18446744073709551615u})));
    EXPECT_TRUE(d.boolValue(put(0.5)));
    EXPECT_TRUE(d.boolValue(put(-0.001)));
    EXPECT_FALSE(d.boolValue(put(0.0)));
    EXPECT_FALSE(d.boolValue(put(-0.0)));
}

TEST_F(DefaultsConversion, BoolFromStrings) {
    for (const char* yes : {"true", "TRUE", "True", "yes", "YES", "yEs", "1", "-2", "+7", "0010", "99999999999999999999999"})
        EXPECT_TRUE(d.boolValue(put(yes))) << yes;
    for (const char* no : {"false", "no", "0", "-0", "+0", "000", "", " 1", "1 ", "1.5", "0x1", "y", "on", "truex",
                           "t", "-", "+"})
        EXPECT_FALSE(d.boolValue(put(no))) << '"' << no << '"';
}

TEST_F(DefaultsConversion, BoolFromOtherTypesAndAbsent) {
    EXPECT_FALSE(d.boolValue(put(json::array({true}))));
    EXPECT_FALSE(d.boolValue(put(json::object({{"a", true}}))));
    EXPECT_FALSE(d.boolValue(put(binary({1}))));
    EXPECT_FALSE(d.boolValue(put(nullptr)));
    EXPECT_FALSE(d.boolValue("absent"));
}

// ---- integerValue ----

TEST_F(DefaultsConversion, IntegerFromIntegers) {
    EXPECT_EQ(d.integerValue(put(42)), 42);
    EXPECT_EQ(d.integerValue(put(-42)), -42);
    EXPECT_EQ(d.integerValue(put(std::numeric_limits<std::int64_t>::min())), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d.integerValue(put(std::numeric_limits<std::int64_t>::max())), std::numeric_limits<std::int64_t>::max());
    // Unsigned values past the int64 range saturate.
    EXPECT_EQ(d.integerValue(put(std::uint64_t{18446744073709551615u})), std::numeric_limits<std::int64_t>::max());
}

TEST_F(DefaultsConversion, IntegerFromFloatsTruncatesTowardsZero) {
    EXPECT_EQ(d.integerValue(put(2.9)), 2);
    EXPECT_EQ(d.integerValue(put(-2.9)), -2);
    EXPECT_EQ(d.integerValue(put(0.999)), 0);
    EXPECT_EQ(d.integerValue(put(-0.999)), 0);
    EXPECT_EQ(d.integerValue(put(1e30)), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d.integerValue(put(-1e30)), std::numeric_limits<std::int64_t>::min());
}

TEST_F(DefaultsConversion, IntegerFromBooleans) {
    EXPECT_EQ(d.integerValue(put(true)), 1);
    EXPECT_EQ(d.integerValue(put(false)), 0);
}

TEST_F(DefaultsConversion, IntegerFromStrings) {
    EXPECT_EQ(d.integerValue(put("42")), 42);
    EXPECT_EQ(d.integerValue(put("-42")), -42);
    EXPECT_EQ(d.integerValue(put("+42")), 42);
    EXPECT_EQ(d.integerValue(put("  \t\n42")), 42);
    EXPECT_EQ(d.integerValue(put("42abc")), 42);
    EXPECT_EQ(d.integerValue(put("12.9")), 12);
    EXPECT_EQ(d.integerValue(put(" -7 apples")), -7);
    EXPECT_EQ(d.integerValue(put("007")), 7);
    EXPECT_EQ(d.integerValue(put("abc")), 0);
    EXPECT_EQ(d.integerValue(put("")), 0);
    EXPECT_EQ(d.integerValue(put("-")), 0);
    EXPECT_EQ(d.integerValue(put("- 5")), 0);
    EXPECT_EQ(d.integerValue(put("x5")), 0);
    EXPECT_EQ(d.integerValue(put(".5")), 0);
    EXPECT_EQ(d.integerValue(put("0x10")), 0);
    EXPECT_EQ(d.integerValue(put("99999999999999999999")), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(d.integerValue(put("-9223372036854775808")), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(d.integerValue(put("-99999999999999999999")), std::numeric_limits<std::int64_t>::min());
}

TEST_F(DefaultsConversion, IntegerFromOtherTypesAndAbsent) {
    EXPECT_EQ(d.integerValue(put(json::array({1}))), 0);
    EXPECT_EQ(d.integerValue(put(json::object({{"a", 1}}))), 0);
    EXPECT_EQ(d.integerValue(put(binary({1, 2}))), 0);
    EXPECT_EQ(d.integerValue(put(nullptr)), 0);
    EXPECT_EQ(d.integerValue("absent"), 0);
}

// ---- doubleValue ----

TEST_F(DefaultsConversion, DoubleFromNumbersAndBooleans) {
    EXPECT_DOUBLE_EQ(d.doubleValue(put(2.5)), 2.5);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(-7)), -7.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(std::uint64_t{1} << 63)), 9223372036854775808.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(true)), 1.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(false)), 0.0);
}

TEST_F(DefaultsConversion, DoubleFromStrings) {
    EXPECT_DOUBLE_EQ(d.doubleValue(put("2.5")), 2.5);
    EXPECT_DOUBLE_EQ(d.doubleValue(put("-2.5")), -2.5);
    EXPECT_DOUBLE_EQ(d.doubleValue(put("+2.5")), 2.5);
    EXPECT_DOUBLE_EQ(d.doubleValue(put("1e3")), 1000.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(".5")), 0.5);
    EXPECT_DOUBLE_EQ(d.doubleValue(put("42")), 42.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(" 3.25 ")), 3.25);  // white space around is allowed
    for (const char* bad : {"", "abc", "2.5x", "1,5", "inf", "nan", "-inf", "0x1p3", "--1", "+-1", "1e999", "."})
        EXPECT_DOUBLE_EQ(d.doubleValue(put(bad)), 0.0) << '"' << bad << '"';
}

TEST_F(DefaultsConversion, DoubleFromOtherTypesAndAbsent) {
    EXPECT_DOUBLE_EQ(d.doubleValue(put(json::array({1.5}))), 0.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(json::object())), 0.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(binary({}))), 0.0);
    EXPECT_DOUBLE_EQ(d.doubleValue(put(nullptr)), 0.0);
    EXPECT_DOUBLE_EQ(d.doubleValue("absent"), 0.0);
}

// ---- stringValue ----

TEST_F(DefaultsConversion, StringFromStringsAndNumbers) {
    EXPECT_EQ(d.stringValue(put("hello")), "hello");
    EXPECT_EQ(d.stringValue(put("")), "");
    EXPECT_EQ(d.stringValue(put(42)), "42");
    EXPECT_EQ(d.stringValue(put(-42)), "-42");
    EXPECT_EQ(d.stringValue(put(std::uint64_t{18446744073709551615u})), "18446744073709551615");
    EXPECT_EQ(d.stringValue(put(2.5)), "2.5");
    EXPECT_EQ(d.stringValue(put(-0.125)), "-0.125");
    EXPECT_EQ(d.stringValue(put(0.1)), "0.1");
    EXPECT_EQ(d.stringValue(put(3.0)), "3");
    EXPECT_EQ(d.stringValue(put(1e21)), "1000000000000000000000");  // decimal, not exponent form
    EXPECT_EQ(d.stringValue(put(1e-7)), "0.0000001");
}

TEST_F(DefaultsConversion, StringFromOtherTypesAndAbsent) {
    EXPECT_EQ(d.stringValue(put(true)), std::nullopt);
    EXPECT_EQ(d.stringValue(put(false)), std::nullopt);
    EXPECT_EQ(d.stringValue(put(json::array({"a"}))), std::nullopt);
    EXPECT_EQ(d.stringValue(put(json::object({{"a", "b"}}))), std::nullopt);
    EXPECT_EQ(d.stringValue(put(binary({'a'}))), std::nullopt);
    EXPECT_EQ(d.stringValue(put(nullptr)), std::nullopt);
    EXPECT_EQ(d.stringValue("absent"), std::nullopt);
}

// ---- stringArray ----

TEST_F(DefaultsConversion, StringArray) {
    EXPECT_EQ(d.stringArray(put(json::array({"a", "b"}))), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(d.stringArray(put(json::array())), std::vector<std::string>{});
    EXPECT_EQ(d.stringArray(put(json::array({"a", 1}))), std::nullopt);
    EXPECT_EQ(d.stringArray(put(json::array({json::array({"a"})}))), std::nullopt);
    EXPECT_EQ(d.stringArray(put("a")), std::nullopt);
    EXPECT_EQ(d.stringArray(put(1)), std::nullopt);
    EXPECT_EQ(d.stringArray(put(1.5)), std::nullopt);
    EXPECT_EQ(d.stringArray(put(true)), std::nullopt);
    EXPECT_EQ(d.stringArray(put(json::object({{"a", "b"}}))), std::nullopt);
    EXPECT_EQ(d.stringArray(put(binary({'a'}))), std::nullopt);
    EXPECT_EQ(d.stringArray("absent"), std::nullopt);
}

// ---- dictionary ----

TEST_F(DefaultsConversion, Dictionary) {
    json obj = {{"a", 1}, {"b", {{"c", "d"}}}};
    EXPECT_EQ(d.dictionary(put(obj)), obj);
    EXPECT_EQ(d.dictionary(put(json::object())), json::object());
    EXPECT_EQ(d.dictionary(put(json::array({1}))), std::nullopt);
    EXPECT_EQ(d.dictionary(put("{}")), std::nullopt);
    EXPECT_EQ(d.dictionary(put(1)), std::nullopt);
    EXPECT_EQ(d.dictionary(put(1.5)), std::nullopt);
    EXPECT_EQ(d.dictionary(put(true)), std::nullopt);
    EXPECT_EQ(d.dictionary(put(binary({'a'}))), std::nullopt);
    EXPECT_EQ(d.dictionary("absent"), std::nullopt);
}

// ---- data ----

TEST_F(DefaultsConversion, Data) {
    EXPECT_EQ(d.data(put(binary({0, 1, 255}))), std::string("\0\1\xff", 3));
    EXPECT_EQ(d.data(put(binary({}))), std::string());
    EXPECT_EQ(d.data(put("bytes")), std::nullopt);
    EXPECT_EQ(d.data(put(1)), std::nullopt);
    EXPECT_EQ(d.data(put(1.5)), std::nullopt);
    EXPECT_EQ(d.data(put(true)), std::nullopt);
    EXPECT_EQ(d.data(put(json::array({0, 1}))), std::nullopt);
    EXPECT_EQ(d.data(put(json::object())), std::nullopt);
    EXPECT_EQ(d.data("absent"), std::nullopt);
}

// ---- object (raw) and the typed writers ----

TEST_F(DefaultsConversion, RawObjectAndHas) {
    EXPECT_FALSE(d.has("k"));
    EXPECT_EQ(d.object("k"), std::nullopt);
    put(nullptr);
    EXPECT_TRUE(d.has("k"));  // a stored null is a value
    EXPECT_EQ(d.object("k"), json(nullptr));
}

TEST_F(DefaultsConversion, TypedWritersStoreTheirTypes) {
    d.setBool("b", true);
    d.setInteger("i", -5);
    d.setDouble("f", 0.25);
    d.setString("s", "text");
    d.setStringArray("a", {"x", "y"});
    d.setData("d", std::string("\0z", 2));
    EXPECT_EQ(d.object("b"), json(true));
    EXPECT_TRUE(d.object("i")->is_number_integer());
    EXPECT_EQ(d.integerValue("i"), -5);
    EXPECT_TRUE(d.object("f")->is_number_float());
    EXPECT_EQ(d.object("s"), json("text"));
    EXPECT_EQ(d.object("a"), json::array({"x", "y"}));
    EXPECT_TRUE(d.object("d")->is_binary());
    EXPECT_EQ(d.data("d"), std::string("\0z", 2));
    EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b", "d", "f", "i", "s"}));
    d.remove("b");
    EXPECT_FALSE(d.has("b"));
}

}  // namespace
}  // namespace scrivlet::platform
