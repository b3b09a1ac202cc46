#include "text/xml/xml_library.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <libexslt/exslt.h>
#include <libxml/catalog.h>
#include <libxml/globals.h>
#include <libxml/parserInternals.h>
#include <libxml/threads.h>
#include <libxml/uri.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemastypes.h>
#include <libxslt/documents.h>
#include <libxslt/extra.h>
#include <libxslt/security.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltutils.h>

#include "text/xml/files_read.h"
#include "text/xml/thread_spare.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_errors.h"
#include "text/xml/xslt_transform.h"


namespace {

// The security preferences of every transformation (process-wide, made at set-up).
xsltSecurityPrefsPtr g_xslt_security = nullptr;

// A URI that names a local file: no scheme, or "file".
bool is_local(const char* url) {
  xmlURIPtr uri = xmlParseURI(url);
  if (uri == nullptr) return false;
  const bool local = uri->scheme == nullptr || xmlStrcasecmp(BAD_CAST uri->scheme, BAD_CAST "file") == 0;
  xmlFreeURI(uri);
  return local;
}

// A load that opens a document itself: the main document of a fresh parser context (a file
// the plug-in, a stylesheet or a schema names), with no input read yet. Entities and DTDs of
// a document are loaded either on the context that reads it (inputs already pushed) or on a
// sub-context that counts on from its parent's inputs.
bool is_document_load(xmlParserCtxtPtr context) {
  return context != nullptr && context->inputNr == 0 && context->input_id == 1;
}

xmlParserInputPtr refuse(const char* url, xmlParserCtxtPtr context, const char* what) noexcept {
  try {
    const std::string message = std::string(what) + " \"" + (url == nullptr ? "" : url) +
                                "\" refused: documents fetch no external entities, DTDs or "
                                "network resources\n";
    RaiseParserError(context, XML_FROM_IO, XML_IO_LOAD_ERROR, XML_ERR_ERROR, url, message);
    if (g_xml_refusal.empty()) g_xml_refusal = message;
  } catch (const std::bad_alloc&) {  // refused all the same, without a message
  }
  return nullptr;
}

xmlParserInputPtr external_entity_loader(const char* url, const char* id,
                                         xmlParserCtxtPtr context) {
  if (!is_document_load(context)) return refuse(url, context, "external entity");
  if (url == nullptr || !is_local(url)) return refuse(url, context, "network document");
  RecordFilesRead::opening(url);
  return xmlNoNetExternalEntityLoader(url, id, context);
}

// Documents and stylesheets that a stylesheet loads (document(), xsl:import, xsl:include)
// parse with the plug-in's options and entity budget. The security preferences have been
// consulted by the library before it calls this.
xmlDocPtr xslt_document_loader(const xmlChar* uri, xmlDictPtr dict, int, void*, xsltLoadType) {
  const char* url = reinterpret_cast<const char*>(uri);
  if (url == nullptr || !is_local(url)) {
    refuse(url, nullptr, "network document");
    return nullptr;
  }
  const CompileLockPause reading;
  return ParseXMLFile(url, vl_xml::kFileParseOptions, dict).release();
}

// The library's own state of a thread that calls it (its last error, its error handlers):
// the library frees it when the thread ends, but its clean-up only forgets every thread's
// state, so each is noted here and freed after the clean-up.
// The name of the field of a thread's state is also the library's macro for the calling
// thread's last error, which this file never uses.
#undef xmlLastError

class LibraryThreadState final : public ThreadSpareRegistry::Entry {
 public:
  void note() noexcept {
    // The thread that set the library up uses its process-wide state instead.
    if (!xmlIsMainThread()) state_ = xmlGetGlobalState();
  }
  ~LibraryThreadState() {
    state_ = nullptr;  // the library frees it now, the thread ending
    ThreadSpareRegistry::leave(*this);
  }

  // Frees the states released at the clean-up: only after it, since the clean-up itself
  // reads the calling thread's state.
  static void free_released() noexcept {
    for (xmlGlobalStatePtr state : released_) {
      xmlResetError(&state->xmlLastError);
      std::free(state);  // as the library frees it, with the allocator that made it
    }
    released_.clear();
  }

 private:
  void release() noexcept override {
    if (state_ == nullptr) return;
    try {
      released_.push_back(state_);
    } catch (const std::bad_alloc&) {  // left to leak: freeing it now may be too early
    }
    state_ = nullptr;
  }

  xmlGlobalStatePtr state_ = nullptr;
  // Used under the registry's lock only.
  static std::vector<xmlGlobalStatePtr> released_;
};

std::vector<xmlGlobalStatePtr> LibraryThreadState::released_;

thread_local LibraryThreadState t_library_state;

}  // namespace

void NoteXMLThreadState() noexcept { t_library_state.note(); }

void InitialiseLibXSLT() {
  xmlInitMemory();
  xmlInitParser();
  // Tables the library builds on first use without a lock: built here, before any call,
  // so threads making their first call at once never build them together. Its clean-up
  // frees them, so a later init builds them again.
  xmlSchemaInitTypes();
  xmlInitializeCatalog();
  xmlSetExternalEntityLoader(external_entity_loader);
  xsltInit();
  xsltRegisterAllExtras();
  exsltRegisterAll();
  xsltSetGenericErrorFunc(nullptr, collect_xslt_error);
  xsltSetLoaderFunc(xslt_document_loader);
  g_xslt_security = xsltNewSecurityPrefs();
  if (g_xslt_security != nullptr) {
    xsltSetSecurityPrefs(g_xslt_security, XSLT_SECPREF_WRITE_FILE, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_xslt_security, XSLT_SECPREF_CREATE_DIRECTORY, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_xslt_security, XSLT_SECPREF_READ_NETWORK, xsltSecurityForbid);
    xsltSetSecurityPrefs(g_xslt_security, XSLT_SECPREF_WRITE_NETWORK, xsltSecurityForbid);
  }
  xsltSetDefaultSecurityPrefs(g_xslt_security);
}

void CleanupLibXSLT() {
  NoteXMLThreadState();  // the clean-up makes this thread's state if it has none
  // No call runs now; a thread that ends meanwhile waits for the clean-up to finish.
  const auto every_thread_released = ThreadSpareRegistry::release_every_thread();
  xsltSetDefaultSecurityPrefs(nullptr);
  xsltFreeSecurityPrefs(g_xslt_security);
  g_xslt_security = nullptr;
  xsltSetLoaderFunc(nullptr);
  xsltCleanupGlobals();
  xmlCleanupParser();
  LibraryThreadState::free_released();
}

xsltSecurityPrefsPtr XSLTSecurityPrefs() { return g_xslt_security; }
