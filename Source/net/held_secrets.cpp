#include "net/held_secrets.h"

#include "net/curl_trace.h"
#include "net/oauth_signers.h"
#include "net/secret_masking.h"
#include "net/smtp_sender.h"
#include "net/transfer_state.h"

std::vector<std::string> HeldSecrets() {
  std::vector<std::string> secrets = {g_smtp_host.password, g_http_proxy.password};
  for (const auto& [name, option] : g_curl_options)
    secrets.push_back(secret_option_password(name, option->as_string()));
  if (const auto* oauth = dynamic_cast<const VLOAuth*>(g_oauth.get())) {
    secrets.push_back(oauth->consumer_secret());
    secrets.push_back(oauth->request_secret());
    secrets.push_back(oauth->access_secret());
  }
  std::erase(secrets, std::string());
  return secrets;
}

std::string ShownTrace() { return g_curl_trace.text(HeldSecrets()); }
