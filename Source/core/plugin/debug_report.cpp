#include "core/plugin/debug_report.h"

#include <cctype>
#include <sstream>

#include <Poco/JSON/Object.h>

#include "core/encoding.h"
#include "core/host_connection.h"
#include "core/scripting/script_step_functions.h"
#include "core/thread_state.h"
#include "net/curl_trace.h"
#include "net/held_secrets.h"
#include "net/mail_attachments.h"
#include "net/oauth_signers.h"
#include "net/request_signer.h"
#include "net/secret_masking.h"
#include "net/secret_values.h"
#include "net/smtp_sender.h"
#include "net/transfer_state.h"

namespace {

using Poco::JSON::Object;

// What the report shows of a text: every secret value the thread holds masked, beside the
// masking by name of each member (a server or a header may quote a password, say).
class Shown {
 public:
  explicit Shown(const std::vector<std::string>& secrets) : forms_(secret_forms(secrets)) {}
  std::string operator()(std::string text) const {
    mask_secret_values(text, forms_);
    return text;
  }
  void set(Object& object, const std::string& key, const std::string& value) const {
    object.set((*this)(key), (*this)(value));
  }

 private:
  std::vector<std::string> forms_;
};

// The server may be given as a URL, credentials and all.
Object server_information(const host_details& server, const Shown& shown) {
  Object out;
  std::string host = server.host;
  mask_url_credentials(host, true);
  shown.set(out, "Password", protect_text(server.password));
  shown.set(out, "Port", server.port);
  shown.set(out, "Server", host);
  shown.set(out, "Username", server.user);
  return out;
}

Object headers(const header_map& map, const Shown& shown) {
  Object out;
  for (const auto& [name, value] : map) {
    std::string masked = is_secret_request_header(name) ? protect_text(value) : value;
    mask_url_credentials(masked);
    mask_query_secrets(masked.data(), masked.size());
    shown.set(out, name, masked);
  }
  return out;
}

Object curl_options_object(const Shown& shown) {
  Object out;
  for (const auto& [name, option] : g_curl_options)
    shown.set(out, name, shown_option_value(name, option->as_string()));
  return out;
}

// Empty without a signer; both signers (VLXero is a VLOAuth) keep the same pairs.
Object oauth_information(const VLRequestSigner* signer, const Shown& shown) {
  Object out;
  const auto* oauth = dynamic_cast<const VLOAuth*>(signer);
  if (!oauth) return out;
  shown.set(out, "Access Key", oauth->access_key());
  shown.set(out, "Access Secret", protect_text(oauth->access_secret()));
  shown.set(out, "Last Error", oauth->last_error());
  shown.set(out, "Request Key", oauth->request_key());
  shown.set(out, "Request Secret", protect_text(oauth->request_secret()));
  return out;
}

Object smtp_attachments(const Shown& shown) {
  Object out;
  for (const auto& [path, type] : g_smtp_attachments.list()) shown.set(out, type, path.string());
  return out;
}

Object curl_information(const std::vector<std::string>& secrets, const Shown& shown) {
  Object out;
  out.set("Curl Options", curl_options_object(shown));
  out.set("Custom HTTP Headers", headers(g_http_custom_headers, shown));
  out.set("Custom SMTP Headers", headers(g_smtp_custom_headers, shown));
  out.set("HTTP Proxy Information", server_information(g_http_proxy, shown));
  out.set("HTTP Response Code", g_http_response_code);
  shown.set(out, "HTTP Response Headers", mask_secret_headers(g_http_response_headers));
  out.set("OAuth Information", oauth_information(g_oauth.get(), shown));
  out.set("SMTP Attachments", smtp_attachments(shown));
  out.set("SMTP Server Information", server_information(g_smtp_host, shown));
  out.set("Trace", g_curl_trace.text(secrets));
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

Object script_steps(const Shown& shown) {
  Object out;
  // In id order, so of two steps with one text the later id stays.
  for (const auto& [id, calculation] : g_script_steps) out.set(shown(calculation), static_cast<int>(id));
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
  const std::vector<std::string> secrets = HeldSecrets();
  const Shown shown(secrets);
  Object root;
  root.set("Curl Information", curl_information(secrets, shown));
  root.set("Date", context.date);
  root.set("FileMaker Information", host_information(context));
  root.set("Last DDL Error", static_cast<int>(context.last_ddl_error));
  root.set("Last Error", static_cast<int>(context.last_error));
  root.set("Plugin Information", plugin_information());
  root.set("Script Steps", script_steps(shown));
  root.set("Text Encoding", g_text_encoding);
  std::ostringstream out;
  root.stringify(out, 1);
  return out.str();
}
