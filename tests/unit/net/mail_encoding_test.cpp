// The encoding steps of the mail message, without a host: line ends, quoted-printable,
// subject words, folding, address-list entries and MIME parameters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "crypto/base64.h"
#include "net/mail_addresses.h"
#include "net/mail_body_encoding.h"
#include "net/mail_header_encoding.h"

namespace {

std::vector<std::string> lines_of(const std::string& crlf_text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const auto end = crlf_text.find("\r\n", at);
    lines.push_back(crlf_text.substr(at, end == std::string::npos ? end : end - at));
    if (end == std::string::npos) return lines;
    at = end + 2;
  }
}

// A strict reader of quoted-printable: soft breaks, =XX in upper case, hard line ends.
std::string decode_quoted_printable(const std::string& encoded) {
  std::string out;
  const auto lines = lines_of(encoded);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    bool soft = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] != '=') {
        out += line[i];
      } else if (i + 1 == line.size()) {
        soft = true;
      } else {
        EXPECT_LE(i + 2, line.size() - 1) << line;
        out += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      }
    }
    if (!soft && n + 1 < lines.size()) out += "\r\n";
  }
  return out;
}

// The bytes start with a character and end with one complete.
bool whole_characters(const std::string& bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    i += length;
  }
  return true;
}

std::string unfolded(std::string lines) {
  for (std::size_t at; (at = lines.find("\r\n ")) != std::string::npos;) lines.erase(at, 2);
  return lines;
}

TEST(MailBodyEncoding, EveryLineEndBecomesOneCrLf) {
  const struct {
    const char* text;
    const char* crlf;
  } cases[] = {
      {"", ""},           {"a\rb", "a\r\nb"},          {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"}, {"a\n\rb", "a\r\n\r\nb"}, {"\r\r\n\n.", "\r\n\r\n\r\n."},
  };
  for (const auto& c : cases) EXPECT_EQ(WithCrlfLineEnds(c.text), c.crlf) << c.text;
}

TEST(MailBodyEncoding, EightBitBytesZeroBytesAndLongLinesNeedAnEncoding) {
  const std::string longest(998, 'x');
  const struct {
    std::string text;
    bool needed;
  } cases[] = {
      {"plain ASCII\r\n.\r\n", false},
      {longest + "\r\n" + longest, false},
      {longest + "x", true},
      {"a\r\n" + longest + "x\r\n", true},
      {"Gr\xC3\xBC\xC3\x9F" "e", true},
      {std::string("a\0b", 3), true},
  };
  for (const auto& c : cases) EXPECT_EQ(NeedsTransferEncoding(c.text), c.needed) << c.text.substr(0, 20);
}

TEST(MailBodyEncoding, QuotedPrintableKeepsLinesShortAndDecodesToTheText) {
  const struct {
    std::string text;
    std::string encoded;
  } cases[] = {
      {"a=b", "a=3Db"},
      {"blank at the end \r\ntab\t", "blank at the end=20\r\ntab=09"},
      {std::string("\xC3\xA4\x00", 3), "=C3=A4=00"},
      {std::string(100, 'x'), std::string(75, 'x') + "=\r\n" + std::string(25, 'x')},
      {std::string(73, 'x') + "\xC3\xA4", std::string(73, 'x') + "=\r\n=C3=A4"},  // escapes stay whole
      {std::string(75, 'x') + "y", std::string(76, 'x').replace(75, 1, "y")},    // a last character fits
      {"\r\n\r\n", "\r\n\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(QuotedPrintable(c.text), c.encoded) << c.text.substr(0, 20);

  std::string text;
  for (int i = 0; i < 3000; ++i) text += static_cast<char>(i % 251 == 13 || i % 251 == 10 ? ' ' : i % 251);
  text += "\r\n" + std::string(2000, '=') + " \r\n\r\n." + std::string(500, ' ');
  const std::string encoded = QuotedPrintable(text);
  for (const auto& line : lines_of(encoded)) {
    EXPECT_LE(line.size(), 76u);
    EXPECT_TRUE(line.empty() || (line.back() != ' ' && line.back() != '\t')) << line;
    for (const char c : line) EXPECT_TRUE((c >= 32 && c < 127) || c == '\t') << line;
  }
  EXPECT_EQ(decode_quoted_printable(encoded), text);
}

TEST(MailHeaderEncoding, ASubjectBecomesWordsOfWholeCharactersOnShortLines) {
  std::string mixed;
  for (int i = 0; i < 400; ++i) mixed += "a\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";  // 1, 2, 3 and 4 bytes
  const std::string subjects[] = {std::string(300, 'x'), mixed, "Gr\xC3\xBC\xC3\x9F" "e", std::string(5, '\x80')};
  for (const auto& subject : subjects) {
    const std::string words = SubjectEncodedWords(subject);
    std::string decoded;
    std::size_t count = 0;
    for (std::size_t at = 0; at < words.size(); ++count) {
      auto end = words.find(' ', at);
      if (end == std::string::npos) end = words.size();
      const std::string word = words.substr(at, end - at);
      EXPECT_LE(word.size(), count == 0 ? 69u : 75u);
      ASSERT_EQ(word.rfind("=?utf-8?B?", 0), 0u) << word;
      ASSERT_EQ(word.substr(word.size() - 2), "?=");
      const auto bytes = Base64_Decode(word.substr(10, word.size() - 12));
      const std::string piece(bytes.begin(), bytes.end());
      if (subject != subjects[3]) EXPECT_TRUE(whole_characters(piece)) << word;
      decoded += piece;
      at = end + 1;
    }
    EXPECT_EQ(decoded, subject);
    const std::string field = FoldedField("Subject", words, FoldAt::blanks);
    for (const auto& line : lines_of(field)) EXPECT_LE(line.size(), 78u) << line;
    EXPECT_EQ(lines_of(field).size(), count + 1);  // one word a line
  }
  EXPECT_EQ(SubjectEncodedWords(""), "=?utf-8?B??=");
}

TEST(MailHeaderEncoding, FieldsFoldWhereTheyMayAndUnfoldToThemselves) {
  std::string list, tricky;
  for (int i = 0; i < 12; ++i) list += (i ? ", " : "") + std::string("someone") + std::to_string(i) + "@example.org";
  for (int i = 0; i < 6; ++i) tricky += (i ? ", " : "") + std::string("\"Doe, Jane ") + std::to_string(i) + "\" <jd@example.org>";
  const std::string unbreakable(120, 'x');
  const struct {
    std::string value;
    FoldAt where;
    std::size_t lines;
  } cases[] = {
      {"short", FoldAt::blanks, 1},
      {list, FoldAt::list_commas, 4},
      {tricky, FoldAt::list_commas, 3},  // never inside the quoted names
      {unbreakable + " tail", FoldAt::blanks, 2},
      {"lead " + unbreakable, FoldAt::blanks, 2},
      {"lots      of  blanks " + std::string(70, 'y'), FoldAt::blanks, 2},
  };
  for (const auto& c : cases) {
    const std::string field = FoldedField("To", c.value, c.where);
    EXPECT_EQ(unfolded(field), "To: " + c.value + "\r\n");
    auto lines = lines_of(field);
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    EXPECT_EQ(lines.size(), c.lines) << field;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      if (lines[n].find(unbreakable) == std::string::npos) EXPECT_LE(lines[n].size(), 78u) << lines[n];
      if (n > 0) EXPECT_TRUE(lines[n].size() > 1 && lines[n][0] == ' ' && lines[n][1] != ' ') << lines[n];
      if (n > 0 && c.where == FoldAt::list_commas) EXPECT_EQ(lines[n - 1].back(), ',') << lines[n - 1];
    }
  }
}

// An entry folds inside its display name only when it does not fit a line of 78 alone; a
// word too long for a line of 998 turns the name into encoded words.
TEST(MailHeaderEncoding, AnEntryFoldsInsideItsNameOnlyWhenItMustAtTheEdges) {
  const auto entry = [](std::size_t a, std::size_t b) {
    return "\"" + std::string(a, 'a') + " " + std::string(b, 'b') + "\" <x@e.org>";  // a + b + 13
  };
  const struct {
    std::string value;
    std::vector<std::string> lines;  // how each line starts
  } cases[] = {
      {entry(30, 31), {"To: \"a"}},                                     // "To: " and 74: 78 exactly
      {entry(30, 32), {"To: \"a", " <x@"}},                             // 79: before the address
      {entry(60, 60), {"To: \"a", " bbb"}},                             // inside the quotes
      {"b@e.org, " + entry(30, 34), {"To: b@e.org,", " \"aaa"}},        // " " and 77: 78 exactly
      {"b@e.org, " + entry(30, 35), {"To: b@e.org, \"a", " bbb"}},      // 79: inside the name
      {"\"a\\ b\" <x@e.org>, " + entry(60, 60), {"To: \"a\\ b\" <x@e.org>,", " \"aaa", " bbb"}},  // a quoted pair stays
  };
  for (const auto& c : cases) {
    const std::string field = FoldedField("To", c.value, FoldAt::list_commas);
    EXPECT_EQ(unfolded(field), "To: " + c.value + "\r\n");
    auto lines = lines_of(field);
    lines.pop_back();
    ASSERT_EQ(lines.size(), c.lines.size()) << field;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      EXPECT_EQ(lines[n].rfind(c.lines[n], 0), 0u) << field;
      EXPECT_LE(lines[n].size(), 78u) << lines[n];
    }
  }
  const std::string fits = "\"" + std::string(978, 'w') + "\" <x@e.org>";  // a word of 980
  EXPECT_EQ(AddressEntryForHeader(fits), fits);
  EXPECT_EQ(AddressEntryForHeader("x@e.org"), "x@e.org");
  for (const std::string& name : {std::string(979, 'w'), "\\\"" + std::string(990, 'q') + "\\\" said"}) {
    const std::string shown = AddressEntryForHeader("\"" + name + "\" <x@e.org>");
    ASSERT_EQ(shown.rfind("=?utf-8?B?", 0), 0u) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 10), " <x@e.org>");
    std::string decoded;
    for (auto at = shown.find("=?utf-8?B?"); at != std::string::npos; at = shown.find("=?utf-8?B?", at + 1)) {
      const auto bytes = Base64_Decode(shown.substr(at + 10, shown.find("?=", at) - at - 10));
      decoded.append(bytes.begin(), bytes.end());
    }
    std::string reads = name;
    for (std::size_t at; (at = reads.find("\\\"")) != std::string::npos;) reads.erase(at, 1);
    EXPECT_EQ(decoded, reads);
    for (const auto& line : lines_of(FoldedField("Reply-To", shown, FoldAt::list_commas)))
      EXPECT_LE(line.size(), 78u);
  }
}

TEST(MailAddresses, ListsSplitOnlyAtCommasOutsideQuotesAndComments) {
  const struct {
    const char* list;
    std::vector<std::string> entries;
  } cases[] = {
      {"\"Doe, Jane\" <jd@example.org>, b@x.org", {"\"Doe, Jane\" <jd@example.org>", "b@x.org"}},
      {"(Doe, J) jd@x.org,q@y.org", {"(Doe, J) jd@x.org", "q@y.org"}},
      {"\"a\\\"b, c\" <q@x.org>", {"\"a\\\"b, c\" <q@x.org>"}},
      {"(a (b, c) \\) d) e@x.org, f@y.org", {"(a (b, c) \\) d) e@x.org", "f@y.org"}},
      {" a@x.org ,, b@y.org ,", {"a@x.org", "b@y.org"}},
      {"Two, Parts <cc@x.org>", {"Two", "Parts <cc@x.org>"}},
      {"\"unclosed, a@x.org", {"\"unclosed, a@x.org"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitAddressList(c.list), c.entries) << c.list;
  const std::vector<std::string> envelope = {"<jd@example.org>", "<jd2@x.org>", "<q@x.org>"};
  EXPECT_EQ(EnvelopeAddresses("\"Doe, Jane\" <jd@example.org>, (Doe, J) jd2@x.org, \"a\\\"b, c\" <q@x.org>"),
            envelope);
}

TEST(MailHeaderEncoding, ParametersAreQuotedAndNonAsciiOnesGetTheirRfc2231Form) {
  const struct {
    const char* value;
    const char* parameter;
  } cases[] = {
      {"notes.txt", "filename=\"notes.txt\""},
      {"evil.exe\"; x=\".txt", "filename=\"evil.exe\\\"; x=\\\".txt\""},
      {"a\\b c", "filename=\"a\\\\b c\""},
      {"\xC3\xA4.txt", "filename=\"=?utf-8?B?w6QudHh0?=\"; filename*=utf-8''%C3%A4.txt"},
      {"\xC3\xA4 \"%'*.txt", "filename=\"=?utf-8?B?w6QgIiUnKi50eHQ=?=\"; filename*=utf-8''%C3%A4%20%22%25%27%2A.txt"},
      {"bell\x07", "filename=\"=?utf-8?B?YmVsbAc=?=\"; filename*=utf-8''bell%07"},
      {"=?utf-8?B?w6Q=?=", "filename=\"=?utf-8?B?PT91dGYtOD9CP3c2UT0/PQ==?=\"; filename*=utf-8''%3D%3Futf-8%3FB%3Fw6Q%3D%3F%3D"},
  };
  for (const auto& c : cases) EXPECT_EQ(MimeParameter("filename", c.value), c.parameter) << c.value;
}

}  // namespace
