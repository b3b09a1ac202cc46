#include "net/mail_functions.h"

#include <boost/filesystem/operations.hpp>

#include "core/containers.h"
#include "core/entry_point.h"
#include "core/external_call.h"
#include "core/host_bridge.h"
#include "core/host_scripts.h"
#include "core/parameters.h"
#include "core/plugin.h"
#include "core/thread_state.h"
#include "net/mail_addresses.h"
#include "net/mail_attachments.h"

namespace {

constexpr char kDefaultAttachmentType[] = "application/octet-stream";

// On a server the system's temporary folder, else the host's.
boost::filesystem::path temporary_attachments_directory() {
  if (g_vl_plugin && g_vl_plugin->running_on_server())
    return AttachmentFolder(boost::filesystem::temp_directory_path());
  return AttachmentFolder(GetFileMakerTemporaryDirectory(*current_environment()));
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_SMTPAddAttachment) {
  return run_external([&]() -> fmx::errcode {
    if (parameters.Size() == 0) return g_smtp_attachments.clear();
    const std::string type = ParameterAsUTF8String(parameters, 1, kDefaultAttachmentType);
    RefuseLineBreaks(type);  // it becomes a header field of the part
    if (!BinaryDataAvailable(parameters, 0)) {
      g_smtp_attachments.add(ParameterAsPath(parameters, 0), type);
      return 0;
    }
    const std::vector<char> bytes = ParameterAsVectorChar(parameters, 0);
    if (g_last_error != 0) return g_last_error;  // no usable stream (10): nothing is added
    return g_smtp_attachments.add(ParameterFileName(parameters, 0), bytes, type,
                                  temporary_attachments_directory());
  });
}
