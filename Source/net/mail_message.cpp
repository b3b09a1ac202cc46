/*
 * Assembles one MIME mail and reports the addresses it is to be delivered to. The constructor
 * fills the header fields and prepares the text part, the setters add the optional fields and
 * parts, and as_string() then moves the parts into the top entity, reads and encodes the
 * attachments and writes everything out. The envelope methods read the addresses back from the
 * finished header fields and add the Bcc list, which is held outside the header. Texts that go
 * into header fields unencoded pass through RefuseLineBreaks, since a line break there would start
 * a new field.
 */
#include "net/mail_message.h"

#include <algorithm>
#include <sstream>

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/replace.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/errors.h"
#include "crypto/base64.h"
#include "net/mail_addresses.h"

namespace {

constexpr char kCrlf[] = "\r\n";
// MIME limits a line of Base64 text to 76 characters.
constexpr int kBase64LineLength = 76;

// A list separated by carriage returns, empty values dropped, each refused when it holds
// a line break.
VLValueList<std::string> split_lines(const std::string& text) {
  // Splitting at CR removes the separators themselves, so a line break that RefuseLineBreaks still
  // finds in a value is an LF.
  VLValueList<std::string> list(text, "\r", true, false);
  for (const auto& value : list.values) RefuseLineBreaks(value);
  return list;
}

std::string joined(const VLValueList<std::string>& list) { return boost::algorithm::join(list.values, ","); }

// Expects lines that end in CR alone: "a\rb" becomes "a\r\nb".
std::string with_crlf(const std::string& text) { return boost::algorithm::replace_all_copy(text, "\r", kCrlf); }

std::unique_ptr<mimetic::MimeEntity> text_entity(const std::string& body, const char* type) {
  auto part = std::make_unique<mimetic::MimeEntity>();
  part->header().contentType(mimetic::ContentType(type));
  part->body().assign(body);
  return part;
}

// mimetic's Base64 encoder ends its lines with a bare LF: on the wire they would be one
// line, far beyond SMTP's 1000 octets, and servers refuse the message.
void end_lines_with_crlf(std::string& body) {
  // One extra byte per LF is the most that can be added, so the reserved size is enough. With
  // "ab\ncd\r\n" 7 + 2 bytes are reserved and 8 are used, because the second LF already follows a
  // CR.
  const auto breaks = static_cast<std::size_t>(std::count(body.begin(), body.end(), '\n'));
  if (breaks == 0) return;
  std::string out;
  out.reserve(body.size() + breaks);
  for (const char c : body) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
    out += c;
  }
  body.swap(out);
}

}  // namespace

// Ignores the requested line end and uses CRLF throughout. For a multipart with boundary "b" each
// part is preceded by CRLF, "--b" and CRLF, and the end is marked by "--b--". The CRLF before a
// boundary belongs to the boundary, not to the part above it.
std::ostream& VLMimeticMIMEEntity::write(std::ostream& os, const char* /*eol*/) const {
  for (const auto& field : header()) os << field.name() << ": " << field.value() << kCrlf;
  const mimetic::ContentType& type = header().contentType();
  if (type.isMultipart()) {
    const std::string boundary = "--" + type.param("boundary");
    if (!body().preamble().empty()) os << kCrlf << body().preamble();
    if (body().parts().empty()) os << kCrlf << boundary << kCrlf;
    for (const mimetic::MimeEntity* part : body().parts()) os << kCrlf << boundary << kCrlf << *part;
    os << kCrlf << boundary << "--" << kCrlf;
    if (!body().epilogue().empty()) os << body().epilogue();
  } else if (type.type() == "message" && type.subtype() == "rfc822") {
    for (const mimetic::MimeEntity* part : body().parts()) os << kCrlf << *part;
  } else {
    os << kCrlf << body();
  }
  return os.flush();
}

VLSMTPEmailMessage::VLSMTPEmailMessage(const std::string& from, const std::string& to,
                                       const std::string& subject, const std::string& text,
                                       MailHeaders& custom_headers)
    : top_(std::make_unique<VLMimeticMIMEEntity>()), custom_headers_(custom_headers) {
  // A refused message consumes the custom headers as a sent one does, so that one bad
  // header does not refuse every later mail of the thread.
  try {
    build_header(from, to, subject, text);
  } catch (...) {
    // The destructor does not run for an object whose constructor throws, so the headers have to
    // be cleared here.
    custom_headers_.clear();
    throw;
  }
}

void VLSMTPEmailMessage::build_header(const std::string& from, const std::string& to,
                                      const std::string& subject, const std::string& text) {
  mimetic::Header& header = top_->header();
  // Recipients separated by CR become the comma-separated list a header field needs: "a\rb" is
  // parsed as "a,b".
  header.to(mimetic::AddressList(joined(split_lines(to))));
  RefuseLineBreaks(from);
  header.from(mimetic::MailboxList(from));
  // The encoded-word form carries UTF-8 through a header field. A line break in the subject is
  // encoded with the rest rather than refused.
  header.subject("=?utf-8?B?" + Base64_Encode(subject) + "?=");
  text_part_ = text_entity(with_crlf(text) + "\r\n\r\n", "text/plain; charset=\"utf-8\"");
  header.mimeVersion(mimetic::MimeVersion("1.0"));
  // Replaces a "Date" the caller may have set. It has to be stored before the loop, which is what
  // copies it into the mail's header.
  custom_headers_["Date"] =
      Poco::DateTimeFormatter::format(Poco::LocalDateTime(), Poco::DateTimeFormat::RFC1123_FORMAT);
  for (const auto& [name, value] : custom_headers_) {
    RefuseLineBreaks(name);
    RefuseLineBreaks(value);
    header.push_back(mimetic::Field(name, value));
  }
}

// The map is held by reference and belongs to the caller, so it must outlive the message.
VLSMTPEmailMessage::~VLSMTPEmailMessage() { custom_headers_.clear(); }

void VLSMTPEmailMessage::set_cc_addresses(const std::string& cc) {
  const auto list = split_lines(cc);
  if (!list.values.empty()) top_->header().cc(mimetic::AddressList(joined(list)));
}

void VLSMTPEmailMessage::set_bcc_addresses(const std::string& bcc) {
  bcc_ = split_lines(bcc);
  bcc_.case_sensitive = true;
}

void VLSMTPEmailMessage::set_reply_to(const std::string& reply_to) {
  if (reply_to.empty()) return;
  RefuseLineBreaks(reply_to);
  top_->header().replyto(mimetic::AddressList(reply_to));
}

void VLSMTPEmailMessage::set_html_alternative(const std::string& html) {
  // An empty text still makes a part here; build_message() tests the body and then leaves the part
  // out.
  html_part_ = text_entity(with_crlf(html), "text/html; charset=\"utf-8\"");
}

void VLSMTPEmailMessage::set_attachments(std::vector<MailAttachment> attachments) {
  attachments_ = std::move(attachments);
}

void VLSMTPEmailMessage::add_attachment(const MailAttachment& attachment) {
  const auto& [path, type] = attachment;
  boost::system::error_code ec;
  // The overload with an error_code does not throw, so a path that is not found is reported as the
  // plugin's own exception.
  if (!boost::filesystem::exists(boost::filesystem::symlink_status(path, ec)))
    throw VLPlugin_Exception(vl_code::kFileUnreadable);
  // The file name and the type go into the part's header fields.
  RefuseLineBreaks(path.filename().string());
  RefuseLineBreaks(type);
  auto part = std::make_unique<mimetic::Attachment>(path.string(), mimetic::ContentType(type),
                                                    mimetic::Base64::Encoder(kBase64LineLength));
  // The Attachment constructor has already read and encoded the file into the body, so its line
  // ends can be corrected only now.
  end_lines_with_crlf(part->body());
  // The body owns its parts and deletes them, hence the release() of the pointer.
  top_->body().parts().push_back(part.release());
}

void VLSMTPEmailMessage::add_attachments() {
  for (const auto& attachment : attachments_) add_attachment(attachment);
}

// Moves the prepared parts into the top entity. Their pointers are null afterwards, which is why
// the message can be built only once.
void VLSMTPEmailMessage::build_message() {
  if (html_part_ && !html_part_->body().empty()) {
    auto alternative = std::make_unique<mimetic::MultipartAlternative>();
    // In a multipart/alternative the last part is the preferred one, so the plain text must come
    // before the HTML.
    alternative->body().parts().push_back(text_part_.release());
    alternative->body().parts().push_back(html_part_.release());
    top_->body().parts().push_back(alternative.release());
  } else {
    top_->body().parts().push_back(text_part_.release());
  }
  add_attachments();
}

std::string VLSMTPEmailMessage::as_string() {
  build_message();
  std::ostringstream out;
  top_->write(out);
  out << '\n';
  return std::move(out).str();
}

// Takes the first mailbox if From names several, and gives an empty string if it yields none.
std::string VLSMTPEmailMessage::envelope_sender() const {
  const auto senders = EnvelopeAddresses(top_->header().field("From").value());
  return senders.empty() ? std::string() : senders.front();
}

// Works without as_string(), but the Cc and Bcc setters must have run. Duplicates are kept: an
// address in both To and Cc is listed twice.
std::vector<std::string> VLSMTPEmailMessage::envelope_recipients() const {
  const mimetic::Header& header = top_->header();
  std::vector<std::string> recipients;
  for (const char* field : {"To", "CC"}) {
    if (!header.hasField(field)) continue;  // reading must not add the field
    const auto list = EnvelopeAddresses(header.field(field).value());
    recipients.insert(recipients.end(), list.begin(), list.end());
  }
  for (const auto& bcc : bcc_.values) {
    const auto list = EnvelopeAddresses(bcc);
    recipients.insert(recipients.end(), list.begin(), list.end());
  }
  return recipients;
}
