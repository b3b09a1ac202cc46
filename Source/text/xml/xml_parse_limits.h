// Bounds of our own on a parse. Huge-document parsing (XML_PARSE_HUGE) switches off the
// library's amplification check and its nesting limit, so every parse of the plug-in carries
// a budget of expanded entity bytes (ten times the input plus 1 MiB) and a nesting limit,
// and stops with a fatal error past either: a "billion laughs" document ends in bounded time
// and memory, a deeply nested one cannot exhaust the stack of the library's recursive tree
// walks (copying, canonical form), while a large document parses as usual.
#pragma once

#include <cstddef>
#include <unordered_map>

#include <libxml/parser.h>

namespace vl_xml {
constexpr std::size_t kEntityBudgetBase = 1024 * 1024;
constexpr std::size_t kEntityBudgetFactor = 10;
// The library's own limit for huge documents in its later versions.
constexpr int kMaxNesting = 2048;
// The budget for an input of this many bytes.
std::size_t entity_budget_for(std::size_t input_size) noexcept;
}  // namespace vl_xml

// Watches one parser context from attach() to its own destruction. Every entity reference
// of the document itself (not the nested ones, which its expanded size already holds) is
// charged with the bytes it expands to; every element start is checked for its depth. Limits nest per thread (a stylesheet's document()
// parses inside a transformation)).
class ParseLimits {
 public:
  explicit ParseLimits(std::size_t input_size);
  ParseLimits(const ParseLimits&) = delete;
  ParseLimits& operator=(const ParseLimits&) = delete;
  ~ParseLimits();

  // Hooks the context's entity look-ups; the context must not outlive the budget's use.
  void attach(xmlParserCtxtPtr context);
  bool exceeded() const noexcept { return exceeded_; }

  // The context's look-ups (the SAX handler's signatures).
  static xmlEntityPtr get_entity(void* context, const xmlChar* name);
  static xmlEntityPtr get_parameter_entity(void* context, const xmlChar* name);
  static void start_element(void* context, const xmlChar* localname, const xmlChar* prefix,
                            const xmlChar* uri, int namespace_count, const xmlChar** namespaces,
                            int attribute_count, int defaulted_count, const xmlChar** attributes);

 private:
  static ParseLimits* of(xmlParserCtxtPtr context) noexcept;
  // False (and the parse stopped) once the charge passes the budget.
  bool charge(xmlParserCtxtPtr context, const xmlChar* name, std::size_t bytes);
  void stop(xmlParserCtxtPtr context, int code, const char* message, const xmlChar* name);
  std::size_t expanded_size(xmlDocPtr document, xmlEntityPtr entity, int depth);

  std::size_t limit_;
  std::size_t spent_ = 0;
  bool exceeded_ = false;
  xmlParserCtxtPtr context_ = nullptr;
  startElementNsSAX2Func start_element_ = nullptr;
  ParseLimits* outer_;
  std::unordered_map<const xmlEntity*, std::size_t> sizes_;
};
