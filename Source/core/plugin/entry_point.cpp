/*
 * Answers the host's messages: one exported procedure reads the message byte from the host's call
 * structure and runs start-up, idle work, shutdown or a string request. Start-up creates the
 * plug-in object in g_vl_plugin and registers the external functions through it; shutdown destroys
 * that object, which withdraws them.
 */
#include "core/plugin/entry_point.h"

#include "core/encoding.h"
#include "core/plugin/plugin_strings.h"
#include "core/plugin/registration_table.h"
#include "core/scripting/sql_command.h"
#include "net/mail_library.h"
#include "platform/linux/initialise_for_platform.h"
#include "text/xml/xml_library.h"

std::unique_ptr<VLFileMakerPlugin> g_vl_plugin;

namespace {

// The host's version text: NUL-terminated UTF-16 at the given address, as UTF-8.
std::string host_version_text(uint64_t address) {
  if (address == 0) return {};
  fmx::TextUniquePtr text;
  text->AssignUnicode(reinterpret_cast<const fmx::unichar16*>(address));
  return TextToUTF8(*text);
}

void initialise(fmx::ExternCallStruct& call) {
  using fmx::call_field::kParameter1;
  using fmx::call_field::kParameter2;
  InitialiseForPlatform();
  InitialiseLibXSLT();
  InitialiseMailLibrary();
  g_vl_plugin = std::make_unique<VLFileMakerPlugin>(*PluginId());
  // Comes before registration, which relies on HostInterfaceVersion() to choose the rows and to
  // decide whether descriptions are sent.
  SetHostApplication(fmx::load_field<uint8_t>(call, kParameter1),
                     host_version_text(fmx::load_field<uint64_t>(call, kParameter2)));
  RegisterExternalFunctions(*g_vl_plugin, HostInterfaceVersion());
  fmx::store_field<uint64_t>(call, fmx::call_field::kResult, fmx::kInitAnswer);
}

// Runs the pending DDL command, if any, taking it out of its pointer first. A command
// deferred meanwhile by another thread waits for the next idle message.
void run_pending_ddl_command() {
  // The exchange leaves null behind and makes this function the sole owner, so a command is taken
  // once and deleted even when execute() throws.
  std::unique_ptr<VLSQLCommand> command(g_ddl_command.exchange(nullptr));
  if (command) command->execute();
}

void shut_down() {
  CleanupLibXSLT();
  g_vl_plugin.reset();
  ClearHostApplication();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void FMExternCallProc(
    fmx::ExternCallStruct* call) {
  gFMX_ExternCallPtr = call;
  if (call == nullptr) return;
  // No exception may pass through this C entry point into the host. An init that throws does not
  // reach the store of kInitAnswer, its last step.
  try {
    switch (fmx::load_field<uint8_t>(*call, fmx::call_field::kMessage)) {
      case fmx::kMessageInit:
        initialise(*call);
        break;
      case fmx::kMessageIdle:
        // On an unsafe idle message the command stays in g_ddl_command for a later one.
        if (fmx::load_field<uint8_t>(*call, fmx::call_field::kParameter1) != fmx::kIdleUnsafe)
          run_pending_ddl_command();
        break;
      case fmx::kMessageShutdown:
        shut_down();
        break;
      case fmx::kMessageGetString:
        Do_GetString(fmx::load_field<uint8_t>(*call, fmx::call_field::kParameter1),
                     fmx::load_field<uint64_t>(*call, fmx::call_field::kParameter2),
                     fmx::load_field<uint64_t>(*call, fmx::call_field::kParameter3),
                     reinterpret_cast<fmx::unichar16*>(
                         fmx::load_field<uint64_t>(*call, fmx::call_field::kResult)));
        break;
      default:
        break;
    }
  } catch (...) {
  }
}
