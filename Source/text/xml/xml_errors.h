// Collecting the XML and XSLT libraries' messages per thread: the collectors are installed as
// the libraries' generic error handlers, and each message lands in the text of the thread
// that raised it.
#pragma once

#include <cstdint>
#include <string>

// Messages of the current transformation or XPath evaluation, as they came.
extern thread_local std::string g_last_xslt_error_text;
// 0, or 7 when a message could not be formatted or stored.
extern thread_local int16_t g_last_xslt_error;
// Messages of the current schema validation.
extern thread_local std::string g_xsd_errors;
// The message of the first external entity, DTD or network resource refused on this thread
// since the last reset (empty when none was).
extern thread_local std::string g_xml_refusal;

// Clears the library's last error of the thread, the flag, the collected text and the
// refusal.
void ResetXMLErrors();
// Installs collect_xslt_error as this thread's generic handler of the XML library (the
// library keeps it per thread, so every operation does this before its first parse).
void InstallXSLTErrorCollector();
// The collected text, then "no result for URL\n" when a URL is given; empties the text.
std::string ReportXSLTError(const char* url);
// The library's last error message of the thread, or empty text.
std::string LastXMLErrorMessage();

// Raises an error on a parser context (may be null) as the parser itself does, so it
// reaches the context's handlers, its last error and the thread's last error alike.
void RaiseParserError(void* context, int domain, int code, int level, const char* subject,
                      const std::string& message);

// The libraries' generic error handler signature; never raise.
void collect_xslt_error(void* context, const char* format, ...);
void collect_schema_error(void* context, const char* format, ...);
