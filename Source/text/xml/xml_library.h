// Process-wide set-up and clean-up of the XML, XSLT and EXSLT libraries (host init and
// shutdown messages), and the parse options every XML parse of the plug-in passes.
//
// Nothing unsafe is switched on: documents from outside never fetch anything from the
// network or from files (no DTD loading, and an external-entity loader that refuses their
// external entities and DTDs); XSLT may read local files named by the stylesheet (imports,
// includes, document()) but neither writes files, creates folders nor reaches the network.
// The library's per-thread defaults are not relied on: options are passed per parse.
#pragma once

#include <libxml/parser.h>

namespace vl_xml {
// Internal entities expand (NOENT: without it entity references stay nodes of their own);
// huge documents parse; nothing comes from the network.
constexpr int kBaseParseOptions = XML_PARSE_HUGE | XML_PARSE_NOENT | XML_PARSE_NONET;
// Texts from the host are UTF-8 whatever their encoding declaration says.
constexpr int kTextParseOptions = kBaseParseOptions | XML_PARSE_IGNORE_ENC;
// Files keep their own encoding declaration.
constexpr int kFileParseOptions = kBaseParseOptions;
}  // namespace vl_xml

void InitialiseLibXSLT();
// Frees every thread's kept library objects and the library's own state of each thread
// (see thread_spare.h), then cleans the libraries up; a later init starts afresh.
void CleanupLibXSLT();

// Notes the calling thread's library state, so that the clean-up frees it: called at the
// start of every XML call (`run_xml_external`).
void NoteXMLThreadState() noexcept;

// The preferences every transformation runs under (none before set-up or when it failed).
struct _xsltSecurityPrefs;
_xsltSecurityPrefs* XSLTSecurityPrefs();
