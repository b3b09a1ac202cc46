/*
 * Loads a plug-in, or takes an entry point directly, and drives it by messages through one call
 * block, call_. Each request fills the block's parameter fields, then send adds the message and
 * the host callbacks and calls the plug-in, which answers in the result field or in a buffer that
 * field points to. The block is reused, so fields that a request does not set keep their earlier
 * contents. Shutdown is sent only after an init, at the latest by the destructor.
 */
#include "vlhost/host.h"

#include <dlfcn.h>

#include <stdexcept>
#include <vector>

#include "callbacks.h"
#include "vlhost/registry.h"

namespace vlhost {

// Owner of a dlopen handle.
struct Host::Library {
  void* handle = nullptr;
  ~Library() {
    if (handle) ::dlclose(handle);
  }
};

Host::Host(const std::string& plugin_path) : library_(std::make_unique<Library>()) {
  library_->handle = ::dlopen(plugin_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library_->handle) {
    const char* why = ::dlerror();
    throw std::runtime_error("cannot load " + plugin_path + ": " + (why ? why : "unknown"));
  }
  entry_point_ = reinterpret_cast<FMExternCallProcPtr>(::dlsym(library_->handle, "FMExternCallProc"));
  // A throw here does not run ~Host, but the library_ member is already built, so its destructor
  // closes the handle.
  if (!entry_point_) throw std::runtime_error(plugin_path + " has no FMExternCallProc");
}

Host::Host(FMExternCallProcPtr entry_point) : entry_point_(entry_point) {
  if (!entry_point_) throw std::invalid_argument("no plug-in entry point");
}

// The order matters: the plug-in gets its shutdown message while it is still loaded, then the
// registrations go, and library_ is closed last, as members are destroyed after this body.
Host::~Host() {
  if (initialised_) shutdown();
  // The registered function pointers point into the plug-in; none may outlive it.
  clear_registrations();
}

void Host::send(uint8_t message) {
  fmx::store_field<uint8_t>(call_, fmx::call_field::kMessage, message);
  fmx::store_field<uint64_t>(call_, fmx::call_field::kStartScript,
                             reinterpret_cast<uint64_t>(&rt::start_script_callback));
  fmx::store_field<uint64_t>(call_, fmx::call_field::kCurrentEnv,
                             reinterpret_cast<uint64_t>(&rt::current_env_callback));
  entry_point_(&call_);
}

uint64_t Host::init(const InitOptions& options) {
  // Kept in a member because the call block holds a pointer to its characters even after init
  // returns.
  version_text_ = options.host_version;
  fmx::store_field<int16_t>(call_, fmx::call_field::kInterfaceVersion, options.interface_version);
  fmx::store_field<uint8_t>(call_, fmx::call_field::kParameter1, options.application_type);
  fmx::store_field<uint64_t>(call_, fmx::call_field::kParameter2,
                             reinterpret_cast<uint64_t>(version_text_.c_str()));
  fmx::store_field<uint64_t>(call_, fmx::call_field::kParameter3, 0);
  // Every bit set: an answer written into part of the field only does not read as 62.
  fmx::store_field<uint64_t>(call_, fmx::call_field::kResult, ~uint64_t{0});
  send(fmx::kMessageInit);
  // Set whatever the plug-in answered, so one that refuses to start still gets a shutdown message.
  initialised_ = true;
  return fmx::load_field<uint64_t>(call_, fmx::call_field::kResult);
}

void Host::idle(uint8_t level) {
  fmx::store_field<uint8_t>(call_, fmx::call_field::kParameter1, level);
  send(fmx::kMessageIdle);
}

void Host::shutdown() {
  if (!initialised_) return;
  // Cleared before sending, so a shutdown that throws or comes back here is not sent twice.
  initialised_ = false;
  send(fmx::kMessageShutdown);
}

std::u16string Host::get_string(uint8_t id, uint64_t capacity) {
  // A guard unit past the capacity shows a plug-in that writes beyond it.
  std::vector<char16_t> buffer(capacity + 1, u'\0');
  fmx::store_field<uint8_t>(call_, fmx::call_field::kParameter1, id);
  fmx::store_field<uint64_t>(call_, fmx::call_field::kParameter2, 0);
  fmx::store_field<uint64_t>(call_, fmx::call_field::kParameter3, capacity);
  fmx::store_field<uint64_t>(call_, fmx::call_field::kResult,
                             reinterpret_cast<uint64_t>(buffer.data()));
  send(fmx::kMessageGetString);
  if (buffer[capacity] != u'\0') throw std::runtime_error("plug-in wrote past the string buffer");
  std::u16string out;
  // Stops at the first zero or at the capacity, so text that fills the buffer without a terminator
  // is returned whole, and an untouched buffer gives an empty string.
  for (uint64_t i = 0; i < capacity && buffer[i] != u'\0'; ++i) out += buffer[i];
  return out;
}

}  // namespace vlhost
