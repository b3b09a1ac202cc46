#include "text/xml/xml_schema.h"

#include <memory>
#include <new>

#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "core/errors.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_errors.h"

namespace {

struct SchemaParserFree {
  void operator()(xmlSchemaParserCtxtPtr context) const noexcept {
    xmlSchemaFreeParserCtxt(context);
  }
};
struct SchemaFree {
  void operator()(xmlSchemaPtr schema) const noexcept { xmlSchemaFree(schema); }
};
struct SchemaValidatorFree {
  void operator()(xmlSchemaValidCtxtPtr context) const noexcept {
    xmlSchemaFreeValidCtxt(context);
  }
};

// The messages so far, or the fallback when a failed step left none: a failure never reads
// as a valid document.
std::string schema_failure(const char* fallback) {
  if (g_xsd_errors.empty()) g_xsd_errors = fallback;
  return g_xsd_errors;
}

}  // namespace

std::string validate_xml(const std::string& xml, const std::string& schema_text) {
  g_xsd_errors.clear();
  xmlResetLastError();
  // Installed before the first parse, so the schema's own parse messages are collected too.
  xmlSetGenericErrorFunc(nullptr, collect_schema_error);
  XMLDocument schema_document = ParseXMLText(schema_text, nullptr);
  if (schema_document == nullptr) return schema_failure("The schema is not well-formed XML\n");

  std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
      xmlSchemaNewDocParserCtxt(schema_document.get()));
  if (parser == nullptr) throw std::bad_alloc();
  // The library's own parser handlers word each message as its default handler prints it,
  // and hand it to the thread's generic handler: the collector.
  xmlSchemaSetParserErrors(parser.get(), xmlParserValidityError, xmlParserValidityWarning,
                           nullptr);
  std::unique_ptr<xmlSchema, SchemaFree> schema(xmlSchemaParse(parser.get()));
  if (schema == nullptr) return schema_failure("The schema does not compile\n");

  std::unique_ptr<xmlSchemaValidCtxt, SchemaValidatorFree> validator(
      xmlSchemaNewValidCtxt(schema.get()));
  if (validator == nullptr) throw std::bad_alloc();
  xmlSchemaSetValidErrors(validator.get(), xmlParserValidityError, xmlParserValidityWarning,
                          nullptr);
  XMLDocument document = ParseXMLText(xml, nullptr);
  if (document == nullptr) return schema_failure("The XML text is not well formed\n");
  if (xmlSchemaValidateDoc(validator.get(), document.get()) != 0)
    return schema_failure("The document is not valid\n");
  return g_xsd_errors;
}

std::string canonical_xml(const std::string& xml) {
  ResetXMLErrors();
  InstallXSLTErrorCollector();
  // Attribute defaults of the document's own DTD belong to its canonical form.
  XMLDocument document = ParseXMLText(xml, nullptr, vl_xml::kTextParseOptions | XML_PARSE_DTDATTR);
  g_last_xslt_error_text.clear();
  if (document == nullptr) return {};
  // The form without the refused entity's text would pass for the document's.
  if (!g_xml_refusal.empty()) return g_xml_refusal;
  xmlChar* bytes = nullptr;
  const int length = xmlC14NDocDumpMemory(document.get(), nullptr, XML_C14N_1_1, nullptr, 1, &bytes);
  XMLString owned(bytes);
  if (length <= 0) throw VLPlugin_Exception(length);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(length));
}
