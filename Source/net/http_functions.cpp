#include "net/http_functions.h"

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "core/thread_state.h"
#include "net/curl_request.h"

namespace {

// Compared with function_id, because one function serves several ids; an id that matches none of
// these is handled as a PUT of data from memory.
constexpr int16_t kPost = 180;
constexpr int16_t kPutFile = 185;
constexpr int16_t kPatch = 192;

std::string text_parameter(const fmx::DataVect& parameters, uint32_t i) {
  return ParameterAsUTF8String(parameters, i);
}

// A data parameter that cannot be read (a container without a usable stream) has put 10
// in the last error: the call stops there, before anything is sent.
bool data_unreadable() { return g_last_error == vl_code::kNoStream; }

// Runs the operation and sets the result from its body while the transfer object still
// lives, so a failed transfer leaves its (empty) body as the result; the destruction then
// publishes the transfer's code. Answers the code that stood before it.
template <class Operation, class Store>
fmx::errcode result_before_publishing(VLCurl& curl, Operation operation, Store store) {
  const std::vector<char> body = (curl.*operation)();
  // Read while the object is alive, so this is not yet the transfer's own code. If a transfer
  // fails with 7 and nothing else has set an error, code is 0 here, the empty body is stored and 0
  // is returned; the 7 reaches g_last_error when the caller's object is destroyed.
  const fmx::errcode code = g_last_error;
  if (code == 0) store(body);
  return code;
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_HTTP_GET) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    const std::string file_name = text_parameter(parameters, 1);
    VLCurl curl(url, vl_http_get, {}, text_parameter(parameters, 2),
                text_parameter(parameters, 3), {}, {});
    return result_before_publishing(curl, &VLCurl::download, [&](const std::vector<char>& body) {
      SetResult(file_name, body, "FILE", result);
    });
  });
}

VL_EXTERNAL_FUNCTION(VL_HTTP_GET_File) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    const boost::filesystem::path path = ParameterAsPath(parameters, 1);
    VLCurl curl(url, vl_http_get, path, text_parameter(parameters, 2),
                text_parameter(parameters, 3), {}, {});
    return result_before_publishing(curl, &VLCurl::download_to_file,
                                    [](const std::vector<char>&) {});
  });
}

VL_EXTERNAL_FUNCTION(VL_HTTP_POST_PUT_PATCH) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    std::string file_name;
    std::vector<char> body;
    {
      // The object goes first: its code decides whether there is a result at all.
      std::unique_ptr<VLCurl> curl;
      // User and password sit at positions 2 and 3 for every id handled here, while position 1
      // holds body text, a path or data depending on the id.
      const std::string user = text_parameter(parameters, 2);
      const std::string password = text_parameter(parameters, 3);
      if (function_id == kPost || function_id == kPatch) {
        const std::string body_parameters = text_parameter(parameters, 1);
        // Only POST reads a file name; for the other ids it stays empty in SetResult.
        if (function_id == kPost) file_name = text_parameter(parameters, 4);
        curl = std::make_unique<VLCurl>(url, function_id == kPost ? vl_http_post : vl_http_patch,
                                        boost::filesystem::path(), user, password,
                                        body_parameters, std::vector<char>());
        // PATCH and POST both run through download; the method given to the constructor tells them
        // apart.
        body = curl->download();
      } else if (function_id == kPutFile) {
        curl = std::make_unique<VLCurl>(url, vl_http_put, ParameterAsPath(parameters, 1), user,
                                        password, std::string(), std::vector<char>());
        body = curl->http_put();
      } else {
        std::vector<char> data = ParameterAsVectorChar(parameters, 1);
        // Returning before the object is built also means that no destructor runs to publish
        // another outcome over this code.
        if (data_unreadable()) return vl_code::kNoStream;
        curl = std::make_unique<VLCurl>(url, vl_http_put, boost::filesystem::path(), user,
                                        password, std::string(), std::move(data));
        body = curl->http_put();
      }
    }
    // The inner block has ended, so the destructor has already published. A transfer that failed
    // with 7 gives 7 here, and SetResult is skipped, unlike in the GET function. The body outlives
    // the object because it is declared outside the block.
    const fmx::errcode code = g_last_error;
    if (code == 0) SetResult(file_name, body, "FILE", result);
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_HTTP_DELETE) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    // With no body or file name to pass, the credentials move up to positions 1 and 2.
    VLCurl curl(url, vl_http_delete, {}, text_parameter(parameters, 1),
                text_parameter(parameters, 2), {}, {});
    return result_before_publishing(curl, &VLCurl::http_delete,
                                    [&](const std::vector<char>& body) { SetResult(body, result); });
  });
}

VL_EXTERNAL_FUNCTION(VL_FTP_Upload) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    std::vector<char> data = ParameterAsVectorChar(parameters, 1);
    // This check has to come before the constructor, which takes the data over by move.
    if (data_unreadable()) return vl_code::kNoStream;
    VLCurl curl(url, vl_ftp_upload, {}, text_parameter(parameters, 2),
                text_parameter(parameters, 3), {}, std::move(data));
    return result_before_publishing(curl, &VLCurl::ftp_upload,
                                    [&](const std::vector<char>& body) { SetResult(body, result); });
  });
}

VL_EXTERNAL_FUNCTION(VL_FTP_Delete) {
  return run_external([&]() -> fmx::errcode {
    const std::string url = text_parameter(parameters, 0);
    VLCurl curl(url, vl_ftp_delete, {}, text_parameter(parameters, 1),
                text_parameter(parameters, 2), {}, {});
    return result_before_publishing(curl, &VLCurl::ftp_delete,
                                    [&](const std::vector<char>& body) { SetResult(body, result); });
  });
}
