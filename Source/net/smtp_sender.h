// The mail sender: one transfer object configured for SMTP (never signed, no proxy) that
// takes the envelope from the message and uploads its text.
#pragma once

#include <memory>
#include <string>

#include <curl/curl.h>

#include "net/curl_request.h"
#include "net/mail_message.h"
#include "net/transfer_state.h"

// The thread's mail server: server, port, user, password (VL_SMTPServer).
extern thread_local host_details g_smtp_host;

class VLSMTP {
 public:
  // With a user: TLS required, from the start ("smtps") unless the thread's options force
  // STARTTLS on "smtp"; without one: plain "smtp". Throws VLCurl_Exception when libcurl
  // refuses the configuration.
  VLSMTP(const std::string& server, const std::string& port, const std::string& user,
         const std::string& password);

  // 0 or libcurl's result code; 0 without sending when the message has no recipient.
  // VLPlugin_Exception 2 when an attachment is missing.
  int send(VLSMTPEmailMessage& message);

  // The URL the handle was given, for tests.
  const std::string& url() const { return url_; }

 private:
  struct ListFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };
  VLCurl curl_;  // publishes its result code into the thread's last error when it goes
  std::string url_;
  std::unique_ptr<curl_slist, ListFree> recipients_;
};
