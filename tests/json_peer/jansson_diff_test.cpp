// Feeds the same mutated documents to our parser and to jansson 2.14 and compares the
// outcome: both accept, or both fail with the same message, line, column and position.
// jansson is a test peer only. Left out on purpose: number texts over 400 bytes (ours
// fails them) and nesting near 2048 levels (ours counts containers only); the seeds and
// mutations make neither.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "json/json_value.h"
#include "json/load.h"

#include <jansson.h>  // after ours: its macros must not touch our declarations

namespace {

const char* const kSeeds[] = {
    R"({"a": [1, 2.5, -0, 1E+2, 1e-400, true, false, null], "b": {"c": "d\u00e9\n"}})",
    R"([{"k": "v", "k": "w"}, [], {}, "\uD83D\uDE00", "\"\\\/\b\f\n\r\t"])",
    "{\n  \"line\": 1,\n  \"t\xC3\xA9xt\": \"\xE2\x82\xAC \xF0\x9F\x98\x80\",\n  \"x\": [0, -12.5e3]\n}",
    R"([99999999999999999999, -9223372036854775808, 9223372036854775807, 0.1])",
    R"({"nested": {"deeper": {"deepest": [[[["end"]]]]}}, "n": 1.5E-3})",
    "[\"a\\u0000b\", \"\\uD800\\uDC00\", 1.0e+2, -1, 0e0]",
    "  [ 1 ,\t2 ,\r\n 3 ]  ",
};

// Bytes that make interesting mutations: structure, number and escape characters, white
// space, control bytes and pieces of UTF-8 (valid and not).
const char kAlphabet[] = "[]{}:,\"\\/-+.eE0123456789abfnrtuxADF \t\n\r\x01\x1f\x7f";
const unsigned char kHighBytes[] = {0x80, 0xBF, 0xC0, 0xC1, 0xC3, 0xA9, 0xE2, 0x82,
                                    0xAC, 0xED, 0xA0, 0xF0, 0x9F, 0xF4, 0xF5, 0xFF};

char random_byte(std::mt19937& random) {
  if (random() % 4 == 0) return static_cast<char>(kHighBytes[random() % sizeof kHighBytes]);
  return kAlphabet[random() % (sizeof kAlphabet - 1)];
}

std::string mutate(std::string doc, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < edits; ++i) {
    const std::size_t at = doc.empty() ? 0 : random() % (doc.size() + 1);
    switch (random() % 5) {
      case 0:
        doc.insert(at, 1, random_byte(random));
        break;
      case 1:
        if (at < doc.size()) doc.erase(at, 1);
        break;
      case 2:
        if (at < doc.size()) doc[at] = random_byte(random);
        break;
      case 3:
        doc.resize(at);  // cut short
        break;
      default:
        if (at < doc.size()) doc.insert(at, doc.substr(at, random() % 8));  // repeat a piece
        break;
    }
  }
  return doc;
}

struct Outcome {
  bool ok;
  std::string text;
  int line, column, position;
};

Outcome ours(const std::string& doc, std::size_t flags) {
  jsonlib::json_error_record error;
  jsonlib::json_value* v = jsonlib::json_loadb(doc.data(), doc.size(), flags, &error);
  jsonlib::json_release(v);
  return {v != nullptr, error.text, error.line, error.column, error.position};
}

Outcome theirs(const std::string& doc, std::size_t flags) {
  json_error_t error;
  json_t* v = json_loadb(doc.data(), doc.size(), flags, &error);
  json_decref(v);
  return {v != nullptr, error.text, error.line, error.column, error.position};
}

}  // namespace

TEST(JsonParserAgainstJansson, ErrorRecordsMatchOnMutatedDocuments) {
  static_assert(JSON_REJECT_DUPLICATES == jsonlib::JSONLIB_REJECT_DUPLICATES &&
                JSON_DISABLE_EOF_CHECK == jsonlib::JSONLIB_DISABLE_EOF_CHECK &&
                JSON_DECODE_ANY == jsonlib::JSONLIB_DECODE_ANY &&
                JSON_DECODE_INT_AS_REAL == jsonlib::JSONLIB_DECODE_INT_AS_REAL &&
                JSON_ALLOW_NUL == jsonlib::JSONLIB_ALLOW_NUL);
  const std::size_t kFlags[] = {0, JSON_REJECT_DUPLICATES, JSON_DECODE_ANY, JSON_ALLOW_NUL,
                                JSON_DISABLE_EOF_CHECK | JSON_DECODE_ANY, JSON_DECODE_INT_AS_REAL};
  std::mt19937 random(2014);
  int failures_compared = 0, mismatches = 0;
  for (int round = 0; round < 60000 && mismatches < 20; ++round) {
    const std::string doc = mutate(kSeeds[random() % std::size(kSeeds)], random);
    const std::size_t flags = kFlags[random() % std::size(kFlags)];
    const Outcome a = ours(doc, flags), b = theirs(doc, flags);
    if (!b.ok) ++failures_compared;
    if (a.ok == b.ok && (a.ok || (a.text == b.text && a.line == b.line && a.column == b.column &&
                                   a.position == b.position)))
      continue;
    ++mismatches;
    ADD_FAILURE() << "flags " << flags << " input " << ::testing::PrintToString(doc) << "\n ours:   "
                  << a.ok << " " << a.text << " " << a.line << ":" << a.column << " @" << a.position
                  << "\n jansson: " << b.ok << " " << b.text << " " << b.line << ":" << b.column
                  << " @" << b.position;
  }
  EXPECT_GT(failures_compared, 20000);
}

TEST(JsonParserAgainstJansson, EmptyAndNullInputs) {
  for (const std::string doc : {"", " ", "\n\n", "[", "{\"a\"", "nul", "[1,"}) {
    const Outcome a = ours(doc, 0), b = theirs(doc, 0);
    EXPECT_EQ(a.text, b.text) << doc;
    EXPECT_EQ(a.position, b.position) << doc;
    EXPECT_EQ(a.column, b.column) << doc;
  }
}
