#include "core/host_connection.h"

fmx::ExternCallStruct* gFMX_ExternCallPtr = nullptr;

namespace {

// Written by the host's init and shutdown messages only, which no call overlaps.
struct HostApplication {
  bool initialised = false;
  uint8_t type = 0;
  std::string version;
};

HostApplication& host_application() {
  static HostApplication application;
  return application;
}

}  // namespace

int16_t HostInterfaceVersion() noexcept {
  if (gFMX_ExternCallPtr == nullptr) return 0;
  return fmx::load_field<int16_t>(*gFMX_ExternCallPtr, fmx::call_field::kInterfaceVersion);
}

fmx::QuadCharUniquePtr PluginId() { return fmx::QuadCharUniquePtr('O', 'v', 'V', 'L'); }

void SetHostApplication(uint8_t application_type, std::string host_version) {
  HostApplication& application = host_application();
  application.type = application_type;
  application.version = std::move(host_version);
  application.initialised = true;
}

void ClearHostApplication() noexcept {
  HostApplication& application = host_application();
  application.initialised = false;
  application.type = 0;
  application.version.clear();
}

bool PluginInitialised() noexcept { return host_application().initialised; }
uint8_t HostApplicationType() noexcept { return host_application().type; }
std::string HostVersionText() { return host_application().version; }
bool RunningOnServer() noexcept { return IsServerApplicationType(host_application().type); }

bool IsServerApplicationType(uint8_t type) noexcept { return type == 3 || type == 4 || type == 7; }
