// Parsing XML for the plug-in: documents in owning pointers, parsed with the plug-in's
// options and an entity budget, never through the library's per-thread defaults.
#pragma once

#include <cstddef>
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
// (the messages went to the thread's handlers). `url` may be null. The thread's parser
// context is reused from one parse to the next.
XMLDocument ParseXMLText(const std::string& text, const char* url,
                         int options = vl_xml::kTextParseOptions);
// The options with the library's dictionary switched off for a small text: a document's
// reference to the dictionary is taken and dropped under the library's one process-wide
// lock, which many threads parsing small texts would queue on. A large text keeps it, as
// it saves more than the lock costs (and only with it are XML_PARSE_COMPACT's small texts
// kept in their nodes).
int WithoutDictionaryWhenSmall(std::size_t text_size, int options);

// A local file named by a URI or path; `dict`, when given, is shared with the document.
XMLDocument ParseXMLFile(const char* uri, int options, xmlDictPtr dict = nullptr);
