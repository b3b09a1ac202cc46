// User transfer options: one libcurl option set by name from a host value, kept per thread
// and applied to every later transfer. The kind of each name, and libcurl's code for it,
// come from one fixed table.
#pragma once

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "fmx/fmx.h"

enum curl_option_kind {
  kind_not_settable = 0,
  kind_string = 1,
  kind_long = 2,
  kind_off_t = 3,
  kind_pointer = 4,
  kind_named_constant = 5,
  kind_plugin_option = 6,
};

namespace vl_code {
constexpr fmx::errcode kUnknownOption = 11;       // a name the option table does not hold
constexpr fmx::errcode kOptionNotSettable = 13000;
constexpr fmx::errcode kNoSuchOption = 401;       // erasing an option that is not set
constexpr fmx::errcode kLineBreakInOption = 43;   // CR, LF or zero in a text sent as a line
}  // namespace vl_code

class VLCurlOption_Exception : public std::runtime_error {
 public:
  explicit VLCurlOption_Exception(int code = vl_code::kOptionNotSettable)
      : std::runtime_error("VLCurlOption_Exception"), code_(code) {}
  virtual int code() const noexcept { return code_; }

 private:
  int code_;
};

// The kind and code of a name as the table holds it (the name upper-cased byte by byte
// first); std::out_of_range for a name it does not hold, or, for the code, a name without
// one.
curl_option_kind curl_option_kind_of(const std::string& name);
int curl_option_code_of(const std::string& name);

class VLCurlOption {
 public:
  // std::out_of_range for an unknown name, VLCurlOption_Exception for one that cannot be set
  // or (kLineBreakInOption) a text that libcurl would write into a line holding CR, LF or a
  // zero.
  VLCurlOption(std::string name, const fmx::Data& value);

  const std::string& name() const noexcept { return name_; }
  curl_option_kind type() const { return curl_option_kind_of(name_); }
  int option() const { return curl_option_code_of(name_); }
  std::string as_string() const { return string_value_; }
  int64_t as_long() const noexcept { return long_value_; }
  int64_t as_curl_off_t() const noexcept { return off_t_value_; }

  // A CURLAUTH_ name's value, else the number the text begins with (as atol reads it).
  static long named_constants(const std::string& text);

 private:
  void set(const fmx::Data& value);

  std::string name_;
  curl_option_kind kind_;
  int64_t long_value_ = 0;
  std::string string_value_;
  int64_t off_t_value_ = 0;
};

using curl_options = std::map<std::string, std::shared_ptr<const VLCurlOption>>;

// True when the options hold "VL_CURLOPT_FORCE_STARTTLS", spelt exactly so, not 0.
bool curl_force_tls(const curl_options& options);

// True when the options ask libcurl to send the URL's path as is (CURLOPT_PATH_AS_IS, in
// any spelling, not 0): its "." and ".." segments are then not removed.
bool curl_path_as_is(const curl_options& options);
