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
void CleanupLibXSLT();

// The preferences every transformation runs under (none before set-up or when it failed).
struct _xsltSecurityPrefs;
_xsltSecurityPrefs* XSLTSecurityPrefs();
