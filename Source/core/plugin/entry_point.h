// Process-wide state of the host connection.
#pragma once

#include <cstdint>
#include <memory>

#include "core/host_connection.h"
#include "core/plugin/plugin.h"
#include "fmx/call_struct.h"

// The plug-in object, from init to shutdown.
extern std::unique_ptr<VLFileMakerPlugin> g_vl_plugin;

extern "C" __attribute__((visibility("default"))) void FMExternCallProc(
    fmx::ExternCallStruct* call);
