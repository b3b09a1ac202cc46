/*
 * Gathers the messages of the XML and XSLT libraries in thread-local texts, so that threads
 * working at once do not mix theirs. ResetXMLErrors and InstallXSLTErrorCollector come before the
 * work whose messages are wanted; the collector then appends each formatted message, and
 * ReportXSLTError hands the text over and empties it. Schema messages go the same way into a text
 * of their own. The handlers return nothing, so a failed append is noted in a thread-local code.
 */
#include "text/xml/xml_errors.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include <libxml/xmlerror.h>
#include <libxml/xmlstring.h>

#include "core/errors.h"
#include "core/thread_state.h"

thread_local std::string g_last_xslt_error_text;
thread_local int16_t g_last_xslt_error = 0;
thread_local std::string g_xsd_errors;
thread_local std::string g_xml_refusal;

// The library's own reporting routine: exported, but declared only for its own build.
extern "C" void __xmlRaiseError(xmlStructuredErrorFunc schannel, xmlGenericErrorFunc channel,
                                void* data, void* ctx, void* node, int domain, int code,
                                xmlErrorLevel level, const char* file, int line, const char* str1,
                                const char* str2, const char* str3, int int1, int col,
                                const char* msg, ...);

namespace {

constexpr int kMessageBufferSize = 10240;

// Formats one message (cut to the buffer) and appends it to `target`. False when it could
// not be formatted or stored; a message that could not be stored goes to standard error.
bool append_message(std::string& target, const char* format, va_list arguments) noexcept {
  xmlChar buffer[kMessageBufferSize];
  if (xmlStrVPrintf(buffer, kMessageBufferSize, format, arguments) < 0) return false;
  try {
    target += reinterpret_cast<const char*>(buffer);
  } catch (const std::bad_alloc&) {
    // The buffer is on the stack, so the message can still be printed when the string could not
    // grow.
    std::fputs(reinterpret_cast<const char*>(buffer), stderr);
    return false;
  }
  return true;
}

}  // namespace

// Does not touch g_xsd_errors or g_last_error, which collect_schema_error writes to.
void ResetXMLErrors() {
  xmlResetLastError();
  g_last_xslt_error = 0;
  g_last_xslt_error_text.clear();
  g_xml_refusal.clear();
}

void InstallXSLTErrorCollector() { xmlSetGenericErrorFunc(nullptr, collect_xslt_error); }

std::string ReportXSLTError(const char* url) {
  std::string text = std::move(g_last_xslt_error_text);
  // A moved-from string has an unspecified value; only clearing makes sure it is empty.
  g_last_xslt_error_text.clear();
  if (url != nullptr && *url != '\0') {
    text += "no result for ";
    text += url;
    text += '\n';
  }
  return text;
}

std::string LastXMLErrorMessage() {
  const xmlError* error = xmlGetLastError();
  if (error == nullptr || error->message == nullptr) return {};
  return error->message;
}

void RaiseParserError(void* context, int domain, int code, int level, const char* subject,
                      const std::string& message) {
  // The message goes in as an argument of "%s", so a percent sign in it is not read as a format.
  __xmlRaiseError(nullptr, nullptr, nullptr, context, nullptr, domain, code,
                  static_cast<xmlErrorLevel>(level), nullptr, 0, subject, nullptr, nullptr, 0, 0,
                  "%s", message.c_str());
}

// One message may arrive in several calls, so the pieces are joined with nothing between them.
void collect_xslt_error(void*, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (!append_message(g_last_xslt_error_text, format, arguments))
    g_last_xslt_error = vl_code::kOutOfMemory;
  va_end(arguments);
}

void collect_schema_error(void*, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  if (!append_message(g_xsd_errors, format, arguments)) g_last_error = vl_code::kOutOfMemory;
  va_end(arguments);
}
