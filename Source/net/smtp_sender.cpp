#include "net/smtp_sender.h"

#include "core/encoding.h"

thread_local host_details g_smtp_host;

VLSMTP::VLSMTP(const std::string& server, const std::string& port, const std::string& user,
               const std::string& password) {
  curl_.set_credentials(user, password);
  curl_.set_username_and_password();
  std::string scheme = "smtp";
  if (!user.empty()) {
    if (!curl_force_tls(curl_options(g_curl_options))) scheme = "smtps";
    curl_.easy_setopt(CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  }
  url_ = scheme + "://" + join(server, port, ":");
  curl_.easy_setopt(CURLOPT_URL, url_.c_str());
  curl_.set_options(curl_options(g_curl_options));
  curl_.set_custom_headers(header_map(g_http_custom_headers));
}

int VLSMTP::send(VLSMTPEmailMessage& message) {
  const std::string sender = message.envelope_sender();
  curl_.easy_setopt(CURLOPT_MAIL_FROM, sender.c_str());
  const auto recipients = message.envelope_recipients();
  if (recipients.empty()) return 0;
  for (const auto& recipient : recipients) {
    curl_slist* grown = curl_slist_append(recipients_.get(), recipient.c_str());
    if (!grown) throw std::bad_alloc();
    recipients_.release();
    recipients_.reset(grown);
  }
  curl_.easy_setopt(CURLOPT_MAIL_RCPT, recipients_.get());
  const std::string text = message.as_string();
  UploadCursor cursor{text.data(), static_cast<curl_off_t>(text.size()), text.data(),
                      static_cast<curl_off_t>(text.size())};
  curl_.easy_setopt(CURLOPT_READFUNCTION, ReadMemoryCallback);
  curl_.easy_setopt(CURLOPT_READDATA, static_cast<void*>(&cursor));
  curl_.easy_setopt(CURLOPT_SEEKDATA, static_cast<void*>(&cursor));
  curl_.easy_setopt(CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(text.size()));
  curl_.easy_setopt(CURLOPT_UPLOAD, 1L);
  try {
    curl_.perform();
  } catch (const VLCurl_Exception& e) {
    return e.code();  // kept as the object's result code too
  }
  curl_.discard_response();  // the server's last reply (250) is no HTTP response code
  return 0;
}
