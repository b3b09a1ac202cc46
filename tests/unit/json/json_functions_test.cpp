/*
 * Calls the JSON functions through the plugin interface and compares each answer's text, number,
 * native type, code or last error with exact values. A query whose JSON does not parse leaves a
 * description behind, which a separate function reads, so state passes from one call to the next
 * and the order of calls within a test matters. The encoder is checked both through the plugin
 * call and directly on VLJSON::encode, and array sizes have a function of their own.
 */
#include "json/json_functions.h"

#include <gtest/gtest.h>

#include <string>

#include "json/load.h"
#include "json/vljson.h"
#include "support/plugin_call.h"

using vltest::call;

namespace {

vltest::Result path_query(const std::string& json, const std::string& path) {
  return call(VL_JSONPath_Deprecated, 300, {vltest::text(json), vltest::text(path)});
}

// Takes no argument because the text comes from state left by the call before it. It is empty
// after a success and also after a failure that is no parse error, such as a path that finds
// nothing.
std::string description() { return call(VL_JSON_Error_Description_Deprecated, 301).text; }

}  // namespace

TEST(JsonPathFunction, AnswersByKind) {
  const std::string doc = R"({"price":1.50,"name":"n\u00e9","yes":true,"no":false,"nil":null,
      "obj":{"a":1,"f":[1,2]},"big":1E+2})";
  EXPECT_EQ(path_query(doc, "$.price").text, "1.50");
  EXPECT_EQ(path_query(doc, "$.big").text, "1E+2");
  EXPECT_EQ(path_query(doc, "$.name").text, "n\xC3\xA9");
  const auto yes = path_query(doc, "$.yes");
  EXPECT_EQ(yes.native_type, 2);
  EXPECT_EQ(yes.number, 1);
  EXPECT_EQ(path_query(doc, "$.no").number, 0);
  // A JSON null answers native type 0, just as a missing path does. Only last_error separates the
  // two: 0 here, 2 for the missing path in the next test.
  const auto nil = path_query(doc, "$.nil");
  EXPECT_EQ(nil.code, 0);
  EXPECT_EQ(nil.last_error, 0);
  EXPECT_EQ(nil.native_type, 0);
  // The dump puts f before a although the input has a first, so this line pins member order and
  // spacing as well as content.
  EXPECT_EQ(path_query(doc, "$.obj").text, R"({"f": [1, 2], "a": 1})");
}

TEST(JsonPathFunction, FailuresLeaveTheirCodeAndDescription) {
  const auto missing = path_query(R"({"a":1})", "$.b");
  EXPECT_EQ(missing.last_error, 2);
  EXPECT_EQ(missing.native_type, 0);
  EXPECT_EQ(description(), "");
  const auto bad = path_query("{\n  \"a\": x}", "$.a");
  EXPECT_EQ(bad.last_error, 1);
  EXPECT_EQ(description(), "Error: invalid token near 'x'\nLine: 2\nColumn: 8\nPosition: 10\n");
  // The description survives reading it, and the next call clears it.
  EXPECT_EQ(description(), "Error: invalid token near 'x'\nLine: 2\nColumn: 8\nPosition: 10\n");
  path_query("5", "$");
  EXPECT_EQ(description(), "Error: '[' or '{' expected near '5'\nLine: 1\nColumn: 1\nPosition: 1\n");
  path_query("[]", "$");
  EXPECT_EQ(description(), "");
}

TEST(JsonPathFunction, TheDescriptionIsValidTextWhenTheNearTextEndsInsideACharacter) {
  // The lexer saves the lead byte of the character after the backslash, and stops there.
  const std::string broken = "[\"\\\xC3\xA9\"]";
  jsonlib::json_error_record record;
  ASSERT_EQ(jsonlib::json_loads(broken.c_str(), 0, &record), nullptr);
  EXPECT_STREQ(record.text, "invalid escape near '\"\\\xC3'");  // the record is jansson's
  EXPECT_EQ(path_query(broken, "$").last_error, 1);
  const auto read = call(VL_JSON_Error_Description_Deprecated, 301);
  EXPECT_EQ(read.code, 0);
  // The lone lead byte that the record still holds is dropped here, so the quoted text ends at the
  // backslash.
  EXPECT_EQ(read.text, "Error: invalid escape near '\"\\'\nLine: 1\nColumn: 4\nPosition: 4\n");
  // Whole characters stay.
  path_query("[\"\xC3\xA9\\x\"]", "$");
  // The accented letter is one column but two bytes, hence column 5 and position 6 for the x.
  EXPECT_EQ(description(), "Error: invalid escape near '\"\xC3\xA9\\x'\nLine: 1\nColumn: 5\nPosition: 6\n");
}

TEST(JsonEncodeFunction, WritesOneMember) {
  const auto encode = [](std::vector<vltest::Arg> args) {
    return call(VL_JSON_Encode_Deprecated, 303, std::move(args)).text;
  };
  EXPECT_EQ(encode({"a"}), "\"a\":");
  EXPECT_EQ(encode({"a\"b"}), "\"a\\\"b\":");  // the key is escaped in every form
  EXPECT_EQ(encode({"a", vltest::number("12")}), "\"a\":12");
  EXPECT_EQ(encode({"a", vltest::number("12.50")}), "\"a\":12.50");
  EXPECT_EQ(encode({"a", vltest::number(".5")}), "\"a\":0.5");
  EXPECT_EQ(encode({"a", vltest::number("-.5")}), "\"a\":-0.5");
  EXPECT_EQ(encode({"k\"", "x\"y"}), "\"k\\\"\":\"x\\\"y\"");
  EXPECT_EQ(encode({"a", vltest::boolean(true)}), "\"a\":true");
  // Only the exact spelling "null" as third argument replaces the value; "Null" is ignored and x
  // is written.
  EXPECT_EQ(encode({"a", "x", "null"}), "\"a\":null");
  EXPECT_EQ(encode({"a", "x", "Null"}), "\"a\":\"x\"");
  const auto container = call(VL_JSON_Encode_Deprecated, 303, {"a", vltest::container({})});
  EXPECT_EQ(container.last_error, 3);
  EXPECT_EQ(container.native_type, 0);
  EXPECT_EQ(description(), "");
}

TEST(JsonEncodeFunction, NumberTextsOnlyBareWhenValid) {
  const std::string digits(401, '7');
  const auto long_integer = call(VL_JSON_Encode_Deprecated, 303, {"a", vltest::number(digits)});
  // 401 integer digits are refused, yet the same digits after "1." are written in full, so length
  // alone does not decide.
  EXPECT_EQ(long_integer.last_error, -1);
  EXPECT_EQ(long_integer.native_type, 0);
  EXPECT_EQ(call(VL_JSON_Encode_Deprecated, 303, {"a", vltest::number("1." + digits)}).text,
            "\"a\":1." + digits);
  // Texts that are no JSON number are written as strings.
  JsonMemberValue date;
  date.kind = JsonMemberValue::Kind::kNumber;
  date.text = "12/03/2024";
  // Called directly, encode wraps the member in braces. The kind stays kNumber in all three cases,
  // so the text alone decides between a quoted string, a bare number and, when empty, 0.
  EXPECT_EQ(VLJSON::encode("d", date), R"({"d":"12/03/2024"})");
  date.text = "12.03.2024";
  EXPECT_EQ(VLJSON::encode("d", date), R"({"d":"12.03.2024"})");
  date.text = "";
  EXPECT_EQ(VLJSON::encode("d", date), R"({"d":0})");
}

TEST(JsonArraySizeFunction, CountsThroughPocoAndAnswersZeroOtherwise) {
  const auto size = [](const std::string& json, const std::string& path) {
    return call(VL_JSON_ArraySize, 302, {vltest::text(json), vltest::text(path)});
  };
  EXPECT_EQ(call(VL_JSON_ArraySize, 302, {"[1,2,3]"}).number, 3);
  EXPECT_EQ(size(R"({"a":{"b":[1,[2,3]]}})", "a.b").number, 2);
  EXPECT_EQ(size(R"({"a":{"b":[1,[2,3]]}})", "a.b[1]").number, 2);
  // Poco reads at most 128 levels: deeper text is no JSON to it.
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // However deep the nesting, the outermost array holds one element, so the answer is 1 until the
  // depth limit turns it into 0.
  EXPECT_EQ(size(nested(128), "").number, 1);
  const auto too_deep = size(nested(129), "");
  EXPECT_EQ(too_deep.number, 0);
  EXPECT_EQ(too_deep.last_error, 0);
  // An object, a missing path and invalid text all answer 0 without an error, so a caller cannot
  // tell them from an empty array.
  for (const auto& [json, path] : {std::pair{R"({"a":{}})", "a"}, {R"({"a":1})", "b"}, {"not json", ""}}) {
    const auto r = size(json, path);
    EXPECT_EQ(r.number, 0) << json;
    EXPECT_EQ(r.code, 0) << json;
    EXPECT_EQ(r.last_error, 0) << json;
  }
}
