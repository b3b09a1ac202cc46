// The mail message as its text is laid out, and what the envelope takes from it.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "core/errors.h"
#include "../files/temp_tree.h"
#include "net/mail_addresses.h"
#include "net/mail_message.h"

namespace {

std::string boundary_of(const std::string& message) {
  std::smatch m;
  EXPECT_TRUE(std::regex_search(message, m, std::regex("^Content-Type: multipart/mixed;(?:\r\n)? boundary=\"([^\"]+)\"\r\n")))
      << message;
  return m.size() > 1 ? m[1].str() : "";
}

TEST(MailMessage, TopLevelIsLaidOutFieldByFieldAndEndsWithCrLf) {
  TempTree tree;
  const auto file = tree.write("notes.txt", "attached bytes");
  MailHeaders headers = {{"X-Tag", "one"}, {"Date", "set by the database"}, {"A-First", "a"}};
  std::string text;
  {
    VLSMTPEmailMessage m("Ann <ann@example.org>", "bob@example.org\r\rCy <cy@example.org>\r", "Grüße",
                         "line 1\rline 2", headers);
    m.set_cc_addresses("dee@example.org");
    m.set_bcc_addresses("hidden@example.org");
    m.set_reply_to("reply@example.org");
    m.set_html_alternative("");
    m.set_attachments({{file, "text/plain"}});
    text = m.as_string();
    EXPECT_EQ(headers.count("Date"), 1u);
  }
  EXPECT_TRUE(headers.empty());  // custom headers serve one message
  const std::string b = "--" + std::regex_replace(boundary_of(text), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
  const std::regex layout(
      "Content-Type: multipart/mixed;(\r\n)? boundary=\"[^\"]+\"\r\n"  // folded when long
      "To: bob@example.org, Cy <cy@example.org>\r\n"
      "From: Ann <ann@example.org>\r\n"
      "Subject: =\\?utf-8\\?B\\?R3LDvMOfZQ==\\?=\r\n"
      "Mime-Version: 1.0\r\n"
      "A-First: a\r\n"
      "Date: (Mon|Tue|Wed|Thu|Fri|Sat|Sun), [ 0-9]{1,2} [A-Z][a-z]{2} [0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2} (GMT|[-+][0-9]{4})\r\n"
      "X-Tag: one\r\n"
      "CC: dee@example.org\r\n"
      "Reply-To: reply@example.org\r\n"
      "\r\n" + b + "\r\n"
      "Content-Type: text/plain; charset=\"utf-8\"\r\n"
      "\r\n"
      "line 1\r\nline 2\r\n\r\n"
      "\r\n" + b + "\r\n"
      "Content-Type: text/plain; name=\"notes.txt\"\r\n"
      "Content-Transfer-Encoding: [Bb]ase64\r\n"
      "Content-Disposition: attachment; filename=\"notes.txt\"\r\n"
      "\r\n"
      "YXR0YWNoZWQgYnl0ZXM=\r\n" + b + "--\r\n\r\n");
  EXPECT_TRUE(std::regex_match(text, layout)) << text;
  EXPECT_EQ(text.find("hidden"), std::string::npos);
}

TEST(MailMessage, HtmlMakesAnAlternativeAndEmptyFieldsStayOut) {
  MailHeaders headers;
  VLSMTPEmailMessage m("a@example.org", "b@example.org", "", "", headers);
  m.set_cc_addresses("\r\r");
  m.set_reply_to("");
  m.set_html_alternative("<p>hi</p>\r<p>there</p>");
  const std::string text = m.as_string();
  EXPECT_EQ(text.find("\r\nCC:"), std::string::npos);
  EXPECT_EQ(text.find("\r\nReply-To:"), std::string::npos);
  const auto alternative = text.find("Content-Type: multipart/alternative");
  const auto plain = text.find("Content-Type: text/plain; charset=\"utf-8\"");
  const auto html = text.find("Content-Type: text/html; charset=\"utf-8\"");
  ASSERT_NE(alternative, std::string::npos) << text;
  EXPECT_LT(alternative, plain);
  EXPECT_LT(plain, html);
  EXPECT_NE(text.find("\r\n\r\n\r\n\r\n"), std::string::npos);  // the empty text's body
  EXPECT_NE(text.find("<p>hi</p>\r\n<p>there</p>"), std::string::npos);
  EXPECT_EQ(text.find("Subject: =?utf-8?B??=\r\n"), text.find("Subject:"));
}

TEST(MailMessage, LongFieldsAreFoldedAfterTheirCommasAndAPlainTextIsNotEncoded) {
  MailHeaders headers = {{"X-Long", std::string(60, 'a') + " " + std::string(60, 'b')}};
  std::string to;
  for (int i = 0; i < 20; ++i) to += "someone" + std::to_string(i) + "@example.org\r";
  VLSMTPEmailMessage m("a@example.org", to, "s", "plain text", headers);
  const std::string text = m.as_string();
  const auto start = text.find("\r\nTo: ") + 2;
  const std::string field = text.substr(start, text.find("\r\nFrom: ") + 2 - start);
  EXPECT_NE(field.find("someone2@example.org,\r\n someone3@"), std::string::npos) << field;
  EXPECT_NE(field.find(" someone19@example.org\r\n"), std::string::npos) << field;
  for (std::size_t at = 0, end; (end = field.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 78u);
  EXPECT_NE(text.find("\r\nX-Long: " + std::string(60, 'a') + "\r\n " + std::string(60, 'b') + "\r\n"), std::string::npos);
  EXPECT_EQ(text.find("Content-Transfer-Encoding"), std::string::npos);
  EXPECT_NE(text.find("\r\n\r\nplain text\r\n\r\n"), std::string::npos);
}

TEST(MailMessage, EnvelopeComesFromTheParsedMailboxes) {
  MailHeaders headers;
  VLSMTPEmailMessage m("Sender Name <sender@example.org>",
                       "Shown <x@evil.example> <real@example.org>\rplain@example.org", "s", "t", headers);
  m.set_cc_addresses("Two, Parts <cc@example.org>\r\"Doe, Jane\" <jd@example.org>");
  m.set_bcc_addresses("bcc@example.org\rNo Address");
  EXPECT_EQ(m.envelope_sender(), "<sender@example.org>");
  // An unquoted comma splits a display name, as address lists are read, a quoted one does
  // not; what holds no address goes on as the header shows it, for the server to refuse.
  const std::vector<std::string> expected = {"<real@example.org>", "<plain@example.org>", "Two",
                                             "<cc@example.org>",   "<jd@example.org>",    "<bcc@example.org>",
                                             "No Address"};
  EXPECT_EQ(m.envelope_recipients(), expected);
  const std::string text = m.as_string();
  EXPECT_EQ(text.find("\r\nCC: "), text.rfind("\r\nCC: "));  // reading added no field
  EXPECT_NE(text.find("\r\nCC: Two, Parts <cc@example.org>, \"Doe, Jane\" <jd@example.org>\r\n"), std::string::npos);
  MailHeaders none;
  VLSMTPEmailMessage empty("a@example.org", "", "s", "t", none);
  EXPECT_TRUE(empty.envelope_recipients().empty());
  EXPECT_EQ(empty.as_string().find("\r\nCC:"), std::string::npos);
}

TEST(MailMessage, LineBreaksInAddressesHeadersAndNamesAreRefused) {
  TempTree tree;
  const auto odd_name = tree.write("a\nX-Evil: 1", "x");
  const auto refused = [](auto&& build) {
    try {
      build();
    } catch (const VLPlugin_Exception& e) {
      return e.code() == kMailLineBreak;
    }
    return false;
  };
  MailHeaders headers;
  EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org\nRCPT TO:<e@x.org>", "b@x.org", "s", "t", headers); }));
  EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org", "b@x.org\nBcc: e@x.org", "s", "t", headers); }));
  EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org", "b@x.org", "s", "t", headers).set_cc_addresses("c@x.org\n"); }));
  EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org", "b@x.org", "s", "t", headers).set_bcc_addresses("\nc@x.org"); }));
  EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org", "b@x.org", "s", "t", headers).set_reply_to("r@x.org\r\nX: y"); }));
  for (const MailHeaders& bad : {MailHeaders{{"X-A\r\nX-B", "v"}}, MailHeaders{{"X-A", "v\nX-B: w"}}}) {
    MailHeaders h = bad;
    EXPECT_TRUE(refused([&] { VLSMTPEmailMessage("a@x.org", "b@x.org", "s", "t", h); }));
    EXPECT_TRUE(h.empty());  // consumed, so the next message is not refused for it
  }
  EXPECT_TRUE(refused([&] {
    VLSMTPEmailMessage m("a@x.org", "b@x.org", "s", "t", headers);
    m.set_attachments({{odd_name, "text/plain"}});
    m.as_string();
  }));
  // The subject and the bodies may hold line breaks: they are encoded or are the body.
  VLSMTPEmailMessage fine("a@x.org", "b@x.org", "two\r\nlines", "a\nb", headers);
  EXPECT_NO_THROW(fine.as_string());
}

TEST(MailMessage, AMissingAttachmentEndsTheBuildWithTwo) {
  MailHeaders headers;
  VLSMTPEmailMessage m("a@x.org", "b@x.org", "s", "t", headers);
  m.set_attachments({{"/nonexistent/file", "application/octet-stream"}});
  try {
    m.as_string();
    FAIL();
  } catch (const VLPlugin_Exception& e) {
    EXPECT_EQ(e.code(), 2);
  }
}

TEST(MailAddresses, StripAddressKeepsTheAngleBrackets) {
  EXPECT_EQ(strip_address("Name <a@x.org>"), "<a@x.org>");
  EXPECT_EQ(strip_address("<a@x.org>"), "<a@x.org>");
  EXPECT_EQ(strip_address("a@x.org"), "a@x.org");
  EXPECT_EQ(strip_address(" a@x.org "), " a@x.org ");
  EXPECT_EQ(strip_address("> odd <"), "> odd <");
}

}  // namespace
