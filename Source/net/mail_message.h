// The one mail message a send uploads: a multipart/mixed MIME message with To, From,
// Subject, Mime-Version, the thread's custom mail headers (Date among them), Cc and
// Reply-To, a text/plain part or a multipart/alternative of text and HTML, and Base64
// attachments. Bcc recipients are kept apart and never written. The text is what SMTP
// carries unchanged: CR LF line ends only, lines within 998 octets (8-bit or long-lined
// text quoted-printable, header fields folded, the subject in several encoded words).
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <mimetic/mimetic.h>

#include "core/value_list.h"

// The top entity: writes its own header fields, folded at 78 characters (address lists
// after their commas), then its parts with mimetic's own writer.
class VLMimeticMIMEEntity : public mimetic::MultipartMixed {
 public:
  std::ostream& write(std::ostream& os, const char* eol = nullptr) const override;
};

// The type of an attachment given none (an empty type too).
constexpr char kDefaultAttachmentType[] = "application/octet-stream";

// (file path, MIME type)
using MailAttachment = std::pair<boost::filesystem::path, std::string>;
// Header name to value, in name order.
using MailHeaders = std::map<std::string, std::string>;

class VLSMTPEmailMessage {
 public:
  // All texts UTF-8; To is a list of addresses separated by carriage returns. The custom
  // headers are the thread's: "Date" is written into them here (replacing a "date" in any
  // case), and the destructor empties them, so they serve one message (a refused one too).
  // Their names compare without regard to case; one named like a field of the message
  // takes that field's place, but for Content-Type, Mime-Version and Date, which the message
  // writes itself. An address or header holding CR or LF, or a header name that is no
  // token, is refused (VLPlugin_Exception kMailLineBreak). Without a To entry the To field
  // is the empty group "undisclosed-recipients:;".
  VLSMTPEmailMessage(const std::string& from, const std::string& to, const std::string& subject,
                     const std::string& text, MailHeaders& custom_headers);
  ~VLSMTPEmailMessage();
  VLSMTPEmailMessage(const VLSMTPEmailMessage&) = delete;
  VLSMTPEmailMessage& operator=(const VLSMTPEmailMessage&) = delete;

  void set_cc_addresses(const std::string& cc);
  void set_bcc_addresses(const std::string& bcc);
  void set_reply_to(const std::string& reply_to);
  void set_html_alternative(const std::string& html);
  void set_attachments(std::vector<MailAttachment> attachments);

  // The whole message text; VLPlugin_Exception 2 for an attachment path that does not
  // exist. Called once.
  std::string as_string();

  // What the sender reads: the envelope sender and the recipients (To, then Cc, then Bcc),
  // from the parsed mailboxes of the entries the header lists.
  std::string envelope_sender() const;
  std::vector<std::string> envelope_recipients() const;

 private:
  void build_header(const std::string& from, const std::string& to, const std::string& subject,
                    const std::string& text);
  void build_message();
  void add_attachments();
  void add_attachment(const MailAttachment& attachment);

  std::unique_ptr<VLMimeticMIMEEntity> top_;
  std::vector<std::string> from_;  // the entries of the From, To and Cc fields
  std::vector<std::string> to_;
  std::vector<std::string> cc_;
  std::unique_ptr<mimetic::MimeEntity> text_part_;
  std::unique_ptr<mimetic::MimeEntity> html_part_;
  VLValueList<std::string> bcc_{std::string(), "\r", true, false};
  std::vector<MailAttachment> attachments_;
  MailHeaders& custom_headers_;
};
