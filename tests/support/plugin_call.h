// Calling external functions directly in unit tests, benchmarks and fuzzers: argument
// builders, one call with its outcome, and a plug-in session (init on creation, shutdown
// on destruction) so the plug-in's host pointer is valid while tests run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fmx/types.h"
#include "vlhost/host.h"
#include "vlhost/value.h"

extern "C" void FMExternCallProc(fmx::ExternCallStruct* call);

namespace vltest {

struct Stream {
  std::string type;  // four bytes
  std::string bytes;
  bool operator==(const Stream&) const = default;
};

// One argument of a call.
class Arg {
 public:
  Arg(const char* utf8);  // text
  explicit Arg(vlhost::Value value) : value_(std::move(value)) {}
  const vlhost::Value& value() const { return value_; }
  vlhost::Value take() && { return std::move(value_); }

 private:
  vlhost::Value value_;
};

Arg text(const std::string& utf8);
Arg number(const std::string& literal);  // keeps its text: "12.50" reads back as "12.50"
Arg number(double value);
Arg boolean(bool value);
Arg container(const std::vector<Stream>& streams);  // streams in order ("FNAM" holds UTF-8)

struct Result {
  fmx::errcode code = 0;        // the function's answer
  fmx::errcode last_error = 0;  // the plug-in's g_last_error after the call
  int32_t native_type = 0;
  std::string text;  // UTF-8
  double number = 0;
  std::vector<Stream> streams;
  std::string file_name;  // a container's; empty otherwise
};

Result call(fmx_ExtPluginType function, int16_t number, std::vector<Arg> args = {});

class PluginSession {
 public:
  explicit PluginSession(const vlhost::InitOptions& options = {});
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  vlhost::Host& host() { return host_; }
  uint64_t init_answer() const { return init_answer_; }

 private:
  vlhost::Host host_;
  uint64_t init_answer_ = 0;
};

}  // namespace vltest
