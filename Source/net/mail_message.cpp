#include "net/mail_message.h"

#include <iterator>
#include <set>
#include <sstream>

#include <Poco/DateTimeFormat.h>
#include <Poco/DateTimeFormatter.h>
#include <Poco/LocalDateTime.h>
#include <boost/algorithm/string/join.hpp>
#include <boost/algorithm/string/case_conv.hpp>
#include <boost/algorithm/string/predicate.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/errors.h"
#include "files/file_reading.h"
#include "net/mail_addresses.h"
#include "net/header_names.h"
#include "net/mail_body_encoding.h"
#include "net/mail_header_encoding.h"

namespace {

constexpr char kCrlf[] = "\r\n";

// The entries of an address list given as lines separated by carriage returns (a line may
// hold several entries), each line refused when it holds a line feed.
std::vector<std::string> list_entries(const std::string& lines) {
  std::vector<std::string> entries;
  for (const auto& line : VLValueList<std::string>(lines, "\r", true, false).values) {
    RefuseLineBreaks(line);
    auto more = SplitAddressList(line);
    entries.insert(entries.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
  }
  return entries;
}

// The entries as the header lists them.
std::string joined(const std::vector<std::string>& entries) {
  std::vector<std::string> shown;
  shown.reserve(entries.size());
  for (const auto& entry : entries) shown.push_back(AddressEntryForHeader(entry));
  return boost::algorithm::join(shown, ", ");
}

// RFC 5322's empty group: a To field of a mail whose recipients are all hidden.
constexpr char kNoVisibleRecipient[] = "undisclosed-recipients:;";

// Fields the message writes itself and keeps over a custom header of their name: its
// structure's and its date.
bool is_own_field(const std::string& name) {
  for (const char* own : {"Content-Type", "Mime-Version", "Date"})
    if (boost::algorithm::iequals(name, own)) return true;
  return false;
}

mimetic::Field* field_named(mimetic::Header& header, const std::string& name) {
  for (auto& field : header)
    if (boost::algorithm::iequals(field.name(), name)) return &field;
  return nullptr;
}

// A custom header name must be a token: anything else writes a malformed or a second line.
void refuse_bad_name(const std::string& name) {
  if (!IsHeaderFieldName(name)) throw VLPlugin_Exception(kMailLineBreak);
}

// Text in CR LF lines, quoted-printable when 8-bit bytes or long lines would not travel.
std::unique_ptr<mimetic::MimeEntity> text_entity(const std::string& crlf_text, const char* type) {
  auto part = std::make_unique<mimetic::MimeEntity>();
  part->header().contentType(mimetic::ContentType(type));
  if (NeedsTransferEncoding(crlf_text)) {
    part->header().contentTransferEncoding(mimetic::ContentTransferEncoding("quoted-printable"));
    part->body().assign(QuotedPrintable(crlf_text));
  } else {
    part->body().assign(crlf_text);
  }
  return part;
}

FoldAt fold_for(const std::string& field_name) {
  for (const char* list : {"To", "From", "CC", "Reply-To"})
    if (boost::algorithm::iequals(field_name, list)) return FoldAt::list_commas;
  return FoldAt::blanks;
}

}  // namespace

std::ostream& VLMimeticMIMEEntity::write(std::ostream& os, const char* /*eol*/) const {
  for (const auto& field : header()) os << FoldedField(field.name(), field.value(), fold_for(field.name()));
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
  // The lists are written as given, entry by entry: mimetic's list parser mangles quoted
  // pairs and comments, and the envelope is taken from these same entries.
  mimetic::Header& header = top_->header();
  to_ = list_entries(to);
  header.push_back(mimetic::Field("To", to_.empty() ? std::string(kNoVisibleRecipient) : joined(to_)));
  RefuseLineBreaks(from);
  from_ = SplitAddressList(from);
  header.push_back(mimetic::Field("From", joined(from_)));
  header.subject(SubjectEncodedWords(subject));
  text_part_ = text_entity(WithCrlfLineEnds(text) + "\r\n\r\n", "text/plain; charset=\"utf-8\"");
  header.mimeVersion(mimetic::MimeVersion("1.0"));
  // Names compare without regard to case: the message's date replaces a "date" too.
  std::erase_if(custom_headers_, [](const auto& entry) { return boost::algorithm::iequals(entry.first, "Date"); });
  custom_headers_["Date"] =
      Poco::DateTimeFormatter::format(Poco::LocalDateTime(), Poco::DateTimeFormat::RFC1123_FORMAT);
  for (const auto& [name, value] : custom_headers_) {
    refuse_bad_name(name);
    RefuseLineBreaks(value);
  }
  std::set<std::string> written;  // lower-case names of the custom headers written
  for (const auto& [name, value] : custom_headers_) {
    // A custom header takes the place of the message's field of its name (To, From,
    // Subject); of two names that differ only in case the first in name order stays.
    if (!written.insert(boost::algorithm::to_lower_copy(name)).second) continue;
    mimetic::Field* same = field_named(header, name);
    if (!same) {
      header.push_back(mimetic::Field(name, value));
    } else if (!is_own_field(name)) {
      same->name(name);
      same->value(value);
    }
  }
}

// The map is held by reference and belongs to the caller, so it must outlive the message.
VLSMTPEmailMessage::~VLSMTPEmailMessage() { custom_headers_.clear(); }

void VLSMTPEmailMessage::set_cc_addresses(const std::string& cc) {
  cc_ = list_entries(cc);
  // A custom Cc header stands in the field's place.
  if (!cc_.empty() && !field_named(top_->header(), "CC")) top_->header().push_back(mimetic::Field("CC", joined(cc_)));
}

void VLSMTPEmailMessage::set_bcc_addresses(const std::string& bcc) {
  bcc_ = VLValueList<std::string>(bcc, "\r", true, false);
  for (const auto& value : bcc_.values) RefuseLineBreaks(value);
}

void VLSMTPEmailMessage::set_reply_to(const std::string& reply_to) {
  if (reply_to.empty()) return;
  RefuseLineBreaks(reply_to);
  const std::string entries = joined(SplitAddressList(reply_to));
  if (!field_named(top_->header(), "Reply-To")) top_->header().push_back(mimetic::Field("Reply-To", entries));
}

void VLSMTPEmailMessage::set_html_alternative(const std::string& html) {
  html_part_ = text_entity(WithCrlfLineEnds(html), "text/html; charset=\"utf-8\"");
}

void VLSMTPEmailMessage::set_attachments(std::vector<MailAttachment> attachments) {
  attachments_ = std::move(attachments);
}

void VLSMTPEmailMessage::add_attachment(const MailAttachment& attachment) {
  const auto& [path, type] = attachment;
  // Only a file's bytes can be attached: a folder, a device or a dangling link is a file
  // that cannot be read.
  boost::system::error_code ec;
  if (!boost::filesystem::is_regular_file(path, ec)) throw VLPlugin_Exception(vl_code::kFileUnreadable);
  // The file name and the type go into the part's header fields.
  const std::string name = path.filename().string();
  RefuseLineBreaks(name);
  RefuseLineBreaks(type);
  auto part = std::make_unique<mimetic::MimeEntity>();
  mimetic::Header& header = part->header();
  const mimetic::ContentType content_type(type.empty() ? kDefaultAttachmentType : type);
  header.push_back(mimetic::Field("Content-Type", content_type.str() + "; " + MimeParameter("name", name)));
  header.push_back(mimetic::Field("Content-Transfer-Encoding", "base64"));
  header.push_back(mimetic::Field("Content-Disposition", "attachment; " + MimeParameter("filename", name)));
  part->body().assign(Base64Lines(ReadFileAsBinary(path)));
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
  out << kCrlf;
  return std::move(out).str();
}

std::string VLSMTPEmailMessage::envelope_sender() const {
  return from_.empty() ? std::string() : EnvelopeAddress(from_.front());
}

std::vector<std::string> VLSMTPEmailMessage::envelope_recipients() const {
  std::vector<std::string> recipients;
  for (const auto* entries : {&to_, &cc_})
    for (const auto& entry : *entries) recipients.push_back(EnvelopeAddress(entry));
  for (const auto& bcc : bcc_.values) {
    const auto list = EnvelopeAddresses(bcc);
    recipients.insert(recipients.end(), list.begin(), list.end());
  }
  return recipients;
}
