#include "core/plugin/debug_report.h"

#include <cctype>
#include <sstream>

#include <Poco/JSON/Object.h>

#include "core/encoding.h"
#include "core/host_connection.h"
#include "core/scripting/script_step_functions.h"
#include "core/thread_state.h"
#include "net/curl_trace.h"
#include "net/mail_attachments.h"
#include "net/oauth_signers.h"
#include "net/request_signer.h"
#include "net/secret_masking.h"
#include "net/smtp_sender.h"
#include "net/transfer_state.h"

namespace {

using Poco::JSON::Object;

// The server may be given as a URL, credentials and all.
Object server_information(const host_details& server) {
  Object out;
  std::string host = server.host;
  mask_url_credentials(host, true);
  out.set("Password", protect_text(server.password));
  out.set("Port", server.port);
  out.set("Server", host);
  out.set("Username", server.user);
  return out;
}

Object headers(const header_map& map) {
  Object out;
  for (const auto& [name, value] : map) {
    std::string shown = is_secret_request_header(name) ? protect_text(value) : value;
    mask_url_credentials(shown);
    out.set(name, shown);
  }
  return out;
}

Object curl_options_object() {
  Object out;
  for (const auto& [name, option] : g_curl_options)
    out.set(name, shown_option_value(name, option->as_string()));
  return out;
}

// Empty without a signer; both signers (VLXero is a VLOAuth) keep the same pairs.
Object oauth_information(const VLRequestSigner* signer) {
  Object out;
  const auto* oauth = dynamic_cast<const VLOAuth*>(signer);
  if (!oauth) return out;
  out.set("Access Key", oauth->access_key());
  out.set("Access Secret", protect_text(oauth->access_secret()));
  out.set("Last Error", oauth->last_error());
  out.set("Request Key", oauth->request_key());
  out.set("Request Secret", protect_text(oauth->request_secret()));
  return out;
}

Object smtp_attachments() {
  Object out;
  for (const auto& [path, type] : g_smtp_attachments.list()) out.set(type, path.string());
  return out;
}

Object curl_information() {
  Object out;
  out.set("Curl Options", curl_options_object());
  out.set("Custom HTTP Headers", headers(g_http_custom_headers));
  out.set("Custom SMTP Headers", headers(g_smtp_custom_headers));
  out.set("HTTP Proxy Information", server_information(g_http_proxy));
  out.set("HTTP Response Code", g_http_response_code);
  out.set("HTTP Response Headers", mask_secret_headers(g_http_response_headers));
  out.set("OAuth Information", oauth_information(g_oauth.get()));
  out.set("SMTP Attachments", smtp_attachments());
  out.set("SMTP Server Information", server_information(g_smtp_host));
  out.set("Trace", g_curl_trace.text());
  return out;
}

Object host_information(const DebugReportContext& context) {
  Object out;
  out.set("Application", static_cast<int>(HostApplicationType()));
  out.set("File ID", static_cast<Poco::UInt64>(context.file_id));
  out.set("Session ID", static_cast<Poco::UInt64>(context.session_id));
  out.set("Version", HostVersionText());
  return out;
}

Object plugin_information() {
  Object out;
  out.set("Auto Update Version", std::string("04010404"));
  out.set("Version", std::string("4.1.4"));
  return out;
}

Object script_steps() {
  Object out;
  // In id order, so of two steps with one text the later id stays.
  for (const auto& [id, calculation] : g_script_steps) out.set(calculation, static_cast<int>(id));
  return out;
}

}  // namespace

std::string report_date(std::time_t when) {
  std::tm local{};
  char text[32] = {};  // ctime_r needs 26
  if (!localtime_r(&when, &local) || !asctime_r(&local, text)) return {};
  std::string date(text);
  while (!date.empty() && std::isspace(static_cast<unsigned char>(date.back()))) date.pop_back();
  return date;
}

std::string debug_information(const DebugReportContext& context) {
  Object root;
  root.set("Curl Information", curl_information());
  root.set("Date", context.date);
  root.set("FileMaker Information", host_information(context));
  root.set("Last DDL Error", static_cast<int>(context.last_ddl_error));
  root.set("Last Error", static_cast<int>(context.last_error));
  root.set("Plugin Information", plugin_information());
  root.set("Script Steps", script_steps());
  root.set("Text Encoding", g_text_encoding);
  std::ostringstream out;
  root.stringify(out, 1);
  return out.str();
}
