// What every part of the plug-in may read of its connection to the host: the call structure
// of the host's latest message and what the host said of itself at init. The plug-in's
// assembly (core/plugin/) writes it; everything else only reads.
#pragma once

#include <cstdint>
#include <string>

#include "fmx/call_struct.h"
#include "fmx/fmx.h"

// The call structure of the host's most recent message; never cleared.
extern fmx::ExternCallStruct* gFMX_ExternCallPtr;

// The host's plug-in interface version from the current call structure (0 before any
// message arrived).
int16_t HostInterfaceVersion() noexcept;

// The plug-in's id as the host knows it.
fmx::QuadCharUniquePtr PluginId();

// Set at init and cleared at shutdown.
void SetHostApplication(uint8_t application_type, std::string host_version);
void ClearHostApplication() noexcept;

// True from init to shutdown.
bool PluginInitialised() noexcept;
// The host application type given at init (0 outside init..shutdown).
uint8_t HostApplicationType() noexcept;
// The host's version text given at init, as UTF-8 (empty outside init..shutdown).
std::string HostVersionText();
bool RunningOnServer() noexcept;

// Host application types that are servers.
bool IsServerApplicationType(uint8_t type) noexcept;
