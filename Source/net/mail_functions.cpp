#include "net/mail_functions.h"

#include <boost/algorithm/string/classification.hpp>
#include <boost/algorithm/string/split.hpp>
#include <boost/algorithm/string/trim.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/containers.h"
#include "core/host_connection.h"
#include "core/external_call.h"
#include "core/host_bridge.h"
#include "core/scripting/host_scripts.h"
#include "core/parameters.h"
#include "core/record_error.h"
#include "core/thread_state.h"
#include "net/mail_addresses.h"
#include "net/mail_attachments.h"
#include "net/mail_header_encoding.h"
#include "net/smtp_sender.h"
#include "net/transfer_state.h"

namespace {

// On a server the system's temporary folder, else the host's.
boost::filesystem::path temporary_attachments_directory() {
  if (RunningOnServer())
    return AttachmentFolder(boost::filesystem::temp_directory_path());
  return AttachmentFolder(GetFileMakerTemporaryDirectory(*current_environment()));
}

// Attachment paths separated by carriage returns: a run of them is one separator, a
// leading or trailing one still gives an empty path (which fails the send with 2).
void add_attachment_paths(const std::string& paths) {
  if (paths.empty()) return;
  std::vector<std::string> pieces;
  boost::algorithm::split(pieces, paths, boost::algorithm::is_any_of("\r"),
                          boost::algorithm::token_compress_on);
  for (const auto& piece : pieces) g_smtp_attachments.add(boost::filesystem::path(piece), kDefaultAttachmentType);
}

fmx::errcode send_mail(const fmx::DataVect& parameters) {
  VLSMTPEmailMessage message(ParameterAsUTF8String(parameters, 0), ParameterAsUTF8String(parameters, 1),
                             ParameterAsUTF8String(parameters, 2), ParameterAsUTF8String(parameters, 3),
                             g_smtp_custom_headers);
  message.set_cc_addresses(ParameterAsUTF8String(parameters, 4));
  message.set_bcc_addresses(ParameterAsUTF8String(parameters, 5));
  message.set_reply_to(ParameterAsUTF8String(parameters, 6));
  message.set_html_alternative(ParameterAsUTF8String(parameters, 7));
  add_attachment_paths(ParameterAsUTF8String(parameters, 8));
  message.set_attachments(g_smtp_attachments.list());
  const host_details server = g_smtp_host;
  VLSMTP sender(server.host, server.port, server.user, server.password);
  return static_cast<fmx::errcode>(sender.send(message));
}

// The list is emptied after every send, whatever its outcome; a copy that cannot be
// removed is the call's error unless an earlier one was recorded.
void clear_attachments() {
  if (const fmx::errcode code = g_smtp_attachments.clear(); code != 0) record_error(code);
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_SMTPServer) {
  return run_external([&] {
    g_smtp_host = host_details{ParameterAsUTF8String(parameters, 0), ParameterAsUTF8String(parameters, 1),
                               ParameterAsUTF8String(parameters, 2), ParameterAsUTF8String(parameters, 3)};
  });
}

VL_EXTERNAL_FUNCTION(VL_SMTPSend) {
  return run_external([&]() -> fmx::errcode {
    fmx::errcode code;
    try {
      code = send_mail(parameters);
    } catch (...) {
      clear_attachments();
      throw;
    }
    clear_attachments();
    return code;
  });
}

VL_EXTERNAL_FUNCTION(VL_SMTPAddAttachment) {
  return run_external([&]() -> fmx::errcode {
    if (parameters.Size() == 0) return g_smtp_attachments.clear();
    std::string type = ParameterAsUTF8String(parameters, 1, kDefaultAttachmentType);
    if (type.empty()) type = kDefaultAttachmentType;
    boost::algorithm::trim_if(type, boost::algorithm::is_any_of(" \t"));
    // It becomes the part's Content-Type field: a line break or what is no MIME type would
    // write a malformed one.
    RefuseLineBreaks(type);
    if (!IsMediaType(type)) return kMailLineBreak;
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
