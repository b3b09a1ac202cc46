// The test helpers against the real plug-in core.
#include <gtest/gtest.h>

#include "core/thread_state.h"
#include "core/version_functions.h"
#include "fmx/fmx.h"
#include "support/plugin_call.h"
#include "vlhost/registry.h"

namespace {

TEST(PluginSession, InitialisesAndShutsDownThePlugin) {
  {
    // The inner block ends the session before the last lookup, which shows that its destructor
    // takes the functions out of the registry. The lower-case lookup shows that case is ignored.
    vltest::PluginSession session;
    EXPECT_EQ(session.init_answer(), fmx::kInitAnswer);
    EXPECT_TRUE(vlhost::find_function(std::string("vl_version")));
  }
  EXPECT_FALSE(vlhost::find_function(std::string("VL_Version")));
}

TEST(PluginCall, GivesCodeResultAndLastError) {
  vltest::PluginSession session;
  const vltest::Result version = vltest::call(VL_Version, 102);
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.native_type, fmx::Data::kDTText);
  EXPECT_EQ(version.text, "4.1.4");

  // A planted value shows that VL_GetLastError answers the stored code without resetting it: 17 is
  // both the result and still the last error afterwards.
  g_last_error = 17;
  const vltest::Result last = vltest::call(VL_GetLastError, 153);
  EXPECT_EQ(last.number, 17);
  EXPECT_EQ(last.last_error, 17);
  // The value outlives the session object, so it is put back for later tests.
  g_last_error = 0;
}

TEST(PluginCall, ArgumentsKeepTheirForm) {
  vltest::Arg literal = vltest::number("12.50");
  // A number given as text keeps its trailing zero, while the double 0.5 is written without a
  // leading zero.
  EXPECT_EQ(literal.value().text(), "12.50");
  EXPECT_EQ(literal.value().native_type(), fmx::Data::kDTNumber);
  EXPECT_EQ(vltest::number(0.5).value().text(), ".5");
  EXPECT_EQ(vltest::boolean(true).value().native_type(), fmx::Data::kDTBoolean);
  vltest::Arg plain = "text";
  EXPECT_EQ(plain.value().text(), "text");
  const auto box = vltest::container({{"FNAM", "a.bin"}, {"FILE", std::string("\0\1", 2)}});
  EXPECT_EQ(box.value().text(), "a.bin");
  ASSERT_EQ(box.value().streams().size(), 2u);
  EXPECT_EQ(box.value().streams()[1].bytes, std::string("\0\1", 2));
}

}  // namespace
