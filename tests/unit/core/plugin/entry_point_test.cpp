#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/plugin/entry_point.h"
#include "core/not_implemented.h"
#include "core/plugin/registration_table.h"
#include "support/plugin_call.h"
#include "vlhost/host.h"
#include "vlhost/registry.h"

namespace {

constexpr char kPluginId[] = "OvVL";

// The rows of the table that apply to a host of this interface version, in order.
std::vector<RegistrationRow> expected_rows(int16_t interface_version) {
  std::vector<RegistrationRow> rows;
  for (const auto& row : RegistrationTable()) {
    const bool applies =
        row.need == HostNeed::kAny ||
        (row.need == HostNeed::kScriptSteps) == (interface_version >= kScriptStepInterfaceVersion);
    if (applies) rows.push_back(row);
  }
  return rows;
}

std::vector<vlhost::FunctionInfo> our_functions() {
  std::vector<vlhost::FunctionInfo> ours;
  for (auto& f : vlhost::registered_functions())
    if (f.plugin_id == kPluginId) ours.push_back(f);
  return ours;
}

class EntryPoint : public testing::Test {
 protected:
  void SetUp() override { vlhost::clear_registry(); }
  void TearDown() override { vlhost::clear_registry(); }
  vlhost::Host host{&FMExternCallProc};
};

}  // namespace

TEST_F(EntryPoint, InitRegistersTheTableInOrderAndAnswers62) {
  for (int16_t version : {55, 56, 57}) {
    SCOPED_TRACE(version);
    vlhost::clear_registry();
    vlhost::Host h(&FMExternCallProc);
    ASSERT_EQ(h.init({.interface_version = version}), 62u);
    const auto rows = expected_rows(version);
    const auto registered = our_functions();
    ASSERT_EQ(registered.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const auto& f = registered[i];
      const auto& row = rows[i];
      EXPECT_EQ(f.number, row.number);
      EXPECT_EQ(f.function, row.function);
      EXPECT_EQ(f.min_args, row.min);
      EXPECT_EQ(f.max_args, row.max == 0 ? row.min : row.max);
      EXPECT_EQ(f.flags, row.shown ? 0xFF00u : 0u);
      EXPECT_EQ(f.extended, version >= 56);
      EXPECT_EQ(f.description.empty(), version < 56);
      EXPECT_EQ(f.name.rfind("VL_", 0), 0u) << f.number;
    }
    ASSERT_TRUE(g_vl_plugin);
    std::vector<int16_t> numbers;
    for (const auto& row : rows) numbers.push_back(row.number);
    EXPECT_EQ(g_vl_plugin->registered_numbers(), numbers);
    h.shutdown();
    EXPECT_FALSE(g_vl_plugin);
    EXPECT_TRUE(our_functions().empty());
  }
}

TEST_F(EntryPoint, ScriptStepNumbersAreHiddenAndUnavailableBelowInterface57) {
  ASSERT_EQ(host.init({.interface_version = 56}), 62u);
  for (int16_t number : {850, 851, 852}) {
    auto f = vlhost::find_function(kPluginId, number);
    ASSERT_TRUE(f) << number;
    EXPECT_FALSE(f->shown());
    EXPECT_EQ(f->function, VL_NotImplemented);
  }
  host.shutdown();
  vltest::PluginSession session({.interface_version = 57});
  for (int16_t number : {850, 851, 852}) {
    auto f = vlhost::find_function(kPluginId, number);
    if (f) {
      EXPECT_NE(f->function, VL_NotImplemented) << number;
    }
  }
}

TEST_F(EntryPoint, NamesPrototypesAndDescriptionsComeFromTheStringTable) {
  ASSERT_EQ(host.init(), 62u);
  auto version = vlhost::find_function(kPluginId, 102);
  ASSERT_TRUE(version);
  EXPECT_EQ(version->name, "VL_Version");
  EXPECT_EQ(version->prototype, "VL_Version () ");
  EXPECT_EQ(version->description, " Gives the plug-in's version text.");
  auto last_ddl = vlhost::find_function(kPluginId, 155);
  ASSERT_TRUE(last_ddl);
  EXPECT_EQ(last_ddl->name, "VL_GetLastDDLError");
  EXPECT_EQ(vlhost::find_function("vl_digest_sha512")->number, 2010);
}

TEST_F(EntryPoint, ARefusedNumberIsNotKeptNorUnregistered) {
  vlhost::refuse_registration(153);
  ASSERT_EQ(host.init(), 62u);
  const auto& numbers = g_vl_plugin->registered_numbers();
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 153), 0);
  EXPECT_EQ(std::count(numbers.begin(), numbers.end(), 155), 1);
  EXPECT_FALSE(vlhost::find_function(kPluginId, 153));
}

TEST_F(EntryPoint, KeepsTheHostVersionAndApplicationType) {
  ASSERT_EQ(host.init({.application_type = 4, .host_version = u"Pro 21.0 \u00e9\u65e5\U0001F600"}),
            62u);
  EXPECT_EQ(HostVersionText(), "Pro 21.0 \xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80");
  EXPECT_EQ(HostApplicationType(), 4);
  EXPECT_TRUE(RunningOnServer());
  for (uint8_t type = 0; type < 10; ++type)
    EXPECT_EQ(IsServerApplicationType(type), type == 3 || type == 4 || type == 7) << int(type);
}

TEST_F(EntryPoint, OtherMessagesChangeNothing) {
  ASSERT_EQ(host.init(), 62u);
  auto& call = host.call_struct();
  const auto registered = our_functions().size();
  for (uint8_t message : {2, 3, 5, 6, 8, 200}) {
    fmx::store_field<uint8_t>(call, fmx::call_field::kMessage, message);
    fmx::store_field<uint64_t>(call, fmx::call_field::kResult, 0x1234);
    FMExternCallProc(&call);
    EXPECT_EQ(fmx::load_field<uint64_t>(call, fmx::call_field::kResult), 0x1234u);
    EXPECT_EQ(gFMX_ExternCallPtr, &call);
  }
  EXPECT_EQ(our_functions().size(), registered);
  EXPECT_TRUE(g_vl_plugin);
}

TEST_F(EntryPoint, ShutdownWithoutInitAndTwiceIsHarmlessAndInitStartsAgain) {
  host.shutdown();
  EXPECT_FALSE(g_vl_plugin);
  {
    vltest::PluginSession first;
    EXPECT_EQ(first.init_answer(), 62u);
  }
  EXPECT_TRUE(our_functions().empty());
  vltest::PluginSession second;
  EXPECT_EQ(second.init_answer(), 62u);
  EXPECT_EQ(our_functions().size(), expected_rows(57).size());
}

TEST_F(EntryPoint, GetStringFillsTheHostBuffer) {
  ASSERT_EQ(host.init(), 62u);
  EXPECT_EQ(host.get_string(129, 4096),
            u"Version: 4.1.4\n\nThis plug-in provides additional functionality for Velmora from "
            u"Orvind.");
  EXPECT_FALSE(host.get_string(131, 4096).empty());
  EXPECT_EQ(host.get_string(102, 5), u"VL_V");
  EXPECT_EQ(host.get_string(102, 1), u"");
}
