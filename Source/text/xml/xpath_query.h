// XPath evaluation over XML text, answered as text, as a value list or as XML.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include <libxml/tree.h>
#include <libxml/xpath.h>

namespace vl_xpath {
// Result kinds, numbered as the library's XPath object types.
constexpr int kAsXML = XPATH_UNDEFINED;
constexpr int kAsValueList = XPATH_NODESET;
constexpr int kAsText = XPATH_STRING;
// A value list repeats nested text in every ancestor's value, so it may be far larger than
// its document: it has a budget of its own, this or the document's entity budget where
// that is larger.
constexpr std::size_t kValueListBudget = std::size_t{256} << 20;
std::size_t value_list_budget_for(std::size_t input_size) noexcept;
}  // namespace vl_xpath


// "prefix=URI" pairs separated by spaces, as namespace declarations for an XPath context; the
// list ends at the first token without "=" or with an empty prefix (pairs before it count).
class NamespaceBindings {
 public:
  explicit NamespaceBindings(const std::string& list);
  NamespaceBindings(const NamespaceBindings&) = delete;
  NamespaceBindings& operator=(const NamespaceBindings&) = delete;
  // The context uses these declarations (not copied) until its list is cleared.
  void apply_to(xmlXPathContextPtr context) noexcept;

 private:
  void bind(std::string prefix, std::string uri);

  std::vector<std::pair<std::string, std::string>> bindings_;
  std::vector<xmlNs> declarations_;
  std::vector<xmlNsPtr> pointers_;
};
std::string XPathObjectAsText(xmlXPathObjectPtr object);
// The first node of the set, indented; otherwise the collected messages.
std::string XPathObjectAsXML(xmlDocPtr document, xmlXPathObjectPtr object);
// String values in document order joined with "\r". Past `limit` bytes: false (the text is
// then incomplete).
bool NodeSetToValueList(xmlNodeSetPtr nodes, std::size_t limit, std::string& text);
// The result of the expression, or the library's message for the last error or warning
// raised while parsing or evaluating (never empty). A value list past its budget raises
// VLPlugin_Exception 7, its message left in g_last_xslt_error_text.
std::string ApplyXPathExpression(std::string xml, const std::string& expression,
                                 const std::string& namespaces, int kind);
