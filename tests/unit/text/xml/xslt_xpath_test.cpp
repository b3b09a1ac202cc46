// XSLT and XPath: outputs byte for byte as xsltproc and xmllint give them, the error texts,
// and documents and stylesheets that try to reach files or the network or to blow up.
#include <fcntl.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <future>
#include <thread>

#include "text/xml/xml_errors.h"
#include "text/xml/xml_parse_limits.h"
#include "text/xml/xslt_functions.h"
#include "xml_fixture.h"

using vltest::call;
using vltest::text;

namespace {

const std::string kStylesheetHead =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:str=\"http://exslt.org/strings\" xmlns:math=\"http://exslt.org/math\" "
    "xmlns:exsl=\"http://exslt.org/common\" extension-element-prefixes=\"exsl\">";

std::string stylesheet(const std::string& body) {
  return kStylesheetHead + body + "</xsl:stylesheet>";
}

const std::string kItems =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<list>\n  <item n=\"2\">b\xc3\xa9</item>\n"
    "  <item n=\"1\">a &amp; c</item>\n  <item n=\"3\">c</item>\n</list>\n";

vltest::Result xslt(const std::string& xml, const std::string& xsl) {
  return call(VL_XSLTApply, 200, {text(xml), text(xsl)});
}
vltest::Result xpath(const std::string& xml, const std::string& expression) {
  return call(VL_XPath, 201, {text(xml), text(expression)});
}

}  // namespace

class XSLTTest : public XMLTest {};

TEST_F(XSLTTest, OutputIsByteForByteWhatXsltprocWrites) {
  const std::string stylesheets[] = {
      // xml output, indented, sorted, with an attribute
      stylesheet("<xsl:output method=\"xml\" indent=\"yes\"/><xsl:template match=\"/\"><out>"
                 "<xsl:for-each select=\"//item\"><xsl:sort select=\"@n\"/><v k=\"{@n}\">"
                 "<xsl:value-of select=\".\"/></v></xsl:for-each></out></xsl:template>"),
      // text output through EXSLT string and math functions
      stylesheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
                 "<xsl:for-each select=\"str:tokenize('x,y,z', ',')\"><xsl:value-of select=\".\"/>"
                 "</xsl:for-each>:<xsl:value-of select=\"math:max(//item/@n)\"/></xsl:template>"),
      // html output of a copy
      stylesheet("<xsl:output method=\"html\"/><xsl:template match=\"/\"><html><body>"
                 "<xsl:copy-of select=\"//item[1]\"/><br/></body></html></xsl:template>"),
      // identity
      stylesheet("<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates "
                 "select=\"@*|node()\"/></xsl:copy></xsl:template>"),
  };
  const auto xml_file = t.write("in.xml", kItems);
  for (const auto& xsl : stylesheets) {
    const auto xsl_file = t.write("style.xsl", xsl);
    const auto r = xslt(kItems, xsl);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, tool_output({"xsltproc", xsl_file.string(), xml_file.string()})) << xsl;
  }
}

TEST_F(XSLTTest, StylesheetLineEndsInCarriageReturnsGiveTheSameOutput) {
  const std::string xsl = stylesheet(
      "\n<xsl:output method=\"text\"/>\n<xsl:template match=\"/\">\n<xsl:text>a\nb</xsl:text>\n"
      "</xsl:template>\n");
  std::string with_cr = xsl;
  for (auto& c : with_cr)
    if (c == '\n') c = '\r';
  EXPECT_EQ(xslt(kItems, with_cr).text, xslt(kItems, xsl).text);
  EXPECT_EQ(xslt(kItems, xsl).text, "a\nb");
}

TEST_F(XSLTTest, FailuresAnswerTheLibrariesMessagesNeverEmptyText) {
  const std::string identity = stylesheet("<xsl:template match=\"/\"><r/></xsl:template>");
  const struct {
    std::string xml, xsl, expected;
  } cases[] = {
      {"<a>unclosed", identity, "Premature end of data"},
      {"", identity, "Document is empty"},
      {kItems, "<xsl:stylesheet", "Couldn't find end of Start Tag"},
      {kItems, stylesheet("<xsl:template><xsl:bogus/></xsl:template>"), "xsl:bogus"},
      {kItems, stylesheet("<xsl:template match=\"/\"><xsl:message terminate=\"yes\">stop here"
                          "</xsl:message></xsl:template>"),
       "stop here"},
  };
  for (const auto& c : cases) {
    const auto r = xslt(c.xml, c.xsl);
    EXPECT_EQ(r.code, 0) << c.expected;
    EXPECT_NE(r.text.find(c.expected), std::string::npos) << r.text;
  }
}

TEST_F(XSLTTest, FromAFileToAFile) {
  const auto in = t.write("in.xml", kItems);
  const std::string copy = stylesheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of "
      "select=\"count(//item)\"/></xsl:template>");
  const auto out = t.write("out.txt", "old content that is longer");
  const auto r = call(VL_XSLTApply, 115, {text(in.string()), text(copy), text(out.string())});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "");
  EXPECT_EQ(TempTree::read(out), "3");

  // A stylesheet that stops: its messages, then the file it was given.
  const auto stopped = call(VL_XSLTApply, 115,
                            {text(in.string()),
                             text(stylesheet("<xsl:template match=\"/\"><xsl:message "
                                             "terminate=\"yes\">halt</xsl:message></xsl:template>")),
                             text("")});
  EXPECT_EQ(stopped.code, 0);
  EXPECT_NE(stopped.text.find("halt"), std::string::npos);
  EXPECT_NE(stopped.text.find("no result for " + in.string() + "\n"), std::string::npos);

  // An output that cannot be written is the one failure with a code.
  const auto unwritable =
      call(VL_XSLTApply, 115, {text(in.string()), text(copy), text((t / "no/such/out").string())});
  EXPECT_EQ(unwritable.code, -1);
  EXPECT_EQ(unwritable.last_error, ENOENT);
}

TEST_F(XSLTTest, StylesheetsReadLocalFilesButNeverWriteOrReachTheNetwork) {
  t.write("part.xsl", stylesheet("<xsl:template name=\"part\">imported</xsl:template>"));
  t.write("data.xml", "<d>from a file</d>");
  const auto main = stylesheet(
      "<xsl:import href=\"" + (t / "part.xsl").string() +
      "\"/><xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:call-template "
      "name=\"part\"/>,<xsl:value-of select=\"document('" + (t / "data.xml").string() +
      "')/d\"/></xsl:template>");
  EXPECT_EQ(xslt(kItems, main).text, "imported,from a file");

  const auto written = t / "written.txt";
  const auto writes = xslt(kItems, stylesheet("<xsl:template match=\"/\"><exsl:document href=\"" +
                                              written.string() +
                                              "\">x</exsl:document></xsl:template>"));
  EXPECT_EQ(writes.code, 0);
  EXPECT_FALSE(boost::filesystem::exists(written));
  EXPECT_NE(writes.text, "");

  ListeningSocket server;
  const auto fetches = xslt(kItems, stylesheet("<xsl:template match=\"/\"><xsl:value-of select="
                                               "\"document('" + server.url() + "')\"/>"
                                               "</xsl:template>"));
  const auto imports = xslt(kItems, stylesheet("<xsl:import href=\"" + server.url() + "\"/>"));
  EXPECT_NE(fetches.text, "");
  EXPECT_NE(imports.text, "");
  EXPECT_FALSE(server.was_connected());
}

TEST_F(XSLTTest, EntitiesOfTheXMLAndTheStylesheetNeitherEscapeNorExplode) {
  const std::string values = stylesheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\".\"/>"
      "</xsl:template>");
  ListeningSocket server;
  const std::string attacks[] = {
      xml_attacks::external_entity("file:///etc/passwd"),
      xml_attacks::external_entity(server.url()),
      xml_attacks::external_parameter_entity(server.url()),
      xml_attacks::external_parameter_entity("file:///etc/passwd"),
  };
  for (const auto& xml : attacks) {
    const auto r = xslt(xml, values);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text.find("root:"), std::string::npos);
    EXPECT_NE(r.text.find("refused"), std::string::npos) << xml;
  }
  EXPECT_FALSE(server.was_connected());

  // Exploding entities stop with a message, in the XML, in the stylesheet, and in a document
  // the stylesheet loads.
  const auto started = std::chrono::steady_clock::now();
  const auto laughs = t.write("laughs.xml", xml_attacks::billion_laughs());
  const std::string laughing_stylesheet =
      xml_attacks::billion_laughs("").substr(0, xml_attacks::billion_laughs("").find("<lolz>")) +
      stylesheet("<xsl:template match=\"/\">&lol9;</xsl:template>");
  for (const auto& r : {xslt(xml_attacks::billion_laughs(), values),
                        xslt(kItems, laughing_stylesheet),
                        xslt(kItems, stylesheet("<xsl:template match=\"/\"><xsl:value-of select="
                                                "\"document('" + laughs.string() + "')\"/>"
                                                "</xsl:template>"))}) {
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.text.find("bytes of entity text"), std::string::npos) << r.text.substr(0, 300);
  }
  EXPECT_NE(xslt(xml_attacks::nested(100000), values).text.find("nest deeper than"),
            std::string::npos);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));

  // Internal entities still expand.
  EXPECT_EQ(xslt("<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>", values).text, "expanded");
}

class XPathTest : public XMLTest {};

TEST_F(XPathTest, TextResultsAreWhatXmllintGives) {
  const auto file = t.write("items.xml", kItems);
  const std::string expressions[] = {"count(//item)", "//item[@n='1']", "string(//item[2])",
                                     "sum(//@n) > 5", "sum(//@n) div 4", "//item[@n='9']",
                                     "concat(name(/*), '-', //item[3])"};
  for (const auto& e : expressions) {
    std::string expected;
    if (e == "//item[@n='1']") {
      expected = "a & c";  // the tool prints the node, we its text
    } else if (e != "//item[@n='9']") {  // the tool fails on an empty set
      expected = tool_output({"xmllint", "--xpath", e, file.string()});
      expected.pop_back();  // its line feed
    }
    EXPECT_EQ(xpath(kItems, e).text, expected) << e;
  }
  EXPECT_EQ(xpath(kItems, "count(//item)").text, "3");
  EXPECT_EQ(xpath(kItems, "1 = 2").text, "false");
}

TEST_F(XPathTest, KindsOfResult) {
  // As XML: the first node only, indented.
  const auto file = t.write("items.xml", kItems);
  EXPECT_EQ(call(VL_XPath, 201, {text(kItems), text("//item"), text(""), vltest::boolean(false)}).text +
                "\n",
            tool_output({"xmllint", "--xpath", "//item[1]", file.string()}));
  EXPECT_EQ(call(VL_XPath, 201, {text("<a><b><c/></b></a>"), text("/a"), text(""),
                                 vltest::boolean(false)}).text,
            "<a>\n  <b>\n    <c/>\n  </b>\n</a>");
  EXPECT_EQ(call(VL_XPath, 201, {text(kItems), text("count(//item)"), text(""),
                                 vltest::boolean(false)}).text,
            "");
  // As a value list: every string value, in document order.
  EXPECT_EQ(call(VL_XPath, 202, {text(kItems), text("//item/@n | //item[1]")}).text,
            "b\xc3\xa9\r2\r1\r3");
  EXPECT_EQ(call(VL_XPath, 202, {text(kItems), text("//nothing")}).text, "");
  EXPECT_EQ(call(VL_XPath, 202, {text(kItems), text("count(//item)")}).text, "3");
}

TEST_F(XPathTest, NamespaceLists) {
  const std::string xml =
      "<r xmlns:a=\"urn:a\" xmlns:b=\"urn:b\"><a:x>1</a:x><b:y>2</b:y></r>";
  EXPECT_EQ(call(VL_XPath, 201, {text(xml), text("concat(//p:x, //q:y)"),
                                 text("p=urn:a    q=urn:b")}).text,
            "12");
  EXPECT_EQ(call(VL_XPath, 202, {text(xml), text("//p:x"), text(" p=urn:a ")}).text, "1");
  // Registration stops at a token without "=": a later prefix is undefined.
  const auto r = call(VL_XPath, 201, {text(xml), text("//q:y"), text("p=urn:a junk q=urn:b")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "Undefined namespace prefix\n");
  // Without the third parameter the prefix is not known either.
  EXPECT_EQ(call(VL_XPath, 202, {text(xml), text("//p:x")}).text, "Undefined namespace prefix\n");

  // Bare paths are evaluated by the library's streaming matcher, the others by its
  // evaluator: both see the same bindings.
  const std::string in_default = "<r xmlns=\"urn:d\" xmlns:\xc3\xa9=\"urn:e\"><x>3</x><\xc3\xa9:z>4</\xc3\xa9:z></r>";
  const struct {
    std::string xml, expression, bindings, answer;
  } cases[] = {
      {xml, "//p:x", "p=urn:b p=urn:a", "1"},  // a prefix bound twice: the later URI
      {xml, "count(//p:x)", "p=urn:b p=urn:a", "1"},
      {xml, "//p:x", "=urn:a p=urn:a", "Undefined namespace prefix\n"},  // no prefix ends the list
      {xml, "//p:x", "p=", ""},  // the empty URI names no namespace of the document
      {xml, "count(//p:x)", "p=", "0"},
      {in_default, "//d:x", "d=urn:d", "3"},
      {in_default, "string(//d:x)", "d=urn:d", "3"},
      {in_default, "//x", "d=urn:d", ""},
      {in_default, "//\xc3\xa9\xc3\xa9:z", "\xc3\xa9\xc3\xa9=urn:e", "4"},
      {in_default, "concat(//d:x, //e:z)", "e=urn:e d=urn:d", "34"},
      {in_default, "//xml:lang", "", ""},  // the xml prefix is always bound
  };
  for (const auto& c : cases)
    EXPECT_EQ(call(VL_XPath, 202, {text(c.xml), text(c.expression), text(c.bindings)}).text, c.answer)
        << c.expression << " with " << c.bindings;
}

TEST_F(XPathTest, ErrorsAreTheLibrarysMessagesWithCodeZero) {
  const struct {
    std::string xml, expression, expected;
  } cases[] = {
      {kItems, "//item[", "Invalid expression\n"},
      {kItems, "count(", "Invalid number of arguments\n"},
      {"<a>", "/a", "Premature end of data in tag a line 1\n"},
      {"", "/a", "Document is empty\n"},
  };
  for (const auto& c : cases) {
    for (int number : {201, 202}) {
      const auto r = call(VL_XPath, static_cast<int16_t>(number), {text(c.xml), text(c.expression)});
      EXPECT_EQ(r.code, 0);
      EXPECT_EQ(r.text, c.expected) << c.expression;
    }
  }
}

TEST_F(XPathTest, HostileDocumentsEndInBoundedTimeWithAMessage) {
  ListeningSocket server;
  const auto started = std::chrono::steady_clock::now();
  for (const auto& xml : {xml_attacks::external_entity("file:///etc/passwd"),
                          xml_attacks::external_entity(server.url()),
                          xml_attacks::external_parameter_entity(server.url())}) {
    const auto r = xpath(xml, "string(/)");
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.text.find("refused"), std::string::npos) << r.text;
  }
  EXPECT_FALSE(server.was_connected());
  for (const auto& xml : {xml_attacks::billion_laughs(),
                          xml_attacks::billion_laughs("<x a=\"&lol9;\"/>")}) {
    const auto r = xpath(xml, "string-length(/)");
    EXPECT_NE(r.text.find("bytes of entity text"), std::string::npos) << r.text;
  }
  // Deeper than any document needs: stopped before the tree gets too deep to walk.
  EXPECT_EQ(xpath(xml_attacks::nested(2000), "count(//a)").text, "2000");
  EXPECT_EQ(xpath(xml_attacks::nested(2048), "count(//a)").text, "2048");
  for (const int depth : {2049, 100000})
    EXPECT_NE(xpath(xml_attacks::nested(depth), "count(//a)").text.find("deeper than 2048 levels"),
              std::string::npos) << depth;
  // Nested text repeats in every ancestor's string value: past its own budget (256 MiB
  // here) the list is an error, not a result.
  const std::string deep = xml_attacks::nested(2048, std::string(200, 'x'));
  const auto list = call(VL_XPath, 202, {text(deep), text("//a")});
  EXPECT_EQ(list.code, -1);
  EXPECT_EQ(list.last_error, 7);
  EXPECT_EQ(list.text, "");
  EXPECT_NE(g_last_xslt_error_text.find("XPath value list grows past 268435456 bytes"),
            std::string::npos) << g_last_xslt_error_text;
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
}

TEST_F(XPathTest, ValueListsFarLargerThanTheDocumentAreWhole) {
  // 160 KB nested 40 deep: 3.3 MB of values, more than the entity budget of its size.
  const std::string segment(4000, 'x');
  const std::string deep = xml_attacks::nested(40, segment);
  ASSERT_GT(40 * 41 / 2 * segment.size(), vl_xml::entity_budget_for(deep.size()));
  std::string expected;
  for (int i = 40; i >= 1; --i) {
    if (i < 40) expected += '\r';
    for (int j = 0; j < i; ++j) expected += segment;
  }
  const auto list = call(VL_XPath, 202, {text(deep), text("//*")});
  EXPECT_EQ(list.code, 0);
  EXPECT_EQ(list.text.size(), expected.size());
  EXPECT_TRUE(list.text == expected);
}

TEST_F(XSLTTest, ASecondThreadCollectsItsOwnMessages) {
  const std::string values = stylesheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:value-of select=\"//item[3]\"/>"
      "</xsl:template>");
  vltest::Result good, bad_xml, bad_xpath, good_xpath;
  std::thread([&] {
    good = xslt(kItems, values);
    bad_xml = xslt("<a>", values);
    bad_xpath = xpath(kItems, "//item[");
    good_xpath = xpath(kItems, "count(//item)");
  }).join();
  EXPECT_EQ(good.text, "c");
  EXPECT_NE(bad_xml.text.find("Premature end of data"), std::string::npos);
  EXPECT_EQ(bad_xpath.text, "Invalid expression\n");
  EXPECT_EQ(good_xpath.text, "3");
}

TEST_F(XSLTTest, ResultsInMemoryAreUTF8WhateverTheOutputEncodingFilesKeepIt) {
  // In memory the output is what xsltproc writes for the same stylesheet saying UTF-8.
  const auto xml_file = t.write("in.xml", kItems);
  const std::string bodies[] = {
      "<xsl:template match=\"/\"><out><xsl:copy-of select=\"//item[1]\"/></out></xsl:template>",
      "<xsl:template match=\"/\"><html><body><xsl:value-of select=\"//item[1]\"/></body></html>"
      "</xsl:template>",
      "<xsl:template match=\"/\"><xsl:value-of select=\"//item[1]\"/></xsl:template>",
  };
  const char* const methods[] = {"xml", "html", "text"};
  for (int m = 0; m < 3; ++m) {
    const auto with = [&](const std::string& encoding) {
      return stylesheet("<xsl:output method=\"" + std::string(methods[m]) + "\" encoding=\"" +
                        encoding + "\"/>" + bodies[m]);
    };
    const auto utf8_file = t.write("utf8.xsl", with("UTF-8"));
    const std::string expected = tool_output({"xsltproc", utf8_file.string(), xml_file.string()});
    EXPECT_NE(expected.find("b\xc3\xa9"), std::string::npos) << expected;
    for (const std::string encoding : {"ISO-8859-1", "windows-1252", "UTF-16", "US-ASCII"}) {
      const auto r = xslt(kItems, with(encoding));
      EXPECT_EQ(r.code, 0) << methods[m] << " " << encoding;
      EXPECT_EQ(r.text, expected) << methods[m] << " " << encoding;
    }
  }
  EXPECT_EQ(xslt(kItems, stylesheet("<xsl:output encoding=\"ISO-8859-1\"/>" + bodies[0])).text.rfind(
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", 0),
            0u);

  // A file is written in the stylesheet's encoding, as xsltproc writes it.
  const std::string latin1 = stylesheet("<xsl:output encoding=\"ISO-8859-1\"/>" + bodies[0]);
  const auto latin1_file = t.write("latin1.xsl", latin1);
  const auto out = t / "out.xml";
  const auto r = call(VL_XSLTApply, 115, {text(xml_file.string()), text(latin1), text(out.string())});
  EXPECT_EQ(r.code, 0);
  const std::string written = TempTree::read(out);
  EXPECT_EQ(written, tool_output({"xsltproc", latin1_file.string(), xml_file.string()}));
  EXPECT_NE(written.find("b\xe9"), std::string::npos);
}

// Each thread keeps its last compiled stylesheet and its parser and XPath contexts: results
// stay those of a first call, also with calls of other kinds and stylesheets in between.
TEST_F(XSLTTest, KeptStylesheetsAndContextsChangeNoResult) {
  const std::string texts = stylesheet(
      "<xsl:output method=\"text\"/><xsl:template match=\"/\"><xsl:for-each select=\"//item\">"
      "<xsl:value-of select=\"@n\"/></xsl:for-each></xsl:template>");
  const std::string copy = stylesheet("<xsl:template match=\"/\"><c><xsl:copy-of select=\"//item[2]\"/>"
                                      "</c></xsl:template>");
  const std::string xml2 = "<list><item n=\"7\">x</item><item n=\"8\">y</item></list>";
  const struct {
    std::string xml, xsl;
  } runs[] = {{kItems, texts}, {xml2, texts}, {kItems, copy}, {xml2, copy}};
  std::vector<std::string> expected;
  for (const auto& r : runs) expected.push_back(xslt(r.xml, r.xsl).text);
  const std::string with_ns = "<r xmlns:a=\"urn:a\"><a:x>1</a:x></r>";
  const auto check = [&] {
    for (int round = 0; round < 20; ++round) {
      for (std::size_t i = 0; i < std::size(runs); ++i)
        EXPECT_EQ(xslt(runs[i].xml, runs[i].xsl).text, expected[i]);
      EXPECT_EQ(call(VL_XPath, 201, {text(with_ns), text("string(//p:x)"), text("p=urn:a")}).text, "1");
      // The namespaces of the call before are not kept.
      EXPECT_EQ(xpath(with_ns, "string(//p:x)").text, "Undefined namespace prefix\n");
      EXPECT_EQ(xpath(kItems, "count(//item)").text, "3");
      EXPECT_EQ(xslt("<a>", texts).code, 0);  // a failed parse in between
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(check);
  check();
  for (auto& thread : threads) thread.join();

  // A stylesheet that reads another file is compiled afresh: a change to that file shows.
  const auto part = t.write("part.xsl", stylesheet("<xsl:template name=\"p\">one</xsl:template>"));
  const std::string importing = stylesheet("<xsl:import href=\"" + part.string() +
                                           "\"/><xsl:output method=\"text\"/><xsl:template "
                                           "match=\"/\"><xsl:call-template name=\"p\"/></xsl:template>");
  EXPECT_EQ(xslt(kItems, importing).text, "one");
  t.write("part.xsl", stylesheet("<xsl:template name=\"p\">two</xsl:template>"));
  EXPECT_EQ(xslt(kItems, importing).text, "two");
}

namespace {

struct stat stat_of(const boost::filesystem::path& p) {
  struct stat status {};
  EXPECT_EQ(::stat(p.c_str(), &status), 0) << p;
  return status;
}

void set_modified(const boost::filesystem::path& p, const timespec& modified) {
  const timespec times[2] = {modified, modified};
  EXPECT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0) << p;
}

// Long enough after a write that a thread keeps the stylesheet compiled from the file.
void let_files_settle() { std::this_thread::sleep_for(std::chrono::milliseconds(120)); }

}  // namespace

// A stylesheet that imports files is kept with a look at each file it read: any change to
// one of them, even one that leaves its size and times as they were, is read on the next
// call, as a first call would.
TEST_F(XSLTTest, AKeptStylesheetReadsItsFilesAgainOnceOneChanged) {
  // In a folder of non-ASCII name with a space, named by an escaped URI reference.
  const auto part = t.write("f\xc3\xbcr mich/part.xsl",
                            stylesheet("<xsl:include href=\"inc.xsl\"/><xsl:template name=\"p\">one</xsl:template>"));
  const auto inc = t.write("f\xc3\xbcr mich/inc.xsl", stylesheet("<xsl:template name=\"i\">red</xsl:template>"));
  const std::string importing = stylesheet(
      "<xsl:import href=\"" + (t / "f%C3%BCr%20mich/part.xsl").string() + "\"/><xsl:output method=\"text\"/><xsl:template "
      "match=\"/\"><xsl:call-template name=\"p\"/>,<xsl:call-template name=\"i\"/></xsl:template>");
  const auto answer = [&] { return xslt(kItems, importing).text; };
  let_files_settle();
  ASSERT_EQ(answer(), "one,red");
  ASSERT_EQ(answer(), "one,red");

  // The same size, rewritten within the same second: only the nanoseconds differ.
  const struct stat before = stat_of(part);
  t.write("f\xc3\xbcr mich/part.xsl",
          stylesheet("<xsl:include href=\"inc.xsl\"/><xsl:template name=\"p\">two</xsl:template>"));
  set_modified(part, {before.st_mtim.tv_sec, (before.st_mtim.tv_nsec + 1) % 1'000'000'000});
  EXPECT_EQ(answer(), "two,red");

  // An included file rewritten in place, its size and modification time put back (as cp -p
  // leaves a copy).
  let_files_settle();
  EXPECT_EQ(answer(), "two,red");
  const struct stat included = stat_of(inc);
  t.write("f\xc3\xbcr mich/inc.xsl", stylesheet("<xsl:template name=\"i\">tan</xsl:template>"));
  set_modified(inc, included.st_mtim);
  EXPECT_EQ(answer(), "two,tan");

  // Replaced by another file of the same size and times.
  let_files_settle();
  EXPECT_EQ(answer(), "two,tan");
  const auto other = t.write("f\xc3\xbcr mich/other.xsl",
                             stylesheet("<xsl:include href=\"inc.xsl\"/><xsl:template name=\"p\">six</xsl:template>"));
  set_modified(other, stat_of(part).st_mtim);
  boost::filesystem::rename(other, part);
  EXPECT_EQ(answer(), "six,tan");

  // Gone: the call fails as a first call would.
  let_files_settle();
  EXPECT_EQ(answer(), "six,tan");
  boost::filesystem::remove(inc);
  const std::string failed = answer();
  std::string first;
  std::thread([&] { first = answer(); }).join();
  EXPECT_NE(failed.find("inc.xsl"), std::string::npos) << failed;
  EXPECT_EQ(failed, first);
}

// Stylesheets compile one at a time, but not while one waits for a file it imports: a
// named pipe that nothing writes yet holds up only the call that reads it.
TEST_F(XSLTTest, AStylesheetWaitingForAnImportedFileHoldsUpNoOtherCompile) {
  const auto pipe = t / "part.xsl";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string waiting = stylesheet("<xsl:import href=\"" + pipe.string() +
                                         "\"/><xsl:output method=\"text\"/><xsl:template "
                                         "match=\"/\"><xsl:call-template name=\"p\"/></xsl:template>");
  std::string waited;
  std::thread reader([&] { waited = xslt(kItems, waiting).text; });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the reader opens the pipe

  std::promise<std::string> other;
  std::thread compiling([&] {
    other.set_value(xslt(kItems, stylesheet("<xsl:output method=\"text\"/><xsl:template match=\"/\">"
                                            "alone</xsl:template>")).text);
  });
  auto answer = other.get_future();
  const bool answered = answer.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
  // The pipe's writer lets the reader go, whatever happened.
  std::ofstream(pipe.string()) << stylesheet("<xsl:template name=\"p\">piped</xsl:template>");
  compiling.join();
  reader.join();
  EXPECT_TRUE(answered);
  EXPECT_EQ(answer.get(), "alone");
  EXPECT_EQ(waited, "piped");
}

TEST_F(XPathTest, ValueListsOfEveryKindOfNodeAreTheirStringValues) {
  const std::string xml =
      "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"ent\">]>\n<!-- c0 -->\n<r xmlns:p=\"urn:p\" "
      "a=\"1\"><p:x b=\"t&amp;u\">t<![CDATA[<cd>]]>&e;<?pi data?><!-- c1 --><y>z</y></p:x>tail</r>\n";
  const std::string expression = "/ | //node() | //@* | //namespace::*";
  const int count = std::stoi(xpath(xml, "count(" + expression + ")").text);
  ASSERT_GT(count, 10);
  std::string expected;
  for (int k = 1; k <= count; ++k) {
    if (k > 1) expected += '\r';
    expected += xpath(xml, "string((" + expression + ")[" + std::to_string(k) + "])").text;
  }
  EXPECT_EQ(call(VL_XPath, 202, {text(xml), text(expression)}).text, expected);
}
