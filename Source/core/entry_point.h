// Process-wide state of the host connection.
#pragma once

#include <cstdint>
#include <memory>

#include "core/plugin.h"
#include "fmx/call_struct.h"

// The call structure of the host's most recent message; never cleared.
extern fmx::ExternCallStruct* gFMX_ExternCallPtr;
// The plug-in object, from init to shutdown.
extern std::unique_ptr<VLFileMakerPlugin> g_vl_plugin;

// The host's plug-in interface version from the current call structure (0 before any
// message arrived).
int16_t HostInterfaceVersion() noexcept;

extern "C" __attribute__((visibility("default"))) void FMExternCallProc(
    fmx::ExternCallStruct* call);
