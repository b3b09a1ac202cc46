// The host side of a plug-in: loads it (or takes its entry point directly), owns the call
// structure for the plug-in's life and sends it messages.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "fmx/call_struct.h"

namespace vlhost {

struct InitOptions {
  int16_t interface_version = 57;
  uint8_t application_type = 1;  // desktop
  std::u16string host_version = u"21.0.1";
};

class Host {
 public:
  // Loads the library (RTLD_NOW | RTLD_LOCAL) and finds FMExternCallProc; throws
  // std::runtime_error when either fails.
  explicit Host(const std::string& plugin_path);
  // A plug-in linked into the program.
  explicit Host(FMExternCallProcPtr entry_point);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Sends init; answers the result field (fmx::kInitAnswer when the plug-in accepted).
  uint64_t init(const InitOptions& options = {});
  void idle(uint8_t level);
  // Sends shutdown (once; the destructor sends it when init was sent and shutdown was not).
  void shutdown();
  // Sends get-string with a buffer of `capacity` units; the units before the first NUL.
  std::u16string get_string(uint8_t id, uint64_t capacity);

  fmx::ExternCallStruct& call_struct() { return call_; }
  bool initialised() const { return initialised_; }

 private:
  void send(uint8_t message);

  struct Library;
  std::unique_ptr<Library> library_;
  FMExternCallProcPtr entry_point_ = nullptr;
  fmx::ExternCallStruct call_{};
  std::u16string version_text_;
  bool initialised_ = false;
};

}  // namespace vlhost
