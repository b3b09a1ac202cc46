// Schema validation against xmllint --schema, canonical XML against xmllint --c14n11, the
// failures that never read as valid, and a second thread.
#include <thread>

#include "text/xml/schema_functions.h"
#include "text/xml/xslt_functions.h"
#include "xml_fixture.h"

using vltest::call;
using vltest::text;

namespace {

// Accepts a root element a holding one or more b elements with integer content. An a without any b
// is therefore invalid, as is any other child element.
const std::string kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\">"
    "<xs:complexType><xs:sequence><xs:element name=\"b\" type=\"xs:int\" maxOccurs=\"unbounded\"/>"
    "</xs:sequence></xs:complexType></xs:element></xs:schema>";

// The answer is in the text: empty for a valid document, messages otherwise. The code stays 0 in
// both cases, so a test that looked only at the code would prove nothing about validity.
vltest::Result validate(const std::string& xml, const std::string& schema = kSchema) {
  return call(VL_XMLValidate, 213, {text(xml), text(schema)});
}

}  // namespace

class SchemaTest : public XMLTest {
 protected:
  // xmllint's messages for the document, worded as for a text without a name.
  std::string xmllint_messages(const std::string& xml) {
    const auto schema = t.write("s.xsd", kSchema);
    const auto doc = t.write("d.xml", xml);
    const auto outcome =
        vltest_process::run({"xmllint", "--noout", "--schema", schema.string(), doc.string()});
    std::string messages = outcome.err;
    // Cuts xmllint's closing summary line. The document must be an invalid one: without that
    // summary find gives npos, and erase throws std::out_of_range.
    messages.erase(messages.find(doc.string() + " fails to validate"));
    for (std::size_t at; (at = messages.find(doc.string() + ":")) != std::string::npos;)
      messages.replace(at, doc.string().size() + 1, "Entity: line ");
    return messages;
  }
};

TEST_F(SchemaTest, ValidityMessagesAreXmllints) {
  EXPECT_EQ(validate("<a><b>1</b></a>").text, "");
  EXPECT_EQ(validate("<a><b>1</b></a>").code, 0);
  const std::string two_faults = "<a>\n<b>1</b>\n<b>x</b>\n<c/>\n</a>\n";
  const auto r = validate(two_faults);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, xmllint_messages(two_faults));
  EXPECT_NE(r.text.find("Element 'c'"), std::string::npos);
  // A second validation holds only its own messages.
  EXPECT_EQ(validate("<a><b>1</b><d/></a>").text, xmllint_messages("<a><b>1</b><d/></a>"));
}

TEST_F(SchemaTest, NothingThatFailsToParseReadsAsValid) {
  // Covers a document that breaks off, an empty one, a schema that breaks off, an empty schema,
  // and well-formed XML that is no schema. All five calls are made before the first check.
  for (const auto& r : {validate("<a><b>1</b>"), validate(""), validate("<a/>", "<xs:schema"),
                        validate("<a/>", ""), validate("<a/>", "<not-a-schema/>")}) {
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.text, "");
  }
  // The text is UTF-8 whatever its declaration says.
  EXPECT_EQ(validate("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a><b>1</b><!-- \xc3\xa9 --></a>")
                .text,
            "");
  // Listens so that a fetch of the entity's address would show up as a connection.
  ListeningSocket server;
  EXPECT_NE(validate(xml_attacks::billion_laughs()).text.find("bytes of entity text"),
            std::string::npos);
  EXPECT_NE(validate(xml_attacks::external_parameter_entity(server.url())).text.find("refused"),
            std::string::npos);
  EXPECT_FALSE(server.was_connected());
}

TEST_F(SchemaTest, ASecondThreadCollectsItsOwnMessages) {
  vltest::Result valid, invalid, broken;
  // All three validations run on the one new thread, so messages left over from an earlier call
  // there would show in a later one. The results are read only after join, which makes the
  // thread's writes visible here.
  std::thread([&] {
    valid = validate("<a><b>1</b></a>");
    invalid = validate("<a><c/></a>");
    broken = validate("<a>");
  }).join();
  EXPECT_EQ(valid.text, "");
  EXPECT_NE(invalid.text.find("Element 'c'"), std::string::npos);
  EXPECT_NE(broken.text.find("Premature end of data"), std::string::npos);
}

TEST_F(SchemaTest, KeptSchemasChangeNoResult) {
  const std::string other =
      "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"z\"/></xs:schema>";
  const std::string invalid = "<a><b>x</b></a>";
  // Taken before any other thread starts, as the text every later round must repeat. An empty one
  // would make those comparisons meaningless, hence the ASSERT.
  const std::string expected = validate(invalid).text;
  ASSERT_NE(expected, "");
  // Alternates two schemas and a canonicalisation, so that a kept schema used for the wrong call
  // would change an answer: a is valid only under the first schema, z only under the second. The
  // threads share the captured strings but only read them.
  const auto check = [&] {
    for (int round = 0; round < 20; ++round) {
      EXPECT_EQ(validate(invalid).text, expected);
      EXPECT_EQ(validate("<a><b>1</b></a>").text, "");
      EXPECT_EQ(validate("<z/>", other).text, "");
      EXPECT_NE(validate("<a/>", other).text, "");
      EXPECT_EQ(call(VL_XML_Canonical, 214, {text("<a z='1' b='2'/>")}).text, "<a b=\"2\" z=\"1\"></a>");
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) threads.emplace_back(check);
  // This thread joins in, so nine run the checks at once. They must all be joined before the
  // captured strings go out of scope.
  check();
  for (auto& thread : threads) thread.join();

  // A schema that includes another file is compiled afresh: a change to that file shows.
  t.write("part.xsd",
          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\"/></xs:schema>");
  const std::string including = "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include "
                                "schemaLocation=\"" + (t / "part.xsd").string() + "\"/></xs:schema>";
  // Both validations pass the same schema text, and just the included file changes, from declaring
  // a to declaring b. A schema kept by its text alone would still accept the second one.
  EXPECT_EQ(validate("<a/>", including).text, "");
  t.write("part.xsd",
          "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"b\"/></xs:schema>");
  EXPECT_NE(validate("<a/>", including).text, "");
}

class CanonicalTest : public XMLTest {};

TEST_F(CanonicalTest, AsXmllintCanonicalises) {
  // The first document tests attribute order, quotes and empty elements, the second namespaces,
  // escapes and a processing instruction, and the third an attribute default and an entity from
  // the DTD.
  const std::string documents[] = {
      "<a z='1' b=\"2\"><!--c--><e/></a>",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r xmlns:p=\"urn:p\" xmlns=\"urn:d\">\n"
      "  <p:x p:k=\"v\" a=\"&lt;&amp;&quot;\">t\xc3\xa9&#13;</p:x>\n  <?pi data?>\n</r>\n",
      "<!DOCTYPE a [<!ATTLIST a d CDATA \"default\"><!ENTITY e \"ent\">]><a>&e;</a>",
  };
  for (const auto& xml : documents) {
    // The tool reads a file while the function takes text, so the same bytes are given to both.
    const auto file = t.write("c.xml", xml);
    const auto r = call(VL_XML_Canonical, 214, {text(xml)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, tool_output({"xmllint", "--c14n11", file.string()})) << xml;
  }
  // A written-out result beside the tool's: attributes are sorted, quotes become double, the
  // comment stays and the empty element gets an end tag.
  EXPECT_EQ(call(VL_XML_Canonical, 214, {text("<a z='1' b=\"2\"><!--c--><e/></a>")}).text,
            "<a b=\"2\" z=\"1\"><!--c--><e></e></a>");
}

TEST_F(CanonicalTest, TextThatDoesNotParseGivesEmptyText) {
  // The first two are built as std::string because a braced list in a range-for needs one element
  // type.
  for (const auto& xml : {std::string("<a>"), std::string(), xml_attacks::billion_laughs(),
                          xml_attacks::nested(100000)}) {
    const auto r = call(VL_XML_Canonical, 214, {text(xml)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.text, "");
  }
}

TEST_F(CanonicalTest, ARefusedExternalEntityAnswersTheRefusalAsXPathDoes) {
  ListeningSocket server;
  for (const auto& xml : {xml_attacks::external_entity("file:///etc/passwd"),
                          xml_attacks::external_entity(server.url()),
                          xml_attacks::external_parameter_entity(server.url())}) {
    const auto r = call(VL_XML_Canonical, 214, {text(xml)});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.text.find("refused"), std::string::npos) << xml << r.text;
    // The refusal text must be identical to the one VL_XPath answers for the same document.
    EXPECT_EQ(r.text, call(VL_XPath, 201, {text(xml), text("/")}).text);
  }
  EXPECT_FALSE(server.was_connected());
  // The canonical form completes attributes from the DTD, so an external one is asked for.
  const auto dtd = call(VL_XML_Canonical, 214, {text("<!DOCTYPE a SYSTEM \"file:///etc/passwd\"><a/>")});
  EXPECT_EQ(dtd.code, 0);
  EXPECT_NE(dtd.text.find("refused"), std::string::npos) << dtd.text;
  // The next document is canonicalised as usual.
  EXPECT_EQ(call(VL_XML_Canonical, 214, {text("<a/>")}).text, "<a></a>");
}
