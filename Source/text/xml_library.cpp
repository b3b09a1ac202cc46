/*
 * Starts libxml2 before libxslt and its EXSLT extensions, and cleans up in reverse.
 */
#include "text/xml_library.h"

#include <libexslt/exslt.h>
#include <libxml/parser.h>
#include <libxslt/xslt.h>

void InitialiseLibXSLT() {
  xmlInitParser();
  xsltInit();
  exsltRegisterAll();
}

void CleanupLibXSLT() {
  xsltCleanupGlobals();
  xmlCleanupParser();
}
