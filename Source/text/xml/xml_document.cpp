#include "text/xml/xml_document.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <vector>

#include <libxml/parserInternals.h>

#include "text/xml/files_read.h"
#include "text/xml/thread_spare.h"
#include "text/xml/xml_parse_limits.h"

namespace {

// The size of a local file named by a path or file: URI (0 when it cannot be told), for the
// entity budget.
std::size_t local_file_size(const char* uri) {
  const std::string path = LocalPathOf(uri);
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

// Parser contexts of this thread, kept between parses of texts. A new context creates a
// dictionary and frees it again, and both take the library's one process-wide dictionary
// lock (the creation also draws from its random generator under it): with many threads
// parsing small texts that lock was where the time went. A kept context keeps its
// dictionary, so a parse takes the lock only for its document's reference to it.
class SpareContexts {
 public:
  struct Lease {
    XMLParserContext context;
    // What the library's reset before every read leaves alone: set back before each use.
    xmlSAXHandler handlers;
    int options;
    int loadsubset;
    int uses;
  };

  static Lease fresh() {
    XMLParserContext context = new_context(nullptr);
    const xmlSAXHandler handlers = *context->sax;
    const int options = context->options, loadsubset = context->loadsubset;
    return Lease{std::move(context), handlers, options, loadsubset, 1};
  }

  Lease take() {
    if (spare_.empty()) return fresh();
    Lease lease = std::move(spare_.back());
    spare_.pop_back();
    xmlParserCtxtPtr context = lease.context.get();
    *context->sax = lease.handlers;
    context->options = lease.options;
    context->loadsubset = lease.loadsubset;
    context->input_id = 1;
    ++lease.uses;
    return lease;
  }

  // Kept after a well-formed parse, a limited number of times and while its dictionary
  // stays small (it holds the names of every document parsed with it).
  void give_back(Lease lease, bool well_formed) {
    if (!well_formed || lease.uses >= kMaxUses || spare_.size() >= kMaxSpare ||
        static_cast<std::size_t>(xmlDictSize(lease.context->dict)) > kMaxDictionaryEntries)
      return;
    // Its inputs go now, not at the next read: they hold encoding handlers, which the
    // library frees at its clean-up.
    xmlCtxtReset(lease.context.get());
    spare_.push_back(std::move(lease));
  }

 private:
  static constexpr int kMaxUses = 4096;
  static constexpr std::size_t kMaxSpare = 2;
  static constexpr std::size_t kMaxDictionaryEntries = 1 << 14;

  std::vector<Lease> spare_;
};


}  // namespace

std::string XMLStringText(const xmlChar* text) {
  return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text));
}

XMLDocument ParseXMLText(const std::string& text, const char* url, int options) {
  if (text.size() > static_cast<std::size_t>(INT_MAX)) {
    // The library reads at most 2 GiB from memory; a longer text must not be cut silently.
    xmlGenericError(xmlGenericErrorContext, "XML text of %zu bytes is too long to parse\n",
                    text.size());
    return nullptr;
  }
  SpareContexts* spares = ThreadSpare<SpareContexts>::get();
  SpareContexts::Lease lease = spares != nullptr ? spares->take() : SpareContexts::fresh();
  XMLDocument document;
  {
    ParseLimits budget(text.size());
    budget.attach(lease.context.get());
    document.reset(xmlCtxtReadMemory(lease.context.get(), text.data(),
                                     static_cast<int>(text.size()), url, "UTF-8", options));
  }
  const bool well_formed = document != nullptr && lease.context->wellFormed != 0;
  if (spares != nullptr) spares->give_back(std::move(lease), well_formed);
  return document;
}

int WithoutDictionaryWhenSmall(std::size_t text_size, int options) {
  constexpr std::size_t kLargeText = 256 * 1024;
  return text_size < kLargeText ? options | XML_PARSE_NODICT : options;
}

XMLDocument ParseXMLFile(const char* uri, int options, xmlDictPtr dict) {
  auto context = new_context(dict);
  ParseLimits budget(local_file_size(uri));
  budget.attach(context.get());
  return XMLDocument(xmlCtxtReadFile(context.get(), uri, nullptr, options));
}
