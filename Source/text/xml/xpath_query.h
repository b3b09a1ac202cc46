// XPath evaluation over XML text, answered as text, as a value list or as XML.
#pragma once

#include <cstddef>
#include <string>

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


// Registers "prefix=URI" pairs separated by spaces; 0, or -1 at the first token without "="
// or that the library refuses (pairs before it stay registered).
int RegisterNamespaces(xmlXPathContextPtr context, const std::string& list);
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
