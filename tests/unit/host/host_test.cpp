/*
 * Drives a plug-in through the host's messages, from init through idle and string requests to
 * shutdown, and checks what ends up in the registry of functions and script steps. Most tests use
 * the loaded test plug-in, which registers itself during init and is restarted with other options
 * where needed. The last ones link an entry point directly, to see the raw call fields and to give
 * answers a proper plug-in would not.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "fmx/fmx.h"
#include "host_fixture.h"
#include "vlhost/calls.h"
#include "vlhost/environment.h"

namespace {

using vlhost::find_function;

TEST_F(LoadedPlugin, RegistersEveryFunctionWithItsForm) {
  const auto functions = vlhost::registered_functions();
  ASSERT_EQ(functions.size(), 10u);
  EXPECT_EQ(functions[0].name, "TP_Echo");
  EXPECT_EQ(functions[0].plugin_id, "TsTP");
  EXPECT_TRUE(functions[0].extended);
  EXPECT_EQ(functions[0].description, "A test function.");
  EXPECT_TRUE(functions[0].shown());
  const auto hidden = find_function(std::string("tp_NUMBER"));  // names without case
  ASSERT_TRUE(hidden);
  EXPECT_EQ(hidden->number, 3);
  EXPECT_FALSE(hidden->shown());
  EXPECT_EQ(vlhost::registered_script_steps().size(), 1u);

  // The first option is the interface version. At 55 the plug-in registers the same function in
  // the plain form, which carries no description.
  start({55});
  const auto plain = find_function(std::string("TP_Echo"));
  ASSERT_TRUE(plain);
  EXPECT_FALSE(plain->extended);
  EXPECT_EQ(plain->description, "");
}

TEST_F(LoadedPlugin, ShutdownUnregisters) {
  host_->shutdown();
  EXPECT_TRUE(vlhost::registered_functions().empty());
  EXPECT_TRUE(vlhost::registered_script_steps().empty());
}

TEST_F(LoadedPlugin, DuplicatesAndRefusedNumbersAreAnsweredNonZero) {
  fmx::QuadCharUniquePtr id('T', 's', 'T', 'P'), other('X', 'x', 'X', 'x');
  fmx::TextUniquePtr name, prototype;
  name->Assign("Again");
  const auto f = find_function(std::string("TP_Echo"))->function;
  // Number 1 is taken under this plug-in id. The next line shows that the key is id and number
  // together, since another id may use the same number.
  EXPECT_NE(fmx::ExprEnv::RegisterExternalFunction(*id, 1, *name, *prototype, 0, 0, 0, f), 0);
  EXPECT_EQ(fmx::ExprEnv::RegisterExternalFunction(*other, 1, *name, *prototype, 0, 0, 0, f), 0);
  // Set before the restart, because registration happens during init. TP_Add is then missing, and
  // taking it back is refused as well.
  vlhost::refuse_registration(2);
  start({});
  EXPECT_FALSE(find_function(std::string("TP_Add")));
  EXPECT_TRUE(find_function(std::string("TP_Echo")));
  EXPECT_NE(fmx::ExprEnv::UnRegisterExternalFunction(*id, 2), 0);
}

TEST_F(LoadedPlugin, FunctionsAreCalledWithTheirNumber) {
  // The function answers with the number it was called by, which is the 3 it was registered under.
  const auto r = vlhost::call_function("TP_Number", {});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.result.text(), "3");
  EXPECT_EQ(vlhost::call_function("TP_Missing", {}).code, vlhost::kNotRegistered);
}

TEST_F(LoadedPlugin, GetStringFillsAtMostCapacityLessOne) {
  EXPECT_EQ(host_->get_string(1, 64), u"Test plug-in");
  // The capacity includes the terminator: 5 leaves room for the four units of "Test", and 1 for
  // none.
  EXPECT_EQ(host_->get_string(1, 5), u"Test");
  EXPECT_EQ(host_->get_string(1, 1), u"");
}

TEST_F(LoadedPlugin, ScriptStepsRunOnTheCallingThread) {
  const auto r = vlhost::perform_script_step("TsTP", 100, {vlhost::Value::text("a"),
                                                           vlhost::Value::number(2.5)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.result.text(), "step 100 with 2");
  EXPECT_EQ(vlhost::perform_script_step("TsTP", 101, {}).code, vlhost::kNotRegistered);
  // A copy, so its function pointer can still be used for registering after the step has been
  // unregistered.
  const auto step = vlhost::registered_script_steps().at(0);
  EXPECT_EQ(step.name, "TP_Step");
  EXPECT_EQ(step.definition, "<PluginStep></PluginStep>");

  // A step number is registered once; after unregistering it may be registered anew.
  fmx::QuadCharUniquePtr id('T', 's', 'T', 'P');
  fmx::TextUniquePtr name, definition, description;
  name->Assign("TP_Step2");
  // Repeats one registration under the same id and number, first while the step exists and then
  // after its removal.
  const auto again = [&] {
    return fmx::ExprEnv::RegisterScriptStep(*id, 100, *name, *definition, *description, 0x7E,
                                            step.function);
  };
  EXPECT_EQ(again(), vlhost::kRegistrationRefused);
  EXPECT_EQ(fmx::ExprEnv::UnRegisterScriptStep(*id, 100), 0);
  // Nothing is left to remove, so the second attempt is answered non-zero.
  EXPECT_NE(fmx::ExprEnv::UnRegisterScriptStep(*id, 100), 0);
  EXPECT_EQ(again(), 0);
  ASSERT_EQ(vlhost::registered_script_steps().size(), 1u);
  EXPECT_EQ(vlhost::registered_script_steps()[0].name, "TP_Step2");
  EXPECT_EQ(vlhost::registered_script_steps()[0].flags, 0x7Eu);
}

TEST_F(LoadedPlugin, CurrentEnvironmentKeepsWideIds) {
  const auto r = vlhost::call_function("TP_Env", {});
  ASSERT_EQ(r.code, 0);
  EXPECT_EQ(r.result.text(), std::to_string(vlhost::kCurrentSessionId) + " " +
                                 std::to_string(vlhost::kCurrentFileId));
  // Both ids need more than 32 bits; otherwise the comparison above would not notice an id cut to
  // 32 bits on its way through the plug-in.
  EXPECT_GT(vlhost::kCurrentSessionId, 0xFFFFFFFFull);
  EXPECT_GT(vlhost::kCurrentFileId, 0xFFFFFFFFull);
}

// A plug-in linked in: records what it was sent.
struct Seen {
  int messages = 0;
  int16_t version = 0;
  uint8_t parameter1 = 0;
  std::u16string host_version;
  uint8_t last_message = 0xFF;
} g_seen;

// Reads the fields through load_field at the positions named in call_field, then answers init and
// the string request in ways the host has to cope with.
void recording_entry(fmx::ExternCallStruct* call) {
  ++g_seen.messages;
  g_seen.last_message = fmx::load_field<uint8_t>(*call, fmx::call_field::kMessage);
  g_seen.version = fmx::load_field<int16_t>(*call, fmx::call_field::kInterfaceVersion);
  g_seen.parameter1 = fmx::load_field<uint8_t>(*call, fmx::call_field::kParameter1);
  if (g_seen.last_message == fmx::kMessageInit) {
    // Copied into an owned string during the call, so the test does not depend on how long the
    // host keeps its buffer.
    g_seen.host_version =
        reinterpret_cast<const char16_t*>(fmx::load_field<uint64_t>(*call, fmx::call_field::kParameter2));
    fmx::store_field<uint64_t>(*call, fmx::call_field::kResult, 1);  // refuses
  }
  if (g_seen.last_message == fmx::kMessageGetString) {
    auto* buffer = reinterpret_cast<char16_t*>(fmx::load_field<uint64_t>(*call, fmx::call_field::kResult));
    const auto n = fmx::load_field<uint64_t>(*call, fmx::call_field::kParameter3);
    for (uint64_t i = 0; i <= n; ++i) buffer[i] = u'x';  // one unit too many
  }
}

TEST(Host, SendsMessagesToALinkedEntryPoint) {
  // Other tests may have left counts in the global, so start from zero.
  g_seen = {};
  {
    vlhost::Host host(&recording_entry);
    // The host hands back the refusing answer as it is, and the later messages are still sent.
    EXPECT_EQ(host.init({56, 3, u"20.1"}), 1u);
    EXPECT_EQ(g_seen.version, 56);
    EXPECT_EQ(g_seen.parameter1, 3);
    EXPECT_EQ(g_seen.host_version, u"20.1");
    host.idle(2);
    EXPECT_EQ(g_seen.last_message, fmx::kMessageIdle);
    EXPECT_EQ(g_seen.parameter1, 2);
    // With capacity 4 the entry point writes five units, and the host must notice the overrun.
    EXPECT_THROW(host.get_string(1, 4), std::runtime_error);
  }
  EXPECT_EQ(g_seen.last_message, fmx::kMessageShutdown);  // sent once by the destructor
  // Init, idle, the string request and shutdown.
  EXPECT_EQ(g_seen.messages, 4);
}

// Writes the init answer into the first byte of the result field only.
void one_byte_answer(fmx::ExternCallStruct* call) {
  if (fmx::load_field<uint8_t>(*call, fmx::call_field::kMessage) == fmx::kMessageInit)
    fmx::store_field<uint8_t>(*call, fmx::call_field::kResult, 62);
}

TEST(Host, AnAnswerInPartOfTheResultFieldIsNotAccepted) {
  vlhost::Host host(&one_byte_answer);
  // One byte is written, whereas recording_entry fills a 64-bit field. The rest keeps what it held
  // before the call, so the field as a whole must not read as the init answer.
  EXPECT_NE(host.init(), fmx::kInitAnswer);
}

TEST(Host, LoadFailuresThrow) {
  EXPECT_THROW(vlhost::Host("/nonexistent/libnothing.so"), std::runtime_error);
  // The cast selects the constructor that takes an entry point. The two failures have unrelated
  // exception types: invalid_argument is not a runtime_error.
  EXPECT_THROW(vlhost::Host(static_cast<FMExternCallProcPtr>(nullptr)), std::invalid_argument);
}

}  // namespace
