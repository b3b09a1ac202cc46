/*
 * Pins the text json_dumps writes under its flags, and what path lookups and path writes return or
 * report. Lookup results are mostly compared as dumped text, so a change in the dumper can fail
 * those tests too. Path writes are checked by reading the value back through the same path, or by
 * the error record.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/path.h"
#include "json_test_support.h"

using namespace jsonlib;
using jsontest::dump;
using jsontest::parse;
using jsontest::Value;

TEST(JsonDump, FlagsShapeTheText) {
  Value o(json_object());
  json_object_set_new(o.get(), "a", json_integer(1));
  json_object_set_new(o.get(), "f", json_integer(2));
  // Without an order flag the members follow neither insertion nor key order: a goes in first, yet
  // f is written first.
  EXPECT_EQ(dump(o.get()), R"({"f": 2, "a": 1})");
  EXPECT_EQ(dump(o.get(), JSONLIB_PRESERVE_ORDER), R"({"a": 1, "f": 2})");
  EXPECT_EQ(dump(o.get(), JSONLIB_SORT_KEYS | JSONLIB_COMPACT), R"({"a":1,"f":2})");
  EXPECT_EQ(dump(o.get(), 2), "{\n  \"f\": 2,\n  \"a\": 1\n}");
  EXPECT_EQ(dump(parse(R"({"x":[1,[],{}]})").get(), 2 | JSONLIB_COMPACT),
            "{\n  \"x\":[\n    1,\n    [],\n    {}\n  ]\n}");
  EXPECT_EQ(dump(Value(json_object()).get(), 4), "{}");
  EXPECT_EQ(dump(parse("[1.50,1E+2,-0,true,false,null]").get()), "[1.50, 1E+2, -0, true, false, null]");
}

TEST(JsonDump, StringsAreEscaped) {
  // The explicit length keeps the trailing NUL: 5 ASCII bytes, 2 for U+00E9, 4 for U+1F600 and the
  // NUL make 12.
  Value s(json_stringn("\t\x1F\"\\/\xC3\xA9\xF0\x9F\x98\x80\0", 12));
  EXPECT_EQ(dump(s.get()), "<failed>");  // only arrays and objects without 0x200
  EXPECT_EQ(dump(s.get(), JSONLIB_ENCODE_ANY), "\"\\t\\u001F\\\"\\\\/\xC3\xA9\xF0\x9F\x98\x80\\u0000\"");
  // Above U+FFFF the escape is a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
  // give D83D and lower ten DE00.
  EXPECT_EQ(dump(s.get(), JSONLIB_ENCODE_ANY | JSONLIB_ENSURE_ASCII | JSONLIB_ESCAPE_SLASH),
            "\"\\t\\u001F\\\"\\\\\\/\\u00E9\\uD83D\\uDE00\\u0000\"");
  Value bad(json_array());
  // The nocheck setters let invalid UTF-8 into the tree, so the dump itself has to refuse it, in
  // values and keys alike.
  json_array_append_new(bad.get(), json_string_nocheck("\xFF"));
  EXPECT_EQ(dump(bad.get()), "<failed>");
  Value bad_key(json_object());
  json_object_set_new_nocheck(bad_key.get(), "\xC0\x80", json_null());
  EXPECT_EQ(dump(bad_key.get()), "<failed>");
}

TEST(JsonDump, CyclesFailAndLeaveNoFlag) {
  Value a(json_array());
  json_array_append_new(a.get(), json_object());
  json_object_set(json_array_get(a.get(), 0), "back", a.get());
  EXPECT_EQ(dump(a.get()), "<failed>");
  // Both containers on the cycle must be unmarked after the failure; the same array is dumped
  // again once the back edge is gone.
  EXPECT_EQ(reinterpret_cast<json_array_t*>(a.get())->visited, 0);
  EXPECT_EQ(reinterpret_cast<json_object_t*>(json_array_get(a.get(), 0))->visited, 0);
  json_object_clear(json_array_get(a.get(), 0));
  EXPECT_EQ(dump(a.get()), "[{}]");
}

TEST(JsonPathGet, WalksMembersAndElements) {
  const auto doc = parse(R"({"a":{"b":5,"":6,"x]y":7},"l":[10,20,30],"":{"":8}})");
  ASSERT_TRUE(doc);
  const auto at = [&](const char* path) -> std::string {
    const json_value* v = json_path_get(doc.get(), path);
    return v ? dump(v, JSONLIB_ENCODE_ANY | JSONLIB_COMPACT | JSONLIB_SORT_KEYS) : "<none>";
  };
  // An index reads like a C literal: 0x2 and 02 are 2, while 010 is octal 8, past the three
  // elements. Empty brackets mean element 0. A trailing dot adds no step, so $.a. is a itself, and
  // $.. stops at the member with the empty name.
  const std::pair<const char*, const char*> cases[] = {
      {"$.a.b", "5"},      {"$.l[1]", "20"},    {"$.l[ 1]", "20"},  {"$.l[1 ]", "<none>"},
      {"$.l[]", "10"},     {"$.l[-1]", "<none>"}, {"$.l[1", "<none>"}, {"$a", "<none>"},
      {"$.a.", R"({"":6,"b":5,"x]y":7})"}, {"$.a.x]y", "7"}, {"$..", R"({"":8})"},
      {"$.l[0x2]", "30"},  {"$.l[010]", "<none>"}, {"$.l[02]", "30"}, {"$.l[3]", "<none>"},
      {"$.l[1]x", "<none>"}, {"$.l[1].x", "<none>"}, {"$.missing.b", "<none>"}, {"x", "<none>"},
  };
  for (const auto& [path, expected] : cases) {
    EXPECT_EQ(at(path), expected) << path;
  }
  EXPECT_EQ(json_path_get(doc.get(), "$"), doc.get());
  const auto list = parse("[[1,2],[3,4]]");
  EXPECT_EQ(json_integer_value(json_path_get(list.get(), "$[0x1][0]")), 3);
  EXPECT_EQ(json_path_get(nullptr, "$"), nullptr);
  EXPECT_EQ(json_path_get(list.get(), nullptr), nullptr);
}

TEST(JsonPathSet, StoresAndReportsWhereItFailed) {
  struct Case {
    const char* path;
    const char* message;  // empty: stored
    int position;
  };
  // Positions count the bytes consumed, delimiter included: $.n.a fails at 5, but $.n.a.b at 6
  // because the dot after a was read too. Missing objects are created on the way, missing arrays
  // are not.
  const Case cases[] = {
      {"$.x.y", "", 0},
      {"$.x[0]", "new array is not allowed", 4},
      {"$", "invalid path", 1},
      {"x", "path should start with $", 0},
      {"$abc", "unexpected trailing chars", 1},
      {"$..a", "empty token", 3},
      {"$.n.a", "object expected", 5},
      {"$.n.a.b", "object expected", 6},
      {"$.l[x]", "invalid array index", 6},
      {"$.l[9]", "array index out of bound", 6},
      {"$.o[0]", "array expected", 6},
      {"$.l[0", "missing ']'?", 5},
      {"$.l[1]z", "unexpected trailing chars", 6},
      {"$.l[1]", "", 0},
      {"$.o.k", "", 0},
  };
  for (const auto& c : cases) {
    auto doc = parse(R"({"n":1,"l":[1,2],"o":{"k":0}})");
    json_error_record error;
    const int stored = json_path_set_new(doc.get(), c.path, json_string("v"), 0, &error);
    EXPECT_STREQ(error.source, "<path>");
    if (*c.message == '\0') {
      EXPECT_EQ(stored, 0) << c.path << ": " << error.text;
      EXPECT_STREQ(json_string_value(json_path_get(doc.get(), c.path)), "v") << c.path;
    } else {
      EXPECT_EQ(stored, -1) << c.path;
      EXPECT_STREQ(error.text, c.message) << c.path;
      EXPECT_EQ(error.position, c.position) << c.path;
      EXPECT_EQ(error.line, -1);
    }
  }
  auto doc = parse("{}");
  json_error_record error;
  EXPECT_EQ(json_path_set_new(doc.get(), "$.a", json_true(), 1, &error), -1);
  EXPECT_STREQ(error.text, "invalid argument");
  EXPECT_EQ(json_path_set_new(doc.get(), "$.\xFF", json_true(), 0, &error), -1);
  // Neither the nonzero flags nor the undecodable key left a member behind.
  EXPECT_EQ(json_object_size(doc.get()), 0u);
}
