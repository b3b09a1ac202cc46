#include "text/xml/xml_schema.h"

#include <memory>
#include <new>

#include <libxml/c14n.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>

#include "core/errors.h"
#include "text/xml/thread_spare.h"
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

// A schema as compiled, with the validation context made for it and its document.
struct CompiledSchema {
  XMLDocument document;
  std::unique_ptr<xmlSchema, SchemaFree> schema;
  std::unique_ptr<xmlSchemaValidCtxt, SchemaValidatorFree> validator;
};

// The schema of the thread's last validation, compiled: compiling makes many hash tables
// and dictionary references, each under the XML library's process-wide lock, so a host
// validating against one schema on many threads would queue there on every call.
using LastSchema = LastCompiled<CompiledSchema>;

// Whether the schema includes, imports, redefines or overrides another one: such a schema
// reads other files, which may change, so it is compiled afresh each time.
bool names_other_schemas(xmlDocPtr schema) {
  const xmlNode* root = xmlDocGetRootElement(schema);
  if (root == nullptr) return false;
  for (const xmlNode* child = root->children; child != nullptr; child = child->next) {
    if (child->type != XML_ELEMENT_NODE || child->ns == nullptr ||
        !xmlStrEqual(child->ns->href, BAD_CAST "http://www.w3.org/2001/XMLSchema"))
      continue;
    for (const char* name : {"include", "import", "redefine", "override"})
      if (xmlStrEqual(child->name, BAD_CAST name)) return true;
  }
  return false;
}

}  // namespace

std::string validate_xml(const std::string& xml, const std::string& schema_text) {
  g_xsd_errors.clear();
  xmlResetLastError();
  // Installed before the first parse, so the schema's own parse messages are collected too.
  xmlSetGenericErrorFunc(nullptr, collect_schema_error);
  LastSchema* last = ThreadSpare<LastSchema>::get();
  CompiledSchema compiled = last != nullptr ? last->take(schema_text) : CompiledSchema{};
  const bool reused = compiled.schema != nullptr;
  if (!reused) {
    compiled.document = ParseXMLText(schema_text, nullptr);
    if (compiled.document == nullptr) return schema_failure("The schema is not well-formed XML\n");
    std::unique_ptr<xmlSchemaParserCtxt, SchemaParserFree> parser(
        xmlSchemaNewDocParserCtxt(compiled.document.get()));
    if (parser == nullptr) throw std::bad_alloc();
    // The library's own parser handlers word each message as its default handler prints it,
    // and hand it to the thread's generic handler: the collector.
    xmlSchemaSetParserErrors(parser.get(), xmlParserValidityError, xmlParserValidityWarning,
                             nullptr);
    compiled.schema.reset(xmlSchemaParse(parser.get()));
    if (compiled.schema == nullptr) return schema_failure("The schema does not compile\n");
    compiled.validator.reset(xmlSchemaNewValidCtxt(compiled.schema.get()));
    if (compiled.validator == nullptr) throw std::bad_alloc();
    xmlSchemaSetValidErrors(compiled.validator.get(), xmlParserValidityError,
                            xmlParserValidityWarning, nullptr);
  }
  // Kept for the next call when it compiled without a message and reads no other file.
  const bool keep =
      reused || (g_xsd_errors.empty() && !names_other_schemas(compiled.document.get()));
  XMLDocument document = ParseXMLText(
      xml, nullptr, WithoutDictionaryWhenSmall(xml.size(), vl_xml::kTextParseOptions));
  std::string answer;
  if (document == nullptr) {
    answer = schema_failure("The XML text is not well formed\n");
  } else if (xmlSchemaValidateDoc(compiled.validator.get(), document.get()) != 0) {
    answer = schema_failure("The document is not valid\n");
  } else {
    answer = g_xsd_errors;
  }
  if (keep && last != nullptr) last->keep(schema_text, std::move(compiled));
  return answer;
}

std::string canonical_xml(const std::string& xml) {
  ResetXMLErrors();
  InstallXSLTErrorCollector();
  // Attribute defaults of the document's own DTD belong to its canonical form.
  XMLDocument document = ParseXMLText(
      xml, nullptr,
      WithoutDictionaryWhenSmall(xml.size(),
                                 vl_xml::kTextParseOptions | XML_PARSE_DTDATTR | XML_PARSE_COMPACT));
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
