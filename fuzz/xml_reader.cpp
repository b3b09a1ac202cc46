// Random documents through the streaming reader: walking every node with the members the
// XML file tools use, skipping and serialising subtrees, and parsing the whole text. No
// crash, no leak, no hang (entity expansion and nesting stay within the parse limits).
#include <cstddef>
#include <cstdint>
#include <string>

#include <libxml/xmlerror.h>

#include "support/plugin_call.h"
#include "text/xml/xml_reader.h"

namespace {

// The library's messages of a bad document say nothing here; the reader's own lines are
// collected by parse.
void quiet(void*, const char*, ...) {}

void walk(const std::string& text, uint8_t choices) {
  VLXMLTextReader reader(text, VLXMLTextReader::FromText{});
  int steps = 0;
  while (!reader.at_end() && ++steps < 10000) {
    try {
      if (reader.node_type() == vl_xml::kElement) {
        reader.name();
        reader.depth();
        const int count = reader.number_of_attributes();
        for (int i = 0; i < count; ++i) {
          reader.move_to_attribute(i);
          const std::string name = reader.name();
          reader.move_to_element();
          reader.get_attribute(name);
        }
        reader.empty();
        switch ((choices + steps) % 5) {
          case 0: reader.inner_xml(); break;
          case 1: reader.outer_xml(); break;
          case 2: reader.as_string(); break;
          case 3: reader.content(); break;
          default:
            reader.skip_unwanted_nodes();
            continue;
        }
      } else {
        reader.value();
      }
      reader.read();
    } catch (const VLXMLReaderInterface_Exception&) {
      return;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static vltest::PluginSession session;  // the library set-up, the entity loader with it
  if (size < 1) return 0;
  xmlSetGenericErrorFunc(nullptr, quiet);
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
  try {
    walk(text, data[0]);
    VLXMLTextReader(text, VLXMLTextReader::FromText{}).parse();
  } catch (const VLXMLReaderInterface_Exception&) {
  }
  return 0;
}
