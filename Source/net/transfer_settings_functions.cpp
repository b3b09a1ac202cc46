#include "net/transfer_settings_functions.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/thread_state.h"
#include "net/curl_option.h"
#include "net/header_names.h"
#include "net/held_secrets.h"
#include "net/response_headers.h"
#include "net/transfer_state.h"

namespace {

constexpr int16_t kSmtpHeaders = 403;
constexpr fmx::errcode kLineBreak = 43;

// A name that is no token would write a malformed line, or a second header ("X: Y"); a
// line break in the value would end the line and start one of the caller's making.
bool refused_header(const fmx::DataVect& parameters) {
  if (parameters.Size() == 0) return false;  // empties the headers
  return !IsHeaderFieldName(ParameterAsUTF8String(parameters, 0)) ||
         HoldsLineBreak(ParameterAsUTF8String(parameters, 1));
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_HTTP_ResponseCode) {
  return run_external([&] { SetResult(static_cast<double>(g_http_response_code), result); });
}

VL_EXTERNAL_FUNCTION(VL_HTTP_ResponseHeaders) {
  return run_external([&] {
    // Without a parameter the answer is the whole header text, otherwise the values of the header
    // named.
    if (parameters.Size() == 0)
      SetResult(g_http_response_headers, result);
    else
      SetResult(header_values(g_http_response_headers, ParameterAsUTF8String(parameters, 0)),
                result);
  });
}

VL_EXTERNAL_FUNCTION(VL_Net_Set_Header) {
  return run_external([&]() -> fmx::errcode {
    if (function_id != kSmtpHeaders && refused_header(parameters)) {
      SetResult(static_cast<double>(kLineBreak), result);
      return kLineBreak;
    }
    set_name_value_pair(parameters,
                        function_id == kSmtpHeaders ? g_smtp_custom_headers : g_http_custom_headers);
    SetResult(static_cast<double>(g_last_error), result);
    return 0;
  });
}

VL_EXTERNAL_FUNCTION(VL_HTTP_SetProxy) {
  return run_external([&] {
    // All four fields are replaced together, so nothing of an earlier proxy setting remains.
    g_http_proxy = host_details{ParameterAsUTF8String(parameters, 0),
                                ParameterAsUTF8String(parameters, 1),
                                ParameterAsUTF8String(parameters, 2),
                                ParameterAsUTF8String(parameters, 3)};
    SetResult(static_cast<double>(g_last_error), result);
  });
}

VL_EXTERNAL_FUNCTION(VL_CurlSetOption) {
  return run_external([&]() -> fmx::errcode {
    const std::string name = ParameterAsUTF8String(parameters, 0);
    // The parameter count picks the action: none clears all options, one removes the named option,
    // two or more set it.
    switch (parameters.Size()) {
      case 0:
        g_curl_options.clear();
        return 0;
      case 1:
        // erase() answers how many entries went, so removing an option that was not set is
        // reported as an error.
        return g_curl_options.erase(name) ? 0 : vl_code::kNoSuchOption;
      default:
        try {
          // The option is built completely before the map is touched, since building it may throw.
          auto option = std::make_shared<const VLCurlOption>(name, parameters.At(1));
          g_curl_options[name] = std::move(option);  // a refused option keeps the old one
        } catch (const VLCurlOption_Exception& e) {
          return static_cast<fmx::errcode>(e.code());
        } catch (const std::out_of_range&) {
          // An out_of_range raised while the option is built is answered as a code too.
          return vl_code::kUnknownOption;
        }
        return 0;
    }
  });
}

VL_EXTERNAL_FUNCTION(VL_CurlTrace) {
  return code_of([&] { SetResult(ShownTrace(), result); });
}
