// Sending mail to a real SMTP server on 127.0.0.1 (plain, STARTTLS, TLS from the start),
// each message read back by Python's email package.
#include <gtest/gtest.h>

#include <algorithm>

#include <boost/filesystem.hpp>

#include "../files/temp_tree.h"
#include "crypto/base64.h"
#include "support/mail_server.h"
#include "net/curl_option.h"
#include "net/mail_attachments.h"
#include "net/mail_functions.h"
#include "net/smtp_sender.h"
#include "net_test_support.h"

namespace {

using vltest::call;
using vltest::number;
using vltest::text;
using vltest_net::MailServer;
using vltest_net::ReceivedMail;

// Fixture for the mail tests. The functions under test keep host, options, custom headers and
// attachments in globals between calls, so each test starts from cleared transfer state and hands
// the SMTP settings back empty. A typical test starts a MailServer, points the plugin at it with
// server(), sends through VL_SMTPSend and compares what received() gives back.
class MailSend : public ::testing::Test {
 protected:
  void SetUp() override { vltest_net::clear_transfer_state(); }
  void TearDown() override {
    vltest_net::clear_transfer_state();
    // clear_transfer_state covers the curl options, the proxy, the HTTP headers and OAuth, but not
    // the SMTP host or the attachments, so those two are dealt with here.
    g_smtp_host = {};
    call(VL_SMTPAddAttachment, 402);
  }
  // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, and the
  // calling test goes on.
  void server(const MailServer& s, const char* user = "", const char* password = "") {
    ASSERT_EQ(call(VL_SMTPServer, 400, {"127.0.0.1", number(s.port()), user, password}).code, 0);
  }
  // Stores the CA file as a curl option, which clear_transfer_state wipes. Call this after the
  // clearing, or the TLS servers' certificates have no known issuer.
  static void trust_test_authority() {
    call(VL_CurlSetOption, 187, {"CURLOPT_CAINFO", (vltest_net::certificate_folder() / "ca.pem").string().c_str()});
  }
  // Keeps wire order and repeated names, so comparing with a full list checks order, spelling and
  // absence of duplicates in one step.
  static std::vector<std::string> header_names(const ReceivedMail& m) {
    std::vector<std::string> names;
    for (const auto& [name, value] : m.headers) names.push_back(name);
    return names;
  }
  // Gives the first field of exactly this spelling; case counts here. The marker "<absent>" keeps
  // a missing field apart from one with an empty value.
  static std::string header(const ReceivedMail& m, const std::string& name) {
    for (const auto& [n, value] : m.headers)
      if (n == name) return value;
    return "<absent>";
  }
  // What went over the wire: CR LF line ends only, lines within 998 octets, every line that
  // starts with "." sent with one more, and the end of data after the message's own CR LF.
  static void expect_lines_servers_accept(const ReceivedMail& m) {
    // Rebuilds the expected wire form from the message: a dot at the very start or right after an
    // LF gets a second one. For example ".a\r\nb.c\r\n" becomes "..a\r\nb.c\r\n", and the closing
    // ".\r\n" is added in the comparison.
    std::string stuffed;
    for (std::size_t at = 0; at < m.raw.size(); ++at) {
      if (m.raw[at] == '.' && (at == 0 || m.raw[at - 1] == '\n')) stuffed += '.';
      stuffed += m.raw[at];
    }
    EXPECT_EQ(m.wire, stuffed + ".\r\n");
    // The last six characters are the end of the closing MIME boundary, its line end and one empty
    // line. The message must have at least six characters, because size() is unsigned and substr
    // throws for a start beyond the end.
    EXPECT_EQ(m.raw.substr(m.raw.size() - 6), "--\r\n\r\n");
    for (std::size_t at = 0; at < m.raw.size(); ++at) {
      if (m.raw[at] == '\r') EXPECT_TRUE(at + 1 < m.raw.size() && m.raw[at + 1] == '\n') << "bare CR at " << at;
      if (m.raw[at] == '\n') EXPECT_TRUE(at > 0 && m.raw[at - 1] == '\r') << "bare LF at " << at;
    }
    // The length end - at leaves out the CR LF itself. Text after the last CR LF would not be
    // measured, but the check of the last six characters already demands that the message ends in
    // one.
    for (std::size_t at = 0, end; (end = m.raw.find("\r\n", at)) != std::string::npos; at = end + 2)
      EXPECT_LE(end - at, 998u) << m.raw.substr(at, 40);
    EXPECT_EQ(m.defects, 0);
  }
  // A decoded text part with each line end as one LF (quoted-printable gives LF, 7bit CR LF).
  static std::string lines(std::string payload) {
    // Erases only the CR and searches again from the start, so several CRs in front of one LF all
    // vanish: "a\r\r\nb" ends as "a\nb". A CR without an LF after it stays and makes a comparison
    // fail.
    for (std::size_t at; (at = payload.find("\r\n")) != std::string::npos;) payload.erase(at, 1);
    return payload;
  }
  // A member of the fixture, so it still exists while TearDown makes its last plugin call.
  vltest::PluginSession session;
  TempTree tree;
};

TEST_F(MailSend, AMessageArrivesAsBuiltAndItsCopiesAreRemoved) {
  MailServer smtp("plain");
  server(smtp);
  // The length is given because the literal holds a NUL, where the constructor without a length
  // would stop: 5 characters, 4 control or high bytes and 6 more make 15.
  std::string bytes("file \0\1\2\xff bytes", 15);
  // The cast keeps the low eight bits. As 7 is odd, each run of 256 steps yields every byte value
  // once, so NUL, CR, LF and dots all occur many times in the attachment.
  for (int i = 0; i < 5000; ++i) bytes += static_cast<char>(i * 7);
  const auto file = tree.write("report.bin", bytes);
  ASSERT_EQ(call(VL_SMTPAddAttachment, 402, {vltest::container({{"FNAM", "notes.txt"}, {"FILE", "container text"}}),
                                             "text/plain"}).code, 0);
  // The path has to be read before the send, which empties the list; afterwards there would be no
  // way to check that the copy is gone from disk.
  const auto copy = g_smtp_attachments.list().at(0).first;
  ASSERT_EQ(call(VL_Net_Set_Header, 403, {"X-Mailer-Test", "yes"}).code, 0);
  // The arguments are sender, To, subject, text, CC, Bcc, Reply-To, HTML and attachment paths, in
  // this order. A CR separates the entries of a list, so the To argument holds two recipients.
  const auto r = call(VL_SMTPSend, 401,
                      {"Ann Example <ann@example.org>", "bob@example.org\rCy <cy@example.org>", "Grüße",
                       "line 1\rline 2", "cc@example.org", "hidden@example.org", "reply@example.org",
                       "<p>hello</p>", text(file.string())});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  EXPECT_EQ(m.sender, "ann@example.org");
  // The envelope takes bare addresses from To, then CC, then Bcc. The hidden recipient must be
  // here although no header names it.
  EXPECT_EQ(m.recipients, (std::vector<std::string>{"bob@example.org", "cy@example.org", "cc@example.org",
                                                    "hidden@example.org"}));
  EXPECT_EQ(header_names(m), (std::vector<std::string>{"Content-Type", "To", "From", "Subject", "Mime-Version",
                                                       "Date", "X-Mailer-Test", "CC", "Reply-To"}));
  EXPECT_EQ(header(m, "Subject"), "Grüße");
  EXPECT_EQ(header(m, "To"), "bob@example.org, Cy <cy@example.org>");
  // Searches the whole raw message, not just the headers, so the Bcc address may not leak into any
  // part of it.
  EXPECT_EQ(m.raw.find("hidden@example.org"), std::string::npos);
  EXPECT_EQ(m.defects, 0);
  expect_lines_servers_accept(m);
  // The two multipart containers count as parts too: mixed, alternative, plain text, HTML and the
  // two attachments make six.
  ASSERT_EQ(m.parts.size(), 6u);
  EXPECT_EQ(m.parts[0].type, "multipart/mixed");
  EXPECT_EQ(m.parts[1].type, "multipart/alternative");
  EXPECT_EQ(m.parts[2].type, "text/plain");
  EXPECT_EQ(m.parts[2].payload, "line 1\r\nline 2\r\n\r\n");
  EXPECT_EQ(m.parts[3].type, "text/html");
  EXPECT_EQ(m.parts[3].payload, "<p>hello</p>");
  // Attachments added beforehand come first, followed by the files named in the send call itself.
  EXPECT_EQ(m.parts[4].file_name, "notes.txt");
  EXPECT_EQ(m.parts[4].payload, "container text");
  EXPECT_EQ(m.parts[5].file_name, "report.bin");
  EXPECT_EQ(m.parts[5].payload, bytes);
  EXPECT_TRUE(g_smtp_attachments.list().empty());
  EXPECT_FALSE(boost::filesystem::exists(copy));
  EXPECT_TRUE(boost::filesystem::exists(file));  // the database's own file stays
  EXPECT_TRUE(g_smtp_custom_headers.empty());
  // The trace does show the hidden address, since it records the SMTP dialogue and not only the
  // message.
  EXPECT_NE(call(VL_CurlTrace, 190).text.find("RCPT TO:<hidden@example.org>"), std::string::npos);
}

TEST_F(MailSend, ALoginGoesOverTlsFromTheStartOrWithStartTls) {
  struct Case {
    const char* mode;
    bool force_starttls;
  } cases[] = {{"tls", false}, {"starttls", true}};
  for (const auto& c : cases) {
    MailServer smtp(c.mode);
    // Must run at the top of each round, before the CA file is set: it drops the options of the
    // round before, so a STARTTLS choice can't carry over into a case that expects TLS from the
    // start.
    vltest_net::clear_transfer_state();
    trust_test_authority();
    if (c.force_starttls) call(VL_CurlSetOption, 187, {"VL_CURLOPT_FORCE_STARTTLS", number(1)});
    server(smtp, "alice", "mail-pass");
    const auto r = call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"});
    ASSERT_EQ(r.code, 0) << c.mode << " " << r.last_error;
    const auto mails = smtp.received();
    ASSERT_EQ(mails.size(), 1u) << c.mode;
    EXPECT_EQ(mails[0].user, "alice");
    const std::string trace = call(VL_CurlTrace, 190).text;
    EXPECT_EQ(trace.find("mail-pass"), std::string::npos) << c.mode;  // the login is masked
    // Compares two booleans, so it fails both when STARTTLS is missing where it was forced and
    // when it shows up on a connection that was TLS from the start.
    EXPECT_EQ(trace.find("STARTTLS") != std::string::npos, c.force_starttls) << c.mode;
    // A wrong password is libcurl's login error.
    server(smtp, "alice", "wrong");
    EXPECT_EQ(call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"}).last_error, 67) << c.mode;
  }
  // A user without the force option asks for TLS from the start: a STARTTLS server does not
  // speak it, so the send fails rather than going out in the clear.
  MailServer starttls("starttls");
  vltest_net::clear_transfer_state();
  trust_test_authority();
  server(starttls, "alice", "mail-pass");
  EXPECT_NE(call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"}).last_error, 0);
  EXPECT_TRUE(starttls.received().empty());
}

TEST_F(MailSend, FailuresAnswerTheirCodeAndStillRemoveTheCopies) {
  MailServer refusing("plain", "nobody@example.org");
  MailServer dropping("drop");
  // A port on which no server was started, so the connection itself fails with 7, libcurl's code
  // for a failed connect.
  const int absent = vltest_net::free_port();
  struct Case {
    int port;
    const char* to;
    const char* attachments;
    fmx::errcode code;  // 0: any libcurl code but 0
  } cases[] = {
      {refusing.port(), "bob@example.org\rnobody@example.org", "", 0},
      {dropping.port(), "bob@example.org", "", 0},
      {absent, "bob@example.org", "", 7},
      {refusing.port(), "bob@example.org", "/nonexistent/file", 2},
      {refusing.port(), "bob@example.org", "\r", 2},  // a trailing return: an empty path
      {refusing.port(), "bob@example.org", "/tmp", 2},  // a folder has no bytes to attach
  };
  // Every round queues its own attachment, because a failed send has to consume the list just as a
  // successful one does. The first case pairs a good recipient with a refused one: a single
  // refusal fails the whole mail.
  for (const auto& c : cases) {
    ASSERT_EQ(call(VL_SMTPServer, 400, {"127.0.0.1", number(c.port)}).code, 0);
    ASSERT_EQ(call(VL_SMTPAddAttachment, 402, {vltest::container({{"FNAM", "a.txt"}, {"FILE", "x"}})}).code, 0);
    const auto copy = g_smtp_attachments.list().at(0).first;
    const auto r = call(VL_SMTPSend, 401, {"a@example.org", c.to, "s", "t", "", "", "", "", c.attachments});
    // The function's own answer is -1 for every failure; the cause is found only in last_error.
    EXPECT_EQ(r.code, -1) << c.to << " " << c.attachments;
    if (c.code != 0) {
      EXPECT_EQ(r.last_error, c.code) << c.port;
    }
    EXPECT_NE(r.last_error, 0);
    EXPECT_TRUE(g_smtp_attachments.list().empty());
    EXPECT_FALSE(boost::filesystem::exists(copy));
  }
  EXPECT_TRUE(refusing.received().empty());
  // No recipient at all: nothing is sent and the call answers 0.
  ASSERT_EQ(call(VL_SMTPServer, 400, {"127.0.0.1", number(refusing.port())}).code, 0);
  // CC and Bcc consist of separators only. Their empty entries are dropped and count as no
  // recipient, whereas a lone CR in the attachment list above is an error.
  const auto none = call(VL_SMTPSend, 401, {"a@example.org", "", "s", "t", "\r", "\r\r"});
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(none.last_error, 0);
  EXPECT_TRUE(refusing.received().empty());
}

TEST_F(MailSend, TheEnvelopeIsWhatTheHeaderShows) {
  MailServer smtp("plain");
  server(smtp);
  // The display name itself contains an address in angle brackets. The last bracketed address is
  // the real one, for sender and recipient alike, so the envelope can't go to the one inside the
  // name.
  ASSERT_EQ(call(VL_SMTPSend, 401, {"Boss <x@evil.example> <boss@example.org>",
                                    "Friend <x@evil.example> <friend@example.org>", "s", "t"}).code, 0);
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  EXPECT_EQ(mails[0].sender, "boss@example.org");
  EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"friend@example.org"});
  // A line break would add a recipient or a header: refused before anything is sent.
  const auto r = call(VL_SMTPSend, 401, {"a@example.org", "b@example.org\nBcc: c@evil.example", "s", "t"});
  EXPECT_EQ(r.last_error, 43);
  // received() still holds the first mail, so a count of one means that the refused call delivered
  // nothing.
  EXPECT_EQ(smtp.received().size(), 1u);
}

TEST_F(MailSend, NoBareLineEndTravelsAndEveryLeadingDotIsDoubledOnce) {
  MailServer smtp("plain");
  server(smtp);
  // A lone LF before ".\r\n" would end the data for servers that take it as a line end, and
  // what follows would run as commands.
  const std::string text = "one\n.\r\nMAIL FROM:<x@evil.example>\r\nRCPT TO:<victim@example.org>\r\nDATA\r\n"
                           ".\rtwo\n..dots\r\n.";
  // Puts the same traps into the HTML part: a dot alone between bare LFs, and a dot right after a
  // bare CR.
  const std::string html = "<p>a</p>\n.\n<p>b</p>\r.x";
  const auto r = call(VL_SMTPSend, 401, {"a@example.org", "bob@example.org", "s", text.c_str(), "", "", "", html.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  // Had the dot line ended the data early, the embedded RCPT TO would have run as a command and
  // added the victim's address, or a second mail would have arrived.
  EXPECT_EQ(m.recipients, std::vector<std::string>{"bob@example.org"});
  expect_lines_servers_accept(m);
  // The dot that stood alone travels as two, directly after a full CR LF and before the text that
  // looks like a command.
  EXPECT_NE(m.wire.find("\r\n..\r\nMAIL FROM:"), std::string::npos);
  EXPECT_NE(m.wire.find("\r\n...dots\r\n"), std::string::npos);
  ASSERT_EQ(m.parts.size(), 4u);
  // Every CR, LF and CR LF of the input counts as one line end. The text's final dot is followed
  // by the two line ends the builder adds, while the HTML part gets none.
  EXPECT_EQ(lines(m.parts[2].payload), "one\n.\nMAIL FROM:<x@evil.example>\nRCPT TO:<victim@example.org>\nDATA\n"
                                       ".\ntwo\n..dots\n.\n\n");
  EXPECT_EQ(lines(m.parts[3].payload), "<p>a</p>\n.\n<p>b</p>\n.x");
}

TEST_F(MailSend, LongLinesEightBitTextAndLongSubjectsArriveAsWritten) {
  MailServer smtp("plain");
  server(smtp);
  std::string subject;
  // Each round adds 10 bytes, made of characters of 1, 2, 3 and 4 bytes, 5,000 bytes in all. An
  // encoded word cut at a fixed byte count would split some of them.
  for (int i = 0; i < 500; ++i) subject += "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // 2,000 characters
  // Combines a line far beyond 998 octets, 8-bit characters, blanks before line ends and a lone
  // dot. The literal is broken before "e" because the compiler would otherwise read it as another
  // hex digit of \x9F.
  const std::string text = std::string(3000, 'x') + "\rGr\xC3\xBC\xC3\x9F" "e = \xE2\x82\xAC \r.\rblank at the end \r";
  const std::string html = "<p>" + std::string(1500, 'y') + "</p>";
  std::string to;
  std::vector<std::string> recipients;
  for (int i = 0; i < 40; ++i) {
    recipients.push_back("someone" + std::to_string(i) + "@example.org");
    // Each entry ends in a CR, the last one too, so the list closes with an empty entry that must
    // not become a 41st recipient.
    to += "Some One " + std::to_string(i) + " <" + recipients.back() + ">\r";
  }
  const auto r = call(VL_SMTPSend, 401, {"a@example.org", to.c_str(), subject.c_str(), text.c_str(), "", "", "",
                                         html.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  expect_lines_servers_accept(m);
  EXPECT_EQ(m.recipients, recipients);
  EXPECT_EQ(header(m, "Subject"), subject);
  ASSERT_EQ(m.parts.size(), 4u);
  std::string expected_text = text + "\r\r";  // the builder ends the text with two line ends
  // The input uses CR alone for line ends and lines() gives LF alone, so a plain swap makes the
  // two comparable.
  std::replace(expected_text.begin(), expected_text.end(), '\r', '\n');
  EXPECT_EQ(lines(m.parts[2].payload), expected_text);
  EXPECT_EQ(m.parts[3].payload, html);
  // Both parts are quoted-printable; the top header's lines and encoded words are short.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = m.raw.find(what); at != std::string::npos; at = m.raw.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("\r\nContent-Transfer-Encoding: quoted-printable\r\n"), 2u);
  // The two added characters keep the CR LF of the last header line; without it the loop below
  // would not measure that line.
  const std::string top = m.raw.substr(0, m.raw.find("\r\n\r\n") + 2);
  for (std::size_t at = 0, end; (end = top.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 78u) << top.substr(at, end - at);
  // At most 75 characters per word leave 60 for base64 after the 12 of the frame, which is 45
  // bytes. The 5,000 bytes of the subject thus need at least 112 words.
  EXPECT_GT(count("=?utf-8?B?"), 40u);
  // The opening mark is 10 characters long and the closing one 2, so the measured length covers
  // the whole encoded word, up to the 75 characters RFC 2047 allows.
  for (std::size_t at = top.find("=?utf-8?B?"); at != std::string::npos; at = top.find("=?utf-8?B?", at + 1))
    EXPECT_LE(top.find("?=", at + 10) + 2 - at, 75u);
  std::vector<std::string> to_addresses;
  for (const auto& [field, address] : m.addresses)
    if (field == "To") to_addresses.push_back(address);
  EXPECT_EQ(to_addresses, recipients);
}

TEST_F(MailSend, AttachmentsArriveUnderTheirExactNamesEachWithItsOwnBytes) {
  MailServer smtp("plain");
  server(smtp);
  std::string long_name;
  for (int i = 0; i < 100; ++i) long_name += "\xC3\xA9";
  long_name += ".bin";
  // Names that would break a careless header: quotes and semicolons that could close the
  // parameter, backslashes, UTF-8, a name of 204 bytes, one that looks like an encoded word but
  // must stay literal, and two that end up the same.
  const std::vector<std::pair<std::string, std::string>> containers = {
      {"evil.exe\"; x=\".txt", "quote"},
      {"back\\slash \"q\".txt", "backslash"},
      {"Gr\xC3\xBC\xC3\x9F" "e \xC3\xBCn\xC3\xAF" "c\xC3\xB6" "d\xC3\xA9.pdf", "utf-8"},
      {long_name, "long"},
      {"=?utf-8?B?w6Q=?=.txt", "looks encoded"},
      {"a.bin", "first a.bin"},
      {"dir/a.bin", "second a.bin"},
  };
  for (const auto& [name, bytes] : containers)
    ASSERT_EQ(call(VL_SMTPAddAttachment, 402, {vltest::container({{"FNAM", name}, {"FILE", bytes}})}).code, 0) << name;
  // Two files of the same name in different folders: both have to arrive, told apart only by their
  // bytes.
  const auto one = tree.write("one/same.txt", "file one");
  const auto two = tree.write("two/same.txt", "file two");
  const std::string paths = one.string() + "\r" + two.string();
  const auto r = call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t", "", "", "", "", paths.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  expect_lines_servers_accept(m);
  auto expected = containers;
  // Entry 6 was added as "dir/a.bin"; only the last path component is sent as the name.
  expected[6].first = "a.bin";
  expected.emplace_back("same.txt", "file one");
  expected.emplace_back("same.txt", "file two");
  // With no HTML, two parts of the message itself come first, so attachment i is part i + 2. Seven
  // containers and two files make eleven parts.
  ASSERT_EQ(m.parts.size(), expected.size() + 2);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(m.parts[i + 2].file_name, expected[i].first);
    EXPECT_EQ(m.parts[i + 2].payload, expected[i].second) << expected[i].first;
  }
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass
  // the comparison unnoticed.
  for (const char c : m.raw) EXPECT_LT(static_cast<unsigned char>(c), 0x80);  // names encoded, not raw
}

TEST_F(MailSend, RecipientsSplitOnlyAtCommasBetweenEntries) {
  MailServer smtp("plain");
  server(smtp);
  const auto r = call(VL_SMTPSend, 401,
                      {"\"Boss, The\" <boss@example.org>",
                       "\"Doe, Jane\" <jd@example.org>\r(Doe, J) jd2@example.org, \"a\\\"b, c\" <q@example.org>", "s",
                       "t", "\"Roe, R\" <rr@example.org>"});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  EXPECT_EQ(m.sender, "boss@example.org");
  const std::vector<std::string> recipients = {"jd@example.org", "jd2@example.org", "q@example.org",
                                               "rr@example.org"};
  EXPECT_EQ(m.recipients, recipients);
  // The header lists the same entries.
  const std::vector<std::pair<std::string, std::string>> addresses = {
      {"To", "jd@example.org"}, {"To", "jd2@example.org"}, {"To", "q@example.org"},
      {"From", "boss@example.org"}, {"CC", "rr@example.org"}};
  EXPECT_EQ(m.addresses, addresses);
  EXPECT_EQ(m.defects, 0);
}

TEST_F(MailSend, AfterAMailTheResponseCodeIsZeroAndTheResponseHeadersEmpty) {
  MailServer smtp("plain");
  server(smtp);
  g_http_response_code = 200;  // what an earlier HTTP transfer left
  g_http_response_headers = "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n";
  ASSERT_EQ(call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"}).code, 0);
  ASSERT_EQ(smtp.received().size(), 1u);
  // Both values were set by hand before the send, so zero and empty prove that the mail reset them
  // and that no SMTP reply took their place.
  EXPECT_EQ(call(VL_HTTP_ResponseCode, 181).number, 0);
  EXPECT_EQ(call(VL_HTTP_ResponseHeaders, 182).text, "");
}

TEST_F(MailSend, TheUrlFollowsUserAndForceOption) {
  EXPECT_EQ(VLSMTP("mail.example.org", "", "", "").url(), "smtp://mail.example.org");
  EXPECT_EQ(VLSMTP("mail.example.org", "2525", "", "").url(), "smtp://mail.example.org:2525");
  // A user name alone switches the scheme to smtps; the port plays no part in it, as the 587 case
  // with the force option shows.
  EXPECT_EQ(VLSMTP("mail.example.org", "465", "u", "p").url(), "smtps://mail.example.org:465");
  call(VL_CurlSetOption, 187, {"VL_CURLOPT_FORCE_STARTTLS", number(1)});
  EXPECT_EQ(VLSMTP("mail.example.org", "587", "u", "p").url(), "smtp://mail.example.org:587");
  // An empty host is not rejected at this point; the URL is then just the scheme.
  EXPECT_EQ(VLSMTP("", "", "", "").url(), "smtp://");
}

// Address fields with long display names: folded at the blanks of the name (inside its
// quotes too, never inside a quoted pair), every top line within 78 characters, a word too
// long for a line of 998 as encoded words; each name reads back as given.
TEST_F(MailSend, LongDisplayNamesAreFoldedAndEveryNameReadsBack) {
  MailServer smtp("plain");
  server(smtp);
  std::string words;
  std::string umlauts;
  std::string encoded;
  std::string encoded_reads;
  // Each list of 300 words comes to well over 2,000 characters, too long for one line of 998, yet
  // every word is short. Folding at the blanks is enough, so these names need no encoded words.
  for (int i = 0; i < 300; ++i) {
    const std::string blank = i == 0 ? "" : " ";
    words += blank + "word" + std::to_string(i);
    umlauts += blank + "Gr\xC3\xBC\xC3\x9F" "e" + std::to_string(i);
  }
  for (int i = 0; i < 40; ++i) {
    // The caller supplies these encoded words. They must pass through as they are and not be
    // encoded a second time, so the name reads back as their decoded text.
    encoded += (i == 0 ? "" : " ") + std::string("=?utf-8?B?R3LDvMOfZQ==?=");
    encoded_reads += "Gr\xC3\xBC\xC3\x9F" "e";  // adjacent encoded words join
  }
  std::string wide;
  // 1,400 bytes without a single blank: there is nowhere to fold, so the name has to be sent as
  // encoded words.
  for (int i = 0; i < 700; ++i) wide += "\xC3\xA9";
  const std::string long_word = std::string(1500, 'x') + " and more";
  struct Entry {
    std::string field, entry, address, name;
    bool encoded;  // the name reads from encoded words
  };
  // The entries stand in the order in which the fields appear in the message, To, From, CC,
  // Reply-To, because the addresses and names read back are compared by position.
  const std::vector<Entry> entries = {
      {"To", "\"" + words + "\" <q@example.org>", "q@example.org", words, false},
      {"To", words + " <u@example.org>", "u@example.org", words, false},
      {"To", umlauts + " <n@example.org>", "n@example.org", umlauts, false},
      {"To", encoded + " <w@example.org>", "w@example.org", encoded_reads, true},
      {"To", "\"" + std::string(65, 'a') + "\" <b78@example.org>", "b78@example.org", std::string(65, 'a'), false},
      {"From", wide + " <v@example.org>", "v@example.org", wide, true},
      {"CC", "\"" + long_word + "\" <l@example.org>", "l@example.org", long_word, true},
      {"Reply-To", "\"say \\\"hi\\\"\\ " + words + "\" <r@example.org>", "r@example.org", "say \"hi\" " + words, false},
  };
  std::string to, from, cc, reply_to;
  for (const auto& e : entries) {
    // A reference to the list that matches the field, so the append below changes that argument;
    // anything but To, From and CC goes to Reply-To.
    std::string& list = e.field == "To" ? to : e.field == "From" ? from : e.field == "CC" ? cc : reply_to;
    list += (list.empty() ? "" : "\r") + e.entry;
  }
  const auto r = call(VL_SMTPSend, 401, {from.c_str(), to.c_str(), "s", "t", cc.c_str(), "", reply_to.c_str()});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  expect_lines_servers_accept(m);
  const std::string top = m.raw.substr(0, m.raw.find("\r\n\r\n") + 2);
  for (std::size_t at = 0, end; (end = top.find("\r\n", at)) != std::string::npos; at = end + 2)
    EXPECT_LE(end - at, 78u) << top.substr(at, 80);
  EXPECT_NE(top.find("\\\"hi\\\"\\ word0 "), std::string::npos);  // the quoted pair "\ " kept whole
  // A backslash before a line end would mean that a fold had split a quoted pair.
  EXPECT_EQ(top.find("\\\r\n"), std::string::npos);
  // The encoded words of a field, decoded and joined (RFC 2047: the blanks between them go).
  const auto decoded_words = [&](const std::string& field) {
    // The search includes the line end before the name, so "To: " can't match inside "Reply-To: ".
    // It therefore can't find the first header line, which has none in front of it.
    const auto start = top.find("\r\n" + field + ": ") + 2;
    // A line that begins with a blank continues the field. After the last field, end + 2 equals
    // top.size(), where operator[] gives a NUL, and so the walk stops there.
    auto end = top.find("\r\n", start);
    while (top[end + 2] == ' ') end = top.find("\r\n", end + 2);  // continuation lines
    std::string value = top.substr(start, end - start), out;
    for (auto at = value.find("=?utf-8?B?"); at != std::string::npos; at = value.find("=?utf-8?B?", at + 1)) {
      // Takes the base64 between the 10-character opening mark and the next "?=", decoding each
      // word by itself and joining the bytes.
      const auto bytes = Base64_Decode(value.substr(at + 10, value.find("?=", at + 10) - at - 10));
      out.append(bytes.begin(), bytes.end());
    }
    return out;
  };
  EXPECT_EQ(decoded_words("From"), wide);
  EXPECT_EQ(decoded_words("CC"), long_word);
  // Python reads the names back; it keeps the blanks between encoded words of a name.
  const auto without_blanks = [](std::string text) {
    std::erase(text, ' ');
    return text;
  };
  std::vector<std::pair<std::string, std::string>> addresses, names, got_names;
  for (const auto& e : entries) {
    addresses.emplace_back(e.field, e.address);
    names.emplace_back(e.field, e.encoded ? without_blanks(e.name) : e.name);
  }
  // Bounded by both sizes, so a missing or surplus name can't read past either list; the size
  // assertion below then reports it. Encoded names lose their blanks on both sides, and
  // decoded_words has already compared From and CC exactly.
  for (std::size_t i = 0; i < m.display_names.size() && i < entries.size(); ++i)
    got_names.emplace_back(m.display_names[i].first,
                           entries[i].encoded ? without_blanks(m.display_names[i].second) : m.display_names[i].second);
  EXPECT_EQ(m.addresses, addresses);
  ASSERT_EQ(got_names.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) EXPECT_TRUE(got_names[i] == names[i]) << i;  // (long texts)
}

TEST_F(MailSend, BccOnlyWritesTheEmptyGroupAsTo) {
  MailServer smtp("plain");
  server(smtp);
  ASSERT_EQ(call(VL_SMTPSend, 401, {"a@example.org", "", "s", "t", "", "hidden@example.org"}).code, 0);
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  EXPECT_EQ(m.recipients, std::vector<std::string>{"hidden@example.org"});
  // The line ends on both sides pin a complete header line, so the group stands alone with no
  // address after it.
  EXPECT_NE(m.raw.find("\r\nTo: undisclosed-recipients:;\r\n"), std::string::npos) << m.raw;
  EXPECT_EQ(header(m, "To"), "undisclosed-recipients:;");
  EXPECT_EQ(m.raw.find("hidden"), std::string::npos);
  EXPECT_EQ(m.defects, 0);
}

// Header names compare without regard to case: one field per name, a custom one in the
// place of the message's own but for its structure and date.
TEST_F(MailSend, ACustomHeaderReplacesTheFieldOfItsNameInAnyCase) {
  MailServer smtp("plain");
  server(smtp);
  // Seven custom fields cover each rule: date, content-type and MIME-VERSION are ignored, SUBJECT
  // and cc replace the message's own, and of the two X-Tag spellings the first wins.
  for (const auto& [name, value] : std::vector<std::pair<const char*, const char*>>{
           {"date", "Mon, 1 Jan 2001 00:00:00 +0000"}, {"SUBJECT", "custom subject"}, {"X-Tag", "first"},
           {"x-tag", "second"}, {"content-type", "text/plain"}, {"cc", "Shown <shown@example.org>"},
           {"MIME-VERSION", "9.9"}})
    ASSERT_EQ(call(VL_Net_Set_Header, 403, {name, value}).code, 0);
  const auto r = call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t", "real@example.org"});
  ASSERT_EQ(r.code, 0) << r.last_error;
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  const ReceivedMail& m = mails[0];
  // A replaced field keeps its place in the order but takes the custom spelling, hence "SUBJECT"
  // and "cc".
  EXPECT_EQ(header_names(m), (std::vector<std::string>{"Content-Type", "To", "From", "SUBJECT", "Mime-Version",
                                                       "Date", "X-Tag", "cc"}));
  EXPECT_EQ(header(m, "SUBJECT"), "custom subject");
  EXPECT_EQ(header(m, "X-Tag"), "first");
  EXPECT_EQ(header(m, "cc"), "Shown <shown@example.org>");
  EXPECT_EQ(header(m, "Mime-Version"), "1.0");
  EXPECT_EQ(header(m, "Date").find("2001"), std::string::npos) << header(m, "Date");
  EXPECT_EQ(m.parts.at(0).type, "multipart/mixed");
  EXPECT_EQ(m.recipients, (std::vector<std::string>{"b@example.org", "real@example.org"}));
  EXPECT_EQ(m.defects, 0);
  EXPECT_TRUE(g_smtp_custom_headers.empty());
}

TEST_F(MailSend, HeaderNamesThatAreNoTokensAndTypesThatAreNoMimeTypesAnswer43) {
  MailServer smtp("plain");
  server(smtp);
  for (const std::string name : std::vector<std::string>{"X:Y", "X Y", "X\tY", "X\x01Y", "", "N\xC3\xA4me", ":"}) {
    // Writes the list directly, so the check made by the send itself is the one tested. The valid
    // field in front shows that one bad name refuses the whole mail.
    g_smtp_custom_headers = {{"X-Fine", "1"}, {name, "v"}};
    const auto r = call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"});
    EXPECT_EQ(r.last_error, 43) << name;
    EXPECT_TRUE(g_smtp_custom_headers.empty()) << name;  // consumed all the same
  }
  EXPECT_TRUE(smtp.received().empty());

  const auto file = tree.write("a.bin", "bytes");
  // Covers a missing half, parameters that are cut off, an unclosed quote, blanks inside and
  // non-ASCII. A single blank is refused too, although an empty type is accepted below and gets
  // the default.
  for (const char* type : {"text", "/", "text/", "/plain", "text/plain;", "text/pl ain", "a/b; c", "a/b; c=",
                           "a/b c", "t\xC3\xA9/x", "a/b; c=\"open", "a/b/c", " "}) {
    EXPECT_EQ(call(VL_SMTPAddAttachment, 402, {text(file.string()), type}).last_error, 43) << type;
    EXPECT_TRUE(g_smtp_attachments.list().empty()) << type;
  }
  // Pairs each accepted type with what the reader reports: outer blanks are trimmed and parameters
  // are not part of the type. The third shows that a quoted value may contain escaped quotes.
  const std::vector<std::pair<std::string, std::string>> types = {
      {"", "application/octet-stream"},
      {"text/plain", "text/plain"},
      {" text/html; charset=utf-8 ", "text/html"},
      {"application/x-thing; name=\"a \\\"b\\\"\";q=1", "application/x-thing"}};
  for (const auto& [type, parsed] : types)
    ASSERT_EQ(call(VL_SMTPAddAttachment, 402, {text(file.string()), type.c_str()}).code, 0) << type;
  // The refused types left nothing in the list, so this one mail carries exactly the four accepted
  // attachments, after two parts of its own.
  ASSERT_EQ(call(VL_SMTPSend, 401, {"a@example.org", "b@example.org", "s", "t"}).code, 0);
  const auto mails = smtp.received();
  ASSERT_EQ(mails.size(), 1u);
  ASSERT_EQ(mails[0].parts.size(), 2 + types.size());
  for (std::size_t i = 0; i < types.size(); ++i) EXPECT_EQ(mails[0].parts[2 + i].type, types[i].second) << i;
  EXPECT_EQ(mails[0].raw.find("Content-Type: /"), std::string::npos);
  EXPECT_EQ(mails[0].defects, 0);
}

}  // namespace
