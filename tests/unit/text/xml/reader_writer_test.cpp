// The streaming reader and writer: error lines, node walking and skipping, saving, and
// hostile documents read node by node.
#include <chrono>

#include "text/xml/xml_reader.h"
#include "text/xml/xml_writer.h"
#include "xml_fixture.h"

namespace {

VLXMLTextReader over(const std::string& text) { return {text, VLXMLTextReader::FromText{}}; }

int32_t code_of_failure(const std::function<void()>& work) {
  try {
    work();
  } catch (const VLXMLReaderInterface_Exception& e) {
    return e.code();
  }
  return 0;
}

// The names of the element starts and ends from the reader's position on.
std::string walk(VLXMLTextReader& reader) {
  std::string seen;
  while (!reader.at_end()) {
    const int type = reader.node_type();
    if (type == vl_xml::kElement) seen += "<" + reader.name() + ">";
    if (type == vl_xml::kEndElement) seen += "</" + reader.name() + ">";
    reader.read();
  }
  return seen;
}

}  // namespace

class ReaderTest : public XMLTest {};

TEST_F(ReaderTest, ParseGivesErrorLinesWithNameAndLine) {
  EXPECT_EQ(over("<a><b/></a>").parse(), "");
  const std::string lines = over("<a>\r\r<b>").parse();  // carriage returns count as lines
  EXPECT_EQ(lines.rfind("XML at line 3 ", 0), 0u) << lines;
  EXPECT_EQ(lines.back(), '\n');

  const auto file = t.write("broken.xml", "<a>\n<b></a>\n");
  const std::string file_lines = VLXMLTextReader(file).parse();
  EXPECT_EQ(file_lines.rfind(file.string() + " at line 2 ", 0), 0u) << file_lines;

  // A new reader empties the lines of the one before.
  VLXMLTextReader first = over("<a>");
  EXPECT_NE(first.parse(), "");
  EXPECT_EQ(over("<ok/>").parse(), "");
  EXPECT_EQ(code_of_failure([&] { VLXMLTextReader(t / "missing.xml"); }), 2);
}

TEST_F(ReaderTest, NodesAttributesAndSkipping) {
  auto reader = over("<r x=\"1\" y=\"2\"><s>text<t/></s><u/></r>");
  reader.read();
  EXPECT_EQ(reader.name(), "r");
  EXPECT_EQ(reader.number_of_attributes(), 2);
  EXPECT_EQ(reader.get_attribute("y"), "2");
  EXPECT_EQ(code_of_failure([&] { reader.get_attribute("z"); }), vl_xml::kNotThere);
  EXPECT_EQ(code_of_failure([&] { reader.move_to_attribute(2); }), vl_xml::kNotThere);
  reader.move_to_attribute(0);
  EXPECT_EQ(reader.name(), "x");
  reader.move_to_element();
  reader.read();
  EXPECT_EQ(reader.inner_xml(), "text<t/>");
  EXPECT_EQ(reader.as_string(), "text");
  reader.skip_unwanted_nodes();  // an element with content: the node after its end tag
  EXPECT_EQ(walk(reader), "<u></r>");

  // An empty-element tag that is the last child: its parent's end tag.
  auto last_child = over("<r><s/></r>");
  last_child.read();
  last_child.read();
  last_child.skip_unwanted_nodes();
  EXPECT_EQ(walk(last_child), "</r>");
  // The root with nothing after it: the end.
  auto root = over("<r><s>x</s></r>");
  root.read();
  root.skip_unwanted_nodes();
  EXPECT_TRUE(root.at_end());
}

TEST_F(ReaderTest, HostileDocumentsEndWithErrorLines) {
  ListeningSocket server;
  const auto started = std::chrono::steady_clock::now();
  const struct {
    std::string xml, expected;
  } cases[] = {
      {xml_attacks::billion_laughs(), "bytes of entity text"},
      {xml_attacks::billion_laughs("<x a=\"&lol9;\"/>"), "bytes of entity text"},
      {xml_attacks::nested(100000), "nest deeper than"},
      {xml_attacks::nested(2049), "deeper than 2048 levels"},
      {xml_attacks::external_parameter_entity(server.url()), "refused"},
      {xml_attacks::external_parameter_entity("file:///etc/passwd"), "refused"},
  };
  for (const auto& c : cases) {
    const std::string lines = over(c.xml).parse();
    EXPECT_NE(lines.find(c.expected), std::string::npos) << lines.substr(0, 400);
  }
  // An external general entity is refused too: its text never appears.
  auto xxe = over(xml_attacks::external_entity("file:///etc/passwd"));
  std::string text;
  while (xxe.read() == 1) text += xxe.value();
  EXPECT_EQ(text.find("root:"), std::string::npos);
  EXPECT_FALSE(server.was_connected());
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_EQ(over(xml_attacks::nested(2048)).parse(), "");
  // Internal entities still expand.
  auto internal = over("<!DOCTYPE a [<!ENTITY e \"expanded\">]><a>&e;</a>");
  while (internal.read() == 1 && internal.node_type() != vl_xml::kElement) {
  }
  EXPECT_EQ(internal.as_string(), "expanded");
}

class WriterTest : public XMLTest {};

TEST_F(WriterTest, TheDocumentAppearsOnlyWhenSaved) {
  const auto out = t / "out.xml";
  {
    VLXMLTextWriter writer(out);
    writer.start_element("e");
    writer.attribute("a", "1 & 2");
    writer.write_string("t<");
    EXPECT_FALSE(boost::filesystem::exists(out));
    writer.save();
  }
  EXPECT_EQ(TempTree::read(out),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<e a=\"1 &amp; 2\">t&lt;</e>\n");
  {
    VLXMLTextWriter unsaved(out);
    unsaved.start_element("other");
  }
  EXPECT_EQ(TempTree::read(out).find("other"), std::string::npos);
  // Nothing is left beside the output.
  EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(t.root()),
                          boost::filesystem::directory_iterator()),
            1);
  EXPECT_EQ(code_of_failure([&] { VLXMLTextWriter(t / "no/such/folder/out.xml"); }), ENOENT);
}
