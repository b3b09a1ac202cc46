// Parsing XML for the plug-in: documents in owning pointers, parsed with the plug-in's
// options and an entity budget, never through the library's per-thread defaults.
#pragma once

#include <memory>
#include <string>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "text/xml/xml_library.h"

struct XMLDocumentFree {
  void operator()(xmlDocPtr document) const noexcept { xmlFreeDoc(document); }
};
using XMLDocument = std::unique_ptr<xmlDoc, XMLDocumentFree>;

struct XMLParserContextFree {
  void operator()(xmlParserCtxtPtr context) const noexcept { xmlFreeParserCtxt(context); }
};
using XMLParserContext = std::unique_ptr<xmlParserCtxt, XMLParserContextFree>;

struct XMLFree {
  void operator()(void* p) const noexcept { xmlFree(p); }
};
using XMLString = std::unique_ptr<xmlChar, XMLFree>;

// The library's string as text; absent gives empty text.
std::string XMLStringText(const xmlChar* text);

// UTF-8 text (its encoding declaration ignored) as a document; none when it does not parse
// (the messages went to the thread's handlers). `url` may be null.
XMLDocument ParseXMLText(const std::string& text, const char* url,
                         int options = vl_xml::kTextParseOptions);
// A local file named by a URI or path; `dict`, when given, is shared with the document.
XMLDocument ParseXMLFile(const char* uri, int options, xmlDictPtr dict = nullptr);
