// Random documents through XPath, canonical XML, schema validation and XSLT, each function
// called twice in a row: no crash, no leak, no hang, and the second answer is the first.
// Each thread keeps its parser and XPath contexts and its last stylesheet and schema from
// one call to the next, so nothing a call leaves behind may change the next one's answer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "support/plugin_call.h"
#include "text/xml/schema_functions.h"
#include "text/xml/xslt_functions.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

const char* const kSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\">"
    "<xs:complexType><xs:sequence><xs:element name=\"b\" type=\"xs:int\" minOccurs=\"0\" "
    "maxOccurs=\"unbounded\"/></xs:sequence><xs:attribute name=\"k\"/></xs:complexType>"
    "</xs:element></xs:schema>";

const char* const kStylesheets[] = {
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:template match=\"@*|node()\"><xsl:copy><xsl:apply-templates select=\"@*|node()\"/>"
    "</xsl:copy></xsl:template></xsl:stylesheet>",
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
    "<xsl:output method=\"text\" encoding=\"ISO-8859-1\"/><xsl:strip-space elements=\"*\"/>"
    "<xsl:template match=\"/\"><xsl:for-each select=\"//*\"><xsl:value-of select=\"name()\"/>="
    "<xsl:value-of select=\"string-length(.)\"/>;</xsl:for-each></xsl:template></xsl:stylesheet>",
};

const char* const kExpressions[] = {"/ | //node() | //@* | //namespace::*", "count(//*)",
                                    "string(/*)", "//*[@k]"};

void twice(fmx_ExtPluginType function, int16_t number, const std::vector<std::string>& args) {
  const auto call = [&] {
    std::vector<vltest::Arg> values;
    for (const auto& a : args) values.push_back(vltest::text(a));
    return vltest::call(function, number, std::move(values));
  };
  const auto first = call();
  const auto second = call();
  require(first.code == 0 || first.last_error != 0);
  require(first.code == second.code && first.last_error == second.last_error);
  require(first.text == second.text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static vltest::PluginSession session;
  if (size < 1) return 0;
  const std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
  const unsigned choice = data[0];
  switch (choice % 4) {
    case 0:
      twice(VL_XPath, (choice & 4) ? 202 : 201, {xml, kExpressions[(choice >> 3) % 4]});
      break;
    case 1:
      twice(VL_XML_Canonical, 214, {xml});
      break;
    case 2:
      twice(VL_XMLValidate, 213, {xml, kSchema});
      break;
    default:
      twice(VL_XSLTApply, 200, {xml, kStylesheets[(choice >> 2) & 1]});
  }
  return 0;
}
