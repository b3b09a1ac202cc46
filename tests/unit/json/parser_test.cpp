#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "json/strconv.h"
#include "json_test_support.h"

using namespace jsonlib;
using jsontest::Value;

namespace {

struct ErrorCase {
  const char* input;
  std::size_t flags;
  const char* text;
  int line, column, position;
};

// Messages, lines, columns (characters) and positions (bytes) of failed parses.
const ErrorCase kErrorCases[] = {
    {"", 0, "'[' or '{' expected near end of file", 1, 0, 0},
    {"1", 0, "'[' or '{' expected near '1'", 1, 1, 1},
    {"  \n ", 0, "'[' or '{' expected near end of file", 2, 1, 4},
    {"[01]", 0, "invalid token near '0'", 1, 2, 2},
    {"[1.]", 0, "invalid token near '1.'", 1, 3, 3},
    {"[1e]", 0, "invalid token near '1e'", 1, 3, 3},
    {"[1e+]", 0, "invalid token near '1e+'", 1, 4, 4},
    {"[-]", 0, "invalid token near '-'", 1, 2, 2},
    {"[-a]", 0, "invalid token near '-'", 1, 2, 2},
    {"[99999999999999999999]", 0, "too big integer near '99999999999999999999'", 1, 21, 21},
    {"[-99999999999999999999]", 0, "too big negative integer", 1, 22, 22},
    {"[1e400]", 0, "real number overflow near '1e400'", 1, 6, 6},
    {"[-1e400]", 0, "real number overflow near '-1e400'", 1, 7, 7},
    {"{\"a\":1,\"a\":2}", 1, "duplicate object key near '\"a\"'", 1, 10, 10},
    {"{\"a\":1,}", 0, "string or '}' expected near '}'", 1, 8, 8},
    {"[1 2]", 0, "']' expected near '2'", 1, 4, 4},
    {"[\"\\u0000\"]", 0, "\\u0000 is not allowed without JSON_ALLOW_NUL near '\"\\u0000\"'", 1, 9, 9},
    {"[\"\\uDE00\"]", 0, "invalid Unicode '\\uDE00' near '\"\\uDE00\"'", 1, 9, 9},
    {"[\"\\uD83D\"]", 0, "invalid Unicode '\\uD83D' near '\"\\uD83D\"'", 1, 9, 9},
    {"[\"\\uD83Dx\"]", 0, "invalid Unicode '\\uD83D' near '\"\\uD83Dx\"'", 1, 10, 10},
    {"[\"\\uD83D\\u0041\"]", 0, "invalid Unicode '\\uD83D\\u0041' near '\"\\uD83D\\u0041\"'", 1, 15, 15},
    {"[\"ab\xff\"]", 0, "unable to decode byte 0xff near '\"ab'", 1, 4, 4},
    {"[\"\xc0\x80\"]", 0, "unable to decode byte 0xc0 near '\"'", 1, 2, 2},
    {"[\"a\tb\"]", 0, "control character 0x9 near '\"a'", 1, 3, 3},
    {"[\"a\nb\"]", 0, "unexpected newline near '\"a'", 1, 3, 3},
    {"[1] \n x", 0, "end of file expected near 'x'", 2, 2, 7},
    {"[\"abc", 0, "premature end of input near '\"abc'", 1, 5, 5},
    {"[\"\\x\"]", 0, "invalid escape near '\"\\x'", 1, 4, 4},
    {"[\"\\u12G4\"]", 0, "invalid escape near '\"\\u12G'", 1, 7, 7},
    {"[\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, "premature end of input", 1, 35, 35},
    {"[tru]", 0, "invalid token near 'tru'", 1, 4, 4},
    {"[truex]", 0, "invalid token near 'truex'", 1, 6, 6},
    {"{\"a\" 1}", 0, "':' expected near '1'", 1, 6, 6},
    {"{\"a\":1 \"b\"}", 0, "'}' expected near '\"b\"'", 1, 10, 10},
    {"{1:2}", 0, "string or '}' expected near '1'", 1, 2, 2},
    {"[1,]", 0, "unexpected token near ']'", 1, 4, 4},
    {"[1,", 0, "']' expected near end of file", 1, 3, 3},
    {"[", 0, "']' expected near end of file", 1, 1, 1},
    {"{", 0, "string or '}' expected near end of file", 1, 1, 1},
    {"]", 0, "'[' or '{' expected near ']'", 1, 1, 1},
    {"\xff", 0, "unable to decode byte 0xff", 1, 0, 0},
    {"[\xe2\x82]", 0, "unable to decode byte 0xe2", 1, 1, 1},
    {"[\xf5]", 0, "unable to decode byte 0xf5", 1, 1, 1},
    {"[\"\xe2\x82\xac\", x]", 0, "invalid token near 'x'", 1, 7, 9},
    {"[\n\n  @]", 0, "invalid token near '@'", 3, 3, 6},
    {"[\"\xe2\x82\xac\xe2\x82\xac\" x]", 0, "']' expected near 'x'", 1, 7, 11},
    {"{\"a\\u0000b\":1}", 0, "NUL byte in object key not supported near '\"a\\u0000b\"'", 1, 11, 11},
    {"[:]", 0, "unexpected token near ':'", 1, 2, 2},
    {"[1]]", 0, "end of file expected near ']'", 1, 4, 4},
    {"[1}", 0, "']' expected near '}'", 1, 3, 3},
    {"[1.5e]", 0, "invalid token near '1.5e'", 1, 5, 5},
    {"[0x1]", 0, "']' expected near 'x'", 1, 3, 3},
    {"[.5]", 0, "invalid token near '.'", 1, 2, 2},
    {"[1E+2, \"x\"  y", 0, "']' expected near 'y'", 1, 13, 13},
    {"[\"\\uD800\\uDBFF\"]", 0, "invalid Unicode '\\uD800\\uDBFF' near '\"\\uD800\\uDBFF\"'", 1, 15, 15},
    {"[\x01]", 0, "invalid token near ''", 1, 2, 2},
};

}  // namespace

TEST(JsonParserErrors, MessagesAndPlacesAreExact) {
  for (const auto& c : kErrorCases) {
    json_error_record error;
    const Value v(json_loadb(c.input, std::strlen(c.input), c.flags, &error));
    EXPECT_FALSE(v) << c.input;
    EXPECT_STREQ(error.text, c.text) << c.input;
    EXPECT_EQ(error.line, c.line) << c.input;
    EXPECT_EQ(error.column, c.column) << c.input;
    EXPECT_EQ(error.position, c.position) << c.input;
    EXPECT_STREQ(error.source, "<buffer>");
  }
}

TEST(JsonParserErrors, SourcesAndArgumentFailures) {
  json_error_record error;
  EXPECT_EQ(json_loads(nullptr, 0, &error), nullptr);
  EXPECT_STREQ(error.text, "wrong arguments");
  EXPECT_EQ(error.line, -1);
  EXPECT_EQ(error.position, 0);
  EXPECT_STREQ(error.source, "<string>");
  EXPECT_EQ(json_load_file("/nonexistent/x.json", 0, &error), nullptr);
  EXPECT_STREQ(error.text, "unable to open /nonexistent/x.json: No such file or directory");
  const std::string long_path = "/" + std::string(99, 'p');
  json_load_file(long_path.c_str(), 0, &error);
  EXPECT_EQ(std::string(error.source), "..." + long_path.substr(long_path.size() - 76));
  // The first message stays.
  const std::string first = error.text;
  jsonp_error_set(&error, 5, 5, 5, "%s", "second");
  EXPECT_EQ(error.text, first);
  EXPECT_EQ(error.line, -1);
  // A token over 20 bytes gives its message alone.
  json_loads(("[1" + std::string(25, 'x') + "]").c_str(), 0, &error);
  EXPECT_STREQ(error.text, "']' expected");
}

TEST(JsonParserErrors, DepthIsBoundedAt2048Containers) {
  const auto nested = [](std::size_t n, const std::string& inside) {
    return std::string(n, '[') + inside + std::string(n, ']');
  };
  EXPECT_TRUE(jsontest::parse(nested(2048, "1")));
  EXPECT_TRUE(jsontest::parse(nested(2048, "")));
  json_error_record error;
  EXPECT_FALSE(jsontest::parse(nested(2049, ""), 0, &error));
  EXPECT_STREQ(error.text, "maximum parsing depth reached near '['");
  EXPECT_EQ(error.position, 2049);
  EXPECT_FALSE(jsontest::parse(std::string(100000, '['), 0, &error));
  EXPECT_STREQ(error.text, "maximum parsing depth reached near '['");
  std::string objects;
  for (int i = 0; i < 2049; ++i) objects += "{\"a\":";
  EXPECT_FALSE(jsontest::parse(objects, 0, &error));
  EXPECT_STREQ(error.text, "maximum parsing depth reached near '{'");
  // What parses also dumps, copies, compares and frees.
  const auto deep = jsontest::parse(nested(2047, "{\"k\":[1]}"));
  EXPECT_FALSE(deep);
  const auto deepest = jsontest::parse(nested(2047, "{\"k\":1}"));
  ASSERT_TRUE(deepest);
  EXPECT_EQ(jsontest::dump(deepest.get(), JSONLIB_COMPACT), nested(2047, "{\"k\":1}"));
  const Value copy(json_deep_copy(deepest.get()));
  EXPECT_TRUE(json_equal(copy.get(), deepest.get()));
}

TEST(JsonParser, NumbersKeepTheirLiteralText) {
  const auto doc = jsontest::parse("[1.50, -0, 1E+2, 1e-400, 1e-310, 123456789012]");
  ASSERT_TRUE(doc);
  const auto at = [&](std::size_t i) { return json_array_get(doc.get(), i); };
  EXPECT_EQ(at(0)->kind, JSONLIB_REAL);
  EXPECT_STREQ(json_number_value_as_string(at(0)), "1.50");
  EXPECT_EQ(at(1)->kind, JSONLIB_INTEGER);
  EXPECT_EQ(json_integer_value(at(1)), 0);
  EXPECT_STREQ(json_number_value_as_string(at(1)), "-0");
  EXPECT_STREQ(json_number_value_as_string(at(2)), "1E+2");
  EXPECT_EQ(json_real_value(at(3)), 0.0);
  EXPECT_STREQ(json_number_value_as_string(at(3)), "1e-400");
  EXPECT_EQ(json_real_value(at(4)), 1e-310);  // a subnormal is a number
  EXPECT_EQ(json_integer_value(at(5)), 123456789012);
  EXPECT_EQ(jsontest::dump(doc.get()), "[1.50, -0, 1E+2, 1e-400, 1e-310, 123456789012]");
  const auto as_real = jsontest::parse("[7]", JSONLIB_DECODE_INT_AS_REAL);
  EXPECT_EQ(json_array_get(as_real.get(), 0)->kind, JSONLIB_REAL);
  EXPECT_STREQ(json_number_value_as_string(json_array_get(as_real.get(), 0)), "7");
  const auto any = jsontest::parse("1", JSONLIB_DECODE_ANY);
  EXPECT_EQ(json_integer_value(any.get()), 1);
  int64_t smallest = 0;
  EXPECT_EQ(jsonp_strtoint("-9223372036854775808", 20, &smallest), 0);
  EXPECT_EQ(smallest, INT64_MIN);
}

TEST(JsonParser, NumberTextsOver400BytesFailWithoutCutting) {
  json_error_record error;
  const std::string digits(400, '1');
  EXPECT_FALSE(jsontest::parse("[0." + digits + "]", 0, &error));
  EXPECT_STREQ(error.text, "number text too long");
  const auto fits = jsontest::parse("[0." + digits.substr(2) + "]");
  ASSERT_TRUE(fits);
  EXPECT_EQ(std::strlen(json_number_value_as_string(json_array_get(fits.get(), 0))), 400u);
}

TEST(JsonParser, StringsObjectsAndFlags) {
  const auto emoji = jsontest::parse(R"(["\uD83D\uDE00", "\u00e9\/\"\\\b\f\n\r\t"])");
  ASSERT_TRUE(emoji);
  EXPECT_STREQ(json_string_value(json_array_get(emoji.get(), 0)), "\xF0\x9F\x98\x80");
  EXPECT_STREQ(json_string_value(json_array_get(emoji.get(), 1)), "\xC3\xA9/\"\\\b\f\n\r\t");
  const auto nul = jsontest::parse(R"(["\u0000"])", JSONLIB_ALLOW_NUL);
  ASSERT_TRUE(nul);
  EXPECT_EQ(json_string_length(json_array_get(nul.get(), 0)), 1u);
  const auto twice = jsontest::parse(R"({"a":1,"b":0,"a":2})");
  EXPECT_EQ(json_object_size(twice.get()), 2u);
  EXPECT_EQ(json_integer_value(json_object_get(twice.get(), "a")), 2);
  EXPECT_EQ(jsontest::dump(twice.get(), JSONLIB_PRESERVE_ORDER), R"({"a": 2, "b": 0})");
  EXPECT_TRUE(jsontest::parse("[1] \r\n\t "));
  json_error_record error;
  EXPECT_TRUE(Value(json_loads("[1] x", JSONLIB_DISABLE_EOF_CHECK, &error)));
  EXPECT_EQ(error.position, 3);  // bytes consumed, the look-ahead put back
}
