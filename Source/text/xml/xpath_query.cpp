#include "text/xml/xpath_query.h"

#include <algorithm>
#include <memory>
#include <new>

#include <libxml/xmlerror.h>
#include <libxml/xpathInternals.h>

#include "core/errors.h"
#include "text/xml/thread_spare.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_parse_limits.h"
#include "text/xml/xml_errors.h"

namespace {

struct XPathContextFree {
  void operator()(xmlXPathContextPtr context) const noexcept { xmlXPathFreeContext(context); }
};
struct XPathObjectFree {
  void operator()(xmlXPathObjectPtr object) const noexcept { xmlXPathFreeObject(object); }
};
struct BufferFree {
  void operator()(xmlBufferPtr buffer) const noexcept { xmlBufferFree(buffer); }
};

using XPathContext = std::unique_ptr<xmlXPathContext, XPathContextFree>;
struct SpareXPathContext {
  XPathContext context;
};

// The state one evaluation leaves in a context, cleared: the context holds nothing of a
// document, and starts as a new one would on the next.
void clear_for(xmlXPathContextPtr context, xmlDocPtr document) {
  context->doc = document;
  context->node = nullptr;
  context->namespaces = nullptr;
  context->nsNr = 0;
  context->contextSize = -1;
  context->proximityPosition = -1;
  context->here = nullptr;
  context->origin = nullptr;
  context->function = nullptr;
  context->functionURI = nullptr;
  context->debugNode = nullptr;
  context->opCount = 0;
  context->depth = 0;
  xmlXPathRegisteredNsCleanup(context);
  xmlResetError(&context->lastError);
}

class XPathContextLease {
 public:
  // This thread's XPath context when it has one: a new one builds its function table, a
  // hash table seeded from the library's random generator under its process-wide lock.
  explicit XPathContextLease(xmlDocPtr document) : spare_(ThreadSpare<SpareXPathContext>::get()) {
    if (spare_ != nullptr) context_ = std::move(spare_->context);
    if (context_ == nullptr) {
      context_.reset(xmlXPathNewContext(document));
      if (context_ == nullptr) throw std::bad_alloc();
    } else {
      clear_for(context_.get(), document);
    }
  }
  XPathContextLease(const XPathContextLease&) = delete;
  XPathContextLease& operator=(const XPathContextLease&) = delete;
  ~XPathContextLease() {
    clear_for(context_.get(), nullptr);
    if (spare_ != nullptr && spare_->context == nullptr) spare_->context = std::move(context_);
  }
  xmlXPathContextPtr get() const noexcept { return context_.get(); }

 private:
  SpareXPathContext* spare_;
  XPathContext context_;
};

constexpr std::size_t kUnknownLength = static_cast<std::size_t>(-1);

std::size_t content_length(const xmlNode* node) {
  return node->content == nullptr ? 0 : static_cast<std::size_t>(xmlStrlen(node->content));
}

// The length of the text and CDATA below a node (an element's or an attribute's string
// value); unknown where an entity reference or a rarer node would need the library's own
// walk.
std::size_t descendant_text_length(const xmlNode* top) {
  std::size_t length = 0;
  const xmlNode* node = top->children;
  while (node != nullptr) {
    switch (node->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        length += content_length(node);
        break;
      case XML_ELEMENT_NODE:
      case XML_COMMENT_NODE:
      case XML_PI_NODE:
        break;
      default:
        return kUnknownLength;
    }
    if (node->type == XML_ELEMENT_NODE && node->children != nullptr) {
      node = node->children;
      continue;
    }
    while (node != top && node->next == nullptr) node = node->parent;
    if (node == top) break;
    node = node->next;
  }
  return length;
}

// The length of a node's string value as the library makes it, without making it.
std::size_t string_value_length(const xmlNode* node) {
  switch (node->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      return content_length(node);
    case XML_NAMESPACE_DECL: {
      const auto* ns = reinterpret_cast<const xmlNs*>(node);
      return ns->href == nullptr ? 0 : static_cast<std::size_t>(xmlStrlen(ns->href));
    }
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
      return descendant_text_length(node);
    case XML_DOCUMENT_NODE: {
      // Its element, text and CDATA children count; the document type and the rest do not.
      std::size_t length = 0;
      for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        std::size_t part = 0;
        if (child->type == XML_ELEMENT_NODE)
          part = descendant_text_length(child);
        else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE)
          part = content_length(child);
        if (part == kUnknownLength) return kUnknownLength;
        length += part;
      }
      return length;
    }
    default:
      return kUnknownLength;
  }
}

}  // namespace

namespace vl_xpath {
std::size_t value_list_budget_for(std::size_t input_size) noexcept {
  return std::max(kValueListBudget, vl_xml::entity_budget_for(input_size));
}
}  // namespace vl_xpath

NamespaceBindings::NamespaceBindings(const std::string& list) {
  std::size_t at = 0;
  for (;;) {
    while (at < list.size() && list[at] == ' ') ++at;
    if (at >= list.size()) break;
    const std::size_t equals = list.find('=', at);
    // A token without "=", or with no prefix, ends the list (as the library's registration
    // refuses an empty prefix).
    if (equals == std::string::npos || equals == at) break;
    std::size_t end = list.find(' ', equals + 1);
    if (end == std::string::npos) end = list.size();
    bind(list.substr(at, equals - at), list.substr(equals + 1, end - equals - 1));
    at = end;
  }
  // The strings stay where they are from here on: the declarations point into them.
  declarations_.resize(bindings_.size());
  pointers_.resize(bindings_.size());
  for (std::size_t i = 0; i < bindings_.size(); ++i) {
    declarations_[i] = xmlNs{};
    declarations_[i].type = XML_NAMESPACE_DECL;
    declarations_[i].prefix = BAD_CAST bindings_[i].first.c_str();
    declarations_[i].href = BAD_CAST bindings_[i].second.c_str();
    pointers_[i] = &declarations_[i];
  }
}

// A prefix bound twice means its later URI.
void NamespaceBindings::bind(std::string prefix, std::string uri) {
  for (auto& binding : bindings_) {
    if (binding.first == prefix) {
      binding.second = std::move(uri);
      return;
    }
  }
  bindings_.emplace_back(std::move(prefix), std::move(uri));
}

void NamespaceBindings::apply_to(xmlXPathContextPtr context) noexcept {
  context->namespaces = pointers_.empty() ? nullptr : pointers_.data();
  context->nsNr = static_cast<int>(pointers_.size());
}

std::string XPathObjectAsText(xmlXPathObjectPtr object) {
  switch (object->type) {
    case XPATH_NODESET:
    case XPATH_BOOLEAN:
    case XPATH_NUMBER:
    case XPATH_STRING: {
      XMLString text(xmlXPathCastToString(object));
      return XMLStringText(text.get());
    }
    default:
      return {};
  }
}

std::string XPathObjectAsXML(xmlDocPtr document, xmlXPathObjectPtr object) {
  std::unique_ptr<xmlBuffer, BufferFree> buffer(xmlBufferCreate());
  std::string text;
  const char* url = reinterpret_cast<const char*>(document->URL);
  if (buffer != nullptr && xmlGetLastError() == nullptr && object->type == XPATH_NODESET) {
    if (xmlXPathNodeSetIsEmpty(object->nodesetval)) return {};
    xmlNodeDump(buffer.get(), document, object->nodesetval->nodeTab[0], 0, 1);
    if (xmlGetLastError() != nullptr || xmlBufferLength(buffer.get()) == 0)
      text = ReportXSLTError(url);
    else
      text.assign(reinterpret_cast<const char*>(xmlBufferContent(buffer.get())),
                  static_cast<std::size_t>(xmlBufferLength(buffer.get())));
  } else {
    text = ReportXSLTError(url);
  }
  return text;
}

bool NodeSetToValueList(xmlNodeSetPtr nodes, std::size_t limit, std::string& text) {
  text.clear();
  if (xmlXPathNodeSetIsEmpty(nodes)) return true;
  if (nodes->nodeNr > 1) xmlXPathNodeSetSort(nodes);
  // The list's length, when the nodes tell it without making their values: past the
  // budget nothing is made, within it the text is made in one piece.
  std::size_t total = static_cast<std::size_t>(nodes->nodeNr) - 1;
  for (int i = 0; i < nodes->nodeNr && total != kUnknownLength && total <= limit; ++i) {
    const std::size_t length = string_value_length(nodes->nodeTab[i]);
    total = length == kUnknownLength ? kUnknownLength : total + length;
  }
  if (total != kUnknownLength) {
    if (total > limit) return false;
    text.reserve(total);
  }
  for (int i = 0; i < nodes->nodeNr; ++i) {
    XMLString value(xmlXPathCastNodeToString(nodes->nodeTab[i]));
    const std::size_t length = value == nullptr ? 0 : xmlStrlen(value.get());
    // Nested nodes repeat their descendants' text: the list has a budget.
    if (text.size() + length + 1 > limit) return false;
    if (i > 0) text += '\r';
    if (length > 0) text.append(reinterpret_cast<const char*>(value.get()), length);
  }
  return true;
}

std::string ApplyXPathExpression(std::string xml, const std::string& expression,
                                 const std::string& namespaces, int kind) {
  ResetXMLErrors();
  InstallXSLTErrorCollector();
  std::string result;
  // The tree is only read: small texts may live in their nodes.
  XMLDocument document = ParseXMLText(
      xml, nullptr, WithoutDictionaryWhenSmall(xml.size(), vl_xml::kTextParseOptions | XML_PARSE_COMPACT));
  // The text is not needed after the parse: its memory goes back before the evaluation.
  const std::size_t xml_size = xml.size();
  std::string().swap(xml);
  if (document != nullptr) {
    const XPathContextLease context(document.get());
    // Bound in the context's own list, which the library looks up before its hash table: a
    // hash table per call would draw its seed under the library's process-wide lock.
    NamespaceBindings bindings(namespaces);
    bindings.apply_to(context.get());
    std::unique_ptr<xmlXPathObject, XPathObjectFree> object(
        xmlXPathEvalExpression(BAD_CAST expression.c_str(), context.get()));
    if (object != nullptr) {
      if (kind == vl_xpath::kAsText) {
        result = XPathObjectAsText(object.get());
      } else if (kind == vl_xpath::kAsValueList) {
        if (object->type != XPATH_NODESET) {
          result = XPathObjectAsText(object.get());
        } else {
          const std::size_t budget = vl_xpath::value_list_budget_for(xml_size);
          if (!NodeSetToValueList(object->nodesetval, budget, result)) {
            result.clear();
            result.shrink_to_fit();
            xmlResetLastError();
            g_last_xslt_error_text =
                "XPath value list grows past " + std::to_string(budget) + " bytes: evaluation stopped\n";
            throw VLPlugin_Exception(vl_code::kOutOfMemory);
          }
        }
      } else {
        result = XPathObjectAsXML(document.get(), object.get());
      }
    }
  }
  if (xmlGetLastError() != nullptr) {
    result = LastXMLErrorMessage();
    if (result.empty()) result = "XPath evaluation failed\n";
    g_last_xslt_error_text.clear();
  } else if (document == nullptr) {
    result = "The XML text is not well formed\n";
  }
  xmlResetLastError();
  return result;
}
