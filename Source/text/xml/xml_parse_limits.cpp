/*
 * Hooks a parser context's SAX handler so that entity look-ups and element starts are measured
 * before the library acts on them. Each ParseLimits links itself into a chain kept per thread,
 * attach() ties it to one context, and the static callbacks find it again by searching that chain
 * for the context they are handed. An entity look-up works out the full expansion and charges it
 * to a running total. Passing the budget or the nesting limit ends in stop(), which raises a fatal
 * error and halts the parser; exceeded_ then makes later look-ups on that context fail.
 */
#include "text/xml/xml_parse_limits.h"

#include "text/xml/xml_errors.h"

#include <libxml/entities.h>
#include <libxml/parserInternals.h>
#include <libxml/SAX2.h>
#include <libxml/xmlerror.h>

#include <cstring>
#include <limits>
#include <string>


namespace {

// Head of this thread's chain of live limits, linked through outer_.
thread_local ParseLimits* t_innermost_budget = nullptr;

// A quarter of the range, so that adding two saturated sizes cannot wrap around.
constexpr std::size_t kSaturated = std::numeric_limits<std::size_t>::max() / 4;
constexpr int kMaxEntityNesting = 1024;  // the library stops entity loops deeper than this

std::size_t saturating_add(std::size_t a, std::size_t b) noexcept {
  return a + b > kSaturated || a + b < a ? kSaturated : a + b;
}

}  // namespace

namespace vl_xml {
// An input of 1,000 bytes gets 10,000 + 1,048,576 = 1,058,576 bytes; an empty one still gets the
// base. The division tests for overflow before the multiplication can happen.
std::size_t entity_budget_for(std::size_t input_size) noexcept {
  if (input_size > kSaturated / kEntityBudgetFactor) return kSaturated;
  return input_size * kEntityBudgetFactor + kEntityBudgetBase;
}
}  // namespace vl_xml

ParseLimits::ParseLimits(std::size_t input_size)
    : limit_(vl_xml::entity_budget_for(input_size)), outer_(t_innermost_budget) {
  t_innermost_budget = this;
}

ParseLimits::~ParseLimits() {
  // Searches the chain instead of popping its head: two readers on one thread may be destroyed in
  // either order, and the others must stay linked.
  for (ParseLimits** p = &t_innermost_budget; *p != nullptr; p = &(*p)->outer_) {
    if (*p == this) {
      *p = outer_;
      break;
    }
  }
}

// Call once per context: a second call would save start_element as the handler to forward to, and
// it would call itself without end.
void ParseLimits::attach(xmlParserCtxtPtr context) {
  context_ = context;
  context->sax->getEntity = &ParseLimits::get_entity;
  context->sax->getParameterEntity = &ParseLimits::get_parameter_entity;
  start_element_ = context->sax->startElementNs;
  context->sax->startElementNs = &ParseLimits::start_element;
}

ParseLimits* ParseLimits::of(xmlParserCtxtPtr context) noexcept {
  for (ParseLimits* b = t_innermost_budget; b != nullptr; b = b->outer_)
    if (b->context_ == context) return b;
  return nullptr;
}

// Counts the bytes an entity yields when fully expanded, without building the text. With a = "xyz"
// and b = "&a;&a;!", b counts 3 + 3 + 1 = 7. Sizes are remembered per entity, so a chain of
// entities that each repeat the previous one is scanned once per entity, however large the result.
std::size_t ParseLimits::expanded_size(xmlDocPtr document, xmlEntityPtr entity, int depth) {
  if (entity == nullptr || entity->etype != XML_INTERNAL_GENERAL_ENTITY) return 0;
  if (const auto known = sizes_.find(entity); known != sizes_.end()) return known->second;
  // Bounds the recursion of this function itself.
  if (depth > kMaxEntityNesting) return kSaturated;
  sizes_[entity] = 0;  // a loop counts nothing more: the library reports it
  const char* text = reinterpret_cast<const char*>(entity->content);
  std::size_t size = 0;
  for (const char* p = text; p != nullptr && *p != '\0' && size < kSaturated; ++p) {
    if (*p != '&') {
      ++size;
      continue;
    }
    const char* end = std::strchr(p, ';');
    // An ampersand with no closing semicolon counts as one plain byte.
    if (end == nullptr) {
      ++size;
      continue;
    }
    if (p[1] == '#') {
      size += 4;  // a character reference is at most four bytes of UTF-8
    } else {
      const std::string name(p + 1, end);
      const auto* n = reinterpret_cast<const xmlChar*>(name.c_str());
      if (xmlGetPredefinedEntity(n) != nullptr)
        size += 1;
      else
        size = saturating_add(size, expanded_size(document, xmlGetDocEntity(document, n), depth + 1));
    }
    // Resumes at the semicolon, which the loop's increment then steps over.
    p = end;
  }
  sizes_[entity] = size;
  return size;
}

void ParseLimits::stop(xmlParserCtxtPtr context, int code, const char* message,
                       const xmlChar* name) {
  // Set before the error is raised, so that later callbacks refuse quietly instead of reporting
  // again.
  exceeded_ = true;
  RaiseParserError(context, XML_FROM_PARSER, code, XML_ERR_FATAL,
                   reinterpret_cast<const char*>(name), message);
  context->wellFormed = 0;
  xmlStopParser(context);
}

// Charges add up over the whole parse, and landing exactly on the limit still passes. A 100-byte
// input has a limit of 1,049,576: three references to a 300,000-byte entity spend 900,000, and the
// fourth reaches 1,200,000 and stops the parse.
bool ParseLimits::charge(xmlParserCtxtPtr context, const xmlChar* name, std::size_t bytes) {
  if (exceeded_) return false;
  spent_ = saturating_add(spent_, bytes);
  if (spent_ <= limit_) return true;
  const std::string message = "Entity '" + std::string(reinterpret_cast<const char*>(name)) +
                              "' expands the document past " + std::to_string(limit_) +
                              " bytes of entity text: parsing stopped\n";
  stop(context, XML_ERR_ENTITY_LOOP, message.c_str(), name);
  return false;
}

void ParseLimits::start_element(void* context, const xmlChar* localname, const xmlChar* prefix,
                                const xmlChar* uri, int namespace_count,
                                const xmlChar** namespaces, int attribute_count,
                                int defaulted_count, const xmlChar** attributes) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  ParseLimits* limits = of(ctxt);
  // A sub-context parsing an entity's content shares its parent's handler: the innermost
  // watched parse is its parent.
  ParseLimits* owner = limits != nullptr ? limits : t_innermost_budget;
  if (owner == nullptr) return;
  // The element's ancestors are on the name stack: it is at level nameNr + 1.
  if (limits != nullptr && ctxt->nameNr >= vl_xml::kMaxNesting) {
    // An element with 2,047 ancestors passes; one with 2,048 is stopped. The message is raised for
    // the first such element only.
    if (!limits->exceeded_) {
      const std::string message = "Elements nest deeper than " +
                                  std::to_string(vl_xml::kMaxNesting) +
                                  " levels: parsing stopped\n";
      limits->stop(ctxt, XML_ERR_INTERNAL_ERROR, message.c_str(), localname);
    }
    // Not forwarded, so the tree grows no deeper.
    return;
  }
  if (owner->start_element_ != nullptr)
    owner->start_element_(context, localname, prefix, uri, namespace_count, namespaces,
                           attribute_count, defaulted_count, attributes);
}

// Only look-ups at depth 0 on an attached context are charged. Predefined and external entities
// pass at no cost, since expanded_size counts them as 0.
xmlEntityPtr ParseLimits::get_entity(void* context, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  xmlEntityPtr entity = xmlSAX2GetEntity(context, name);
  ParseLimits* budget = ctxt->depth == 0 ? of(ctxt) : nullptr;
  if (budget == nullptr || entity == nullptr) return entity;
  if (budget->exceeded_) return nullptr;
  const std::size_t size = budget->expanded_size(ctxt->myDoc, entity, 0);
  return budget->charge(ctxt, name, size) ? entity : nullptr;
}

xmlEntityPtr ParseLimits::get_parameter_entity(void* context, const xmlChar* name) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(context);
  xmlEntityPtr entity = xmlSAX2GetParameterEntity(context, name);
  // No depth test here, unlike get_entity: a look-up made inside another entity is charged too.
  ParseLimits* budget = of(ctxt);
  if (budget == nullptr || entity == nullptr) return entity;
  if (budget->exceeded_) return nullptr;
  // A parameter entity's text was expanded when it was declared: its length is its size.
  return budget->charge(ctxt, name, static_cast<std::size_t>(entity->length)) ? entity : nullptr;
}
