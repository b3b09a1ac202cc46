// XML Schema validation and canonical XML of texts from the host (UTF-8 whatever their
// encoding declaration says).
#pragma once

#include <string>

// The messages of parsing the schema, compiling it, parsing the XML and validating it, each
// as the library's default handler words it; empty text only for a valid document.
std::string validate_xml(const std::string& xml, const std::string& schema);
// Canonical XML 1.1 with comments of the whole document; empty text when it does not parse,
// the refusal's message when it names an external entity or DTD (which are never loaded).
// A failure inside the library raises VLPlugin_Exception with its value.
std::string canonical_xml(const std::string& xml);
