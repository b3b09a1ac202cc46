// The plug-in object: the plug-in's id, the numbers it registered with the host, the host
// application type and the host's version text. One exists from init to shutdown.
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

  void set_fmx_application(uint8_t type) noexcept { application_type_ = type; }
  uint8_t fmx_application() const noexcept { return application_type_; }
  bool running_on_server() const noexcept;

  void set_host_version(std::string version) { host_version_ = std::move(version); }
  const std::string& host_version() const noexcept { return host_version_; }

  // A new owned copy of the plug-in id.
  fmx::QuadCharUniquePtr id() const;
  const std::vector<int16_t>& registered_numbers() const noexcept { return registered_; }

 private:
  fmx::QuadCharUniquePtr id_;
  std::vector<int16_t> registered_;
  uint8_t application_type_ = 0;
  std::string host_version_;
};

// Host application types that are servers.
bool IsServerApplicationType(uint8_t type) noexcept;
