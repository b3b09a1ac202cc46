// The plug-in object: the plug-in's id and the numbers it registered with the host. One
// exists from init to shutdown; what the host said of itself at init is in
// core/host_connection.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fmx/fmx.h"

class VLFileMakerPlugin {
 public:
  static constexpr uint32_t kShownFlags = 0xFF00;
  static constexpr uint32_t kHiddenFlags = 0;

  explicit VLFileMakerPlugin(const fmx::QuadChar& id);
  // Unregisters every number the host accepted; never raises.
  ~VLFileMakerPlugin();
  VLFileMakerPlugin(const VLFileMakerPlugin&) = delete;
  VLFileMakerPlugin& operator=(const VLFileMakerPlugin&) = delete;

  fmx::errcode RegisterFunction(int16_t number, fmx_ExtPluginType function, int min, int max);
  fmx::errcode RegisterHiddenFunction(int16_t number, fmx_ExtPluginType function, int min,
                                      int max);
  // A maximum of 0 means exactly min arguments. Names, prototype and (for interface
  // version 56 and later) description come from the localised strings.
  fmx::errcode RegisterPluginFunction(uint32_t flags, int16_t number, fmx_ExtPluginType function,
                                      int min, int max);

  // A new owned copy of the plug-in id.
  fmx::QuadCharUniquePtr id() const;
  const std::vector<int16_t>& registered_numbers() const noexcept { return registered_; }

 private:
  fmx::QuadCharUniquePtr id_;
  std::vector<int16_t> registered_;
};
