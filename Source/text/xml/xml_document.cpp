#include "text/xml/xml_document.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>

#include <libxml/parserInternals.h>
#include <libxml/uri.h>

#include "text/xml/xml_parse_limits.h"

namespace {

// The size of a local file named by a path or file: URI (0 when it cannot be told), for the
// entity budget.
std::size_t local_file_size(const char* uri) {
  std::string path = uri;
  if (path.rfind("file://", 0) == 0) {
    XMLString unescaped(reinterpret_cast<xmlChar*>(xmlURIUnescapeString(uri + 7, 0, nullptr)));
    path = XMLStringText(unescaped.get());
    if (path.rfind("localhost/", 0) == 0) path.erase(0, 9);
  }
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? static_cast<std::size_t>(status.st_size) : 0;
}

XMLParserContext new_context(xmlDictPtr dict) {
  XMLParserContext context(xmlNewParserCtxt());
  if (context == nullptr) throw std::bad_alloc();
  if (dict != nullptr) {
    if (context->dict != nullptr) xmlDictFree(context->dict);
    context->dict = dict;
    xmlDictReference(dict);
  }
  return context;
}

}  // namespace

std::string XMLStringText(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

XMLDocument ParseXMLText(const std::string& text, const char* url, int options) {
  auto context = new_context(nullptr);
  ParseLimits budget(text.size());
  budget.attach(context.get());
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    // The library reads at most 2 GiB from memory; a longer text must not be cut silently.
    xmlGenericError(xmlGenericErrorContext, "XML text of %zu bytes is too long to parse\n",
                    text.size());
    return nullptr;
  }
  return XMLDocument(xmlCtxtReadMemory(context.get(), text.data(), static_cast<int>(text.size()),
                                       url, "UTF-8", options));
}

XMLDocument ParseXMLFile(const char* uri, int options, xmlDictPtr dict) {
  auto context = new_context(dict);
  ParseLimits budget(local_file_size(uri));
  budget.attach(context.get());
  return XMLDocument(xmlCtxtReadFile(context.get(), uri, nullptr, options));
}
