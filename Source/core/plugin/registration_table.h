// The one table of every external function the plug-in registers, in registration order.
#pragma once

#include <cstdint>
#include <span>

#include "core/plugin/plugin.h"

// Which hosts a row is registered on: the script-step functions need interface version 57.
enum class HostNeed : uint8_t { kAny, kScriptSteps, kNoScriptSteps };

constexpr int16_t kScriptStepInterfaceVersion = 57;

struct RegistrationRow {
  int16_t number;
  fmx_ExtPluginType function;
  int min;
  int max;
  bool shown;
  HostNeed need = HostNeed::kAny;
};

std::span<const RegistrationRow> RegistrationTable();

// Registers every row that applies to the host's interface version, in order. A refusal
// by the host skips that number; a host failure raises.
void RegisterExternalFunctions(VLFileMakerPlugin& plugin, int16_t interface_version);
