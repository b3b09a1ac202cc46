#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/encoding.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "support/plugin_call.h"

using vltest::call;
using vltest::number;
using vltest::text;

namespace {

// The external function under test runs this work; a captureless function pointer can only
// reach it through a variable.
thread_local std::function<void(const fmx::DataVect&, fmx::Data&)> g_probe_work;

// Reads g_probe_work on the thread that makes the call, so run must set it on that same thread.
// run_external turns an exception from the work into a code, which keeps it from crossing the
// external function boundary.
fmx::errcode probe(int16_t, const fmx::ExprEnv&, const fmx::DataVect& parameters,
                   fmx::Data& result) {
  return run_external([&] { g_probe_work(parameters, result); });
}

// Runs the work as an external function. Unless raising is allowed, the work must run to
// its end: an exception would otherwise skip the checks inside it unnoticed.
vltest::Result run(std::vector<vltest::Arg> args,
                   std::function<void(const fmx::DataVect&, fmx::Data&)> work,
                   bool may_raise = false) {
  bool completed = false;
  // The stored wrapper refers to locals of this function, so it may be called only until run
  // returns; the next run replaces it.
  g_probe_work = [&](const fmx::DataVect& parameters, fmx::Data& result) {
    work(parameters, result);
    // Reached only when the work returned normally, so an exception leaves the flag false.
    completed = true;
  };
  vltest::Result r = call(probe, 1, std::move(args));
  if (!may_raise) {
    EXPECT_TRUE(completed) << "the work raised; last error " << r.last_error;
  }
  return r;
}

// Copies the raw UTF-16 units of a result, with no conversion on the way, so lone surrogates can
// be compared exactly. The string is sized from GetSize first because GetUnicode writes into its
// buffer.
std::u16string units_of(const fmx::Data& result) {
  const fmx::Text& t = result.GetAsText();
  std::u16string units(t.GetSize(), u'\0');
  t.GetUnicode(reinterpret_cast<fmx::unichar16*>(units.data()), 0,
               static_cast<uint32_t>(units.size()));
  return units;
}

class Readers : public testing::Test {
 protected:
  // Googletest builds a new fixture for each test, so the session starts before the test body and
  // ends after it.
  vltest::PluginSession session;
};

}  // namespace

TEST_F(Readers, MissingParametersGiveTheDefault) {
  // Positions count from 0. With two arguments, position 1 is present but empty and gives an empty
  // text, while position 2 and above are missing and give the default.
  run({text("a"), text("")}, [](const fmx::DataVect& p, fmx::Data&) {
    EXPECT_EQ(ParameterAsUTF8String(p, 3, "default"), "default");
    EXPECT_EQ(ParameterAsUTF8String(p, 1, "default"), "");
    EXPECT_EQ(ParameterAsWideString(p, 2, L"wide"), L"wide");
    // This default needs more than 32 bits: 4294967297 cut to 32 bits would come back as 1.
    EXPECT_EQ(ParameterAsLong(p, 5, 0x1'0000'0001ull), 0x1'0000'0001ll);  // unchanged
    // An index default is given counting from 1, like the parameter itself, and is lowered by one
    // too: 1 gives 0, and 0 gives -1.
    EXPECT_EQ(ParameterAsIndex(p, 5, 1), 0);
    EXPECT_EQ(ParameterAsIndex(p, 5, 0), -1);
    EXPECT_EQ(ParameterAsDouble(p, 5, false), 0.0);
    EXPECT_EQ(ParameterAsDouble(p, 5, true), 1.0);
    EXPECT_TRUE(ParameterAsBoolean(p, 5, true));
    EXPECT_EQ(ParameterAsPath(p, 5, "/tmp/x").string(), "/tmp/x");
    EXPECT_TRUE(ParameterAsStringValueList(p, 5)->empty());
    EXPECT_TRUE(ParameterAsVectorDouble(p, 5).empty());
  });
}

TEST_F(Readers, NumbersBooleansAndIndexes) {
  run({number("2.9"), number("-7"), text("12abc"), number(0), number(1), text("1")},
      [](const fmx::DataVect& p, fmx::Data&) {
        EXPECT_EQ(ParameterAsLong(p, 0), 2);
        EXPECT_EQ(ParameterAsLong(p, 1), -7);
        // The index is the number less one with no lower limit, so -7 gives -8.
        EXPECT_EQ(ParameterAsIndex(p, 1), -8);
        EXPECT_EQ(ParameterAsLong(p, 2), 12);  // as the host reads the text as a number
        EXPECT_DOUBLE_EQ(ParameterAsDouble(p, 0), 2.9);
        // A number 0 that is present counts as false and overrides the default of true.
        EXPECT_FALSE(ParameterAsBoolean(p, 3, true));
        EXPECT_TRUE(ParameterAsBoolean(p, 4));
        EXPECT_EQ(ParameterAsIndex(p, 5), 0);
      });
}

TEST_F(Readers, TextsListsAndVectors) {
  run({text("caf\xC3\xA9 \xF0\x9F\x98\x80"), text("1\r\r2.5x\rabc"), text("a\r\rb\r")},
      [](const fmx::DataVect& p, fmx::Data&) {
        EXPECT_EQ(ParameterAsUTF8String(p, 0), "caf\xC3\xA9 \xF0\x9F\x98\x80");
        // One wide character per UTF-16 unit: the emoji stays a surrogate pair.
        EXPECT_EQ(ParameterAsWideString(p, 0),
                  (std::wstring{L'c', L'a', L'f', 0xE9, L' ', 0xD83D, 0xDE00}));
        // The empty line is skipped rather than read as 0, 2.5x is read up to the x, and abc has
        // no leading number and gives 0.
        EXPECT_EQ(ParameterAsVectorDouble(p, 1), (std::vector<double>{1.0, 2.5, 0.0}));
        auto kept = ParameterAsStringValueList(p, 2, false, true);
        // The closing delimiter adds a last empty value, so the three delimiters in a\r\rb\r give
        // four values.
        EXPECT_EQ(kept->values, (std::vector<std::string>{"a", "", "b", ""}));
        EXPECT_FALSE(kept->case_sensitive);
        EXPECT_EQ(ParameterAsStringValueList(p, 2, true, false)->values,
                  (std::vector<std::string>{"a", "b"}));
      });
}

TEST_F(Readers, PathsAreUTF8WhateverTheLocale) {
  // The process runs with no locale, as CI does; init made paths convert as UTF-8.
  unsetenv("LANG");
  unsetenv("LC_ALL");
  unsetenv("LC_CTYPE");
  run({text("/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt"), text("")},
      [](const fmx::DataVect& p, fmx::Data&) {
        const auto path = ParameterAsPath(p, 0);
        EXPECT_EQ(path.string(), "/tmp/caf\xC3\xA9/\xF0\x9F\x98\x80.txt");
        // A wide path holds the emoji as one 32-bit character, unlike ParameterAsWideString, which
        // keeps two surrogates.
        EXPECT_EQ(path.wstring(), L"/tmp/caf\u00e9/\U0001F600.txt");
        EXPECT_EQ(boost::filesystem::path(L"\u00e9").string(), "\xC3\xA9");
        // The parameter is present, so its empty text wins over the default path.
        EXPECT_TRUE(ParameterAsPath(p, 1, "/default").empty());
      });
}

TEST_F(Readers, NameValuePairs) {
  std::map<std::string, std::string> pairs{{"Keep", "1"}};
  // Each use is a separate external call on the same map. The argument count picks the action: two
  // store a pair, one removes a name, none empties the map.
  auto set = [&](std::vector<vltest::Arg> args) {
    run(std::move(args), [&](const fmx::DataVect& p, fmx::Data&) { set_name_value_pair(p, pairs); });
  };
  set({text("A"), text("x")});
  set({text("B"), text("")});
  // An empty value is stored as a value; it does not remove the name B.
  EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"A", "x"}, {"B", ""}, {"Keep", "1"}}));
  set({text("A")});
  set({text("Missing")});
  // A is gone, and removing the absent name Missing changed nothing.
  EXPECT_EQ(pairs, (std::map<std::string, std::string>{{"B", ""}, {"Keep", "1"}}));
  set({});
  EXPECT_TRUE(pairs.empty());
}

TEST_F(Readers, HostTextHelpers) {
  run({text(".5"), text("5."), text(""), text("-.5"), text("a\xF0\x9F\x98\x80")},
      [](const fmx::DataVect& p, fmx::Data&) {
        EXPECT_EQ(TextAsNumberString(p.AtAsText(0)), "0.5");
        EXPECT_EQ(TextAsNumberString(p.AtAsText(1)), "5.");
        EXPECT_EQ(TextAsNumberString(p.AtAsText(2)), "");
        // Only a leading point gets a zero in front; here the minus sign comes first, so the text
        // stays as it is.
        EXPECT_EQ(TextAsNumberString(p.AtAsText(3)), "-.5");
        EXPECT_EQ(TextAsUTF8String(p.AtAsText(4)), "a\xF0\x9F\x98\x80");
        EXPECT_EQ(DataAsUTF8String(p.At(4)), "a\xF0\x9F\x98\x80");
      });
}

TEST_F(Readers, TextResults) {
  struct Case {
    std::function<void(fmx::Data&)> store;
    fmx::errcode last_error;
    std::string text;
  };
  const std::vector<Case> cases = {
      {[](fmx::Data& r) { SetResult(std::string("caf\xC3\xA9"), r); }, 0, "caf\xC3\xA9"},
      {[](fmx::Data& r) { SetResult(std::string("caf\xC3"), r); }, 10100, ""},
      {[](fmx::Data& r) { SetResult(std::string("a\xFF"), r); }, 10100, ""},
      {[](fmx::Data& r) { SetResult(std::vector<char>{'a', 'b', 0, 'c', 'd'}, r); }, 0, "ab"},
      {[](fmx::Data& r) { SetResult(std::vector<unsigned char>{'x', 0xC3, 0xA9}, r); }, 0,
       "x\xC3\xA9"},
      {[](fmx::Data& r) { SetResult(std::vector<char>{}, r); }, 0, ""},
      {[](fmx::Data& r) { EXPECT_TRUE(SetResultIfValidUTF8("caf\xC3\xA9", r)); }, 0, "caf\xC3\xA9"},
      {[](fmx::Data& r) {
         SetResult(std::string("before"), r);
         EXPECT_FALSE(SetResultIfValidUTF8("caf\xC3", r));
       },
       0, "before"},
      // Bytes handed over are released once stored, and kept when refused.
      {[](fmx::Data& r) {
         auto refused = std::make_unique<char[]>(2);
         refused[0] = '\xC3';
         EXPECT_FALSE(SetResultIfValidUTF8(refused, 1, r));
         EXPECT_NE(refused, nullptr);
         auto bytes = std::make_unique<char[]>(3);
         std::memcpy(bytes.get(), "\xC3\xA9!", 3);
         EXPECT_TRUE(SetResultIfValidUTF8(bytes, 3, r));
         EXPECT_EQ(bytes, nullptr);
       },
       0, "\xC3\xA9!"},
      {[](fmx::Data& r) { SetResult(VLStringList("a\r\rc", "\r"), r); }, 0, "a\r\rc"},
      {[](fmx::Data& r) { SetResult(VLStringList("", "\r"), r); }, 0, ""},
      {[](fmx::Data& r) { SetResultAsDoubleAsText(0.1 + 0.2, r); }, 0, "0.3"},
      {[](fmx::Data& r) { SetResultAsDoubleAsText(1e20, r); }, 0, "1e+20"},
      {[](fmx::Data& r) { SetResultAsDoubleAsText(1234567.0, r); }, 0, "1.23457e+06"},
      {[](fmx::Data& r) { SetResult(L"\u00e9\U0001F600", r); }, 0, "\xC3\xA9\xF0\x9F\x98\x80"},
      {[](fmx::Data& r) { SetResult(std::vector<std::wstring>{L"a\U0001F600", L"", L"\u00e9"}, r); },
       0, "a\xF0\x9F\x98\x80\r\r\xC3\xA9"},
      {[](fmx::Data& r) { SetResult(std::vector<std::wstring>{}, r); }, 0, ""},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto r = run({}, [&](const fmx::DataVect&, fmx::Data& result) { cases[i].store(result); },
                 true);
    EXPECT_EQ(r.last_error, cases[i].last_error) << i;
    if (cases[i].last_error == 0) {
      EXPECT_EQ(r.native_type, 1) << i;
      EXPECT_EQ(r.text, cases[i].text) << i;
    }
  }
  auto n = run({}, [](const fmx::DataVect&, fmx::Data& result) { SetResult(2.5, result); });
  EXPECT_EQ(n.native_type, 2);
  EXPECT_EQ(n.number, 2.5);
}

TEST_F(Readers, WideTextRoundTripsLoneSurrogatesUnitByUnit) {
  std::u16string stored;
  // U+0000 inside, a lone high and a lone low surrogate, a pair given as two units.
  const std::u16string units = {u'a', 0xD800, u'b', 0xDC00, 0xD83D, 0xDE00, u'z'};
  // The wide string takes one character per UTF-16 unit, so D83D and DE00 arrive as two
  // characters, not as one U+1F600. The units are copied inside the call and compared there as
  // UTF-16, since UTF-8 has no valid form for a lone surrogate.
  run({}, [&](const fmx::DataVect&, fmx::Data& result) {
    SetResult(std::wstring(units.begin(), units.end()), result);
    stored = units_of(result);
  });
  EXPECT_EQ(stored, units);

  // Reading a host text wide and writing it back gives the same units.
  std::u16string round_trip;
  // The text is four units long (x, D83D, DE00, y), so it passes through four wide characters.
  run({text("x\xF0\x9F\x98\x80y")}, [&](const fmx::DataVect& p, fmx::Data& result) {
    SetResult(ParameterAsWideString(p, 0), result);
    round_trip = units_of(result);
  });
  EXPECT_EQ(round_trip, u"x\U0001F600y");
}

TEST_F(Readers, TextConstantFunctionAnswersItsOwnCode) {
  fmx::errcode code = -5;
  auto r = run({}, [&](const fmx::DataVect&, fmx::Data& result) {
    // The function's own return value is caught here because the work returns nothing, and run
    // would only show the answer of run_external.
    code = TextConstantFunction(L"4.1.4", result);
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(r.text, "4.1.4");
}
