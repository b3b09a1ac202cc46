#include "text/xml/xslt_transform.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include <libxml/xmlerror.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "core/encoding.h"
#include "core/errors.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_errors.h"
#include "text/xml/xml_library.h"

namespace {

constexpr const char* kStylesheetURL = "<FileMaker::Text::XSLT>";

struct StylesheetFree {
  void operator()(xsltStylesheetPtr style) const noexcept { xsltFreeStylesheet(style); }
};
struct TransformContextFree {
  void operator()(xsltTransformContextPtr context) const noexcept {
    xsltFreeTransformContext(context);
  }
};
struct FileClose {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// The messages of a failed step; never empty, so a failure never reads as an empty result.
std::string failure_text(const char* url, const char* fallback) {
  std::string text = ReportXSLTError(url);
  if (text.empty() || text.rfind("no result for ", 0) == 0) text.insert(0, fallback);
  return text;
}

void save_to_file(const boost::filesystem::path& output, xmlDocPtr result,
                  xsltStylesheetPtr style) {
  std::unique_ptr<std::FILE, FileClose> file(std::fopen(output.c_str(), "wb"));
  if (file == nullptr) throw VLPlugin_Exception(errno != 0 ? errno : vl_code::kFailed);
  errno = 0;
  if (xsltSaveResultToFile(file.get(), result, style) < 0)
    throw VLPlugin_Exception(errno != 0 ? errno : vl_code::kFailed);
  if (std::fclose(file.release()) != 0)
    throw VLPlugin_Exception(errno != 0 ? errno : vl_code::kFailed);
}

std::string save_to_text(xmlDocPtr result, xsltStylesheetPtr style) {
  xmlChar* bytes = nullptr;
  int length = 0;
  if (xsltSaveResultToString(&bytes, &length, result, style) < 0) throw std::bad_alloc();
  XMLString owned(bytes);
  return bytes == nullptr ? std::string() : std::string(reinterpret_cast<char*>(bytes), length);
}

}  // namespace

std::string ApplyXSLTInMemory(const std::string& xml, const std::string& xslt,
                              const boost::filesystem::path& output,
                              const boost::filesystem::path& xml_path) {
  if (XSLTSecurityPrefs() == nullptr) throw std::bad_alloc();  // never run unguarded
  ResetXMLErrors();
  InstallXSLTErrorCollector();
  std::string result;
  {
    std::string stylesheet_text = xslt;
    ConvertFileMakerEOLs(stylesheet_text);
    XMLDocument stylesheet_document = ParseXMLText(stylesheet_text, nullptr);
    if (stylesheet_document == nullptr) {
      result = failure_text(nullptr, "The stylesheet is not well-formed XML\n");
    } else {
      std::unique_ptr<xsltStylesheet, StylesheetFree> style(
          xsltParseStylesheetDoc(stylesheet_document.get()));
      if (style == nullptr) {
        result = failure_text(nullptr, "The stylesheet does not compile\n");
      } else {
        stylesheet_document.release();  // the stylesheet owns it now
        xmlFree(const_cast<xmlChar*>(style->doc->URL));
        style->doc->URL = xmlStrdup(BAD_CAST kStylesheetURL);

        const std::string url = xml_path.string();
        XMLDocument document = ParseXMLText(xml, url.empty() ? nullptr : url.c_str());
        if (document == nullptr) {
          result = failure_text(url.c_str(), "The XML text is not well formed\n");
        } else {
          std::unique_ptr<xsltTransformContext, TransformContextFree> context(
              xsltNewTransformContext(style.get(), document.get()));
          if (context == nullptr) throw std::bad_alloc();
          xsltSetCtxtSecurityPrefs(XSLTSecurityPrefs(), context.get());
          xsltSetTransformErrorFunc(context.get(), context.get(), collect_xslt_error);
          xsltSetCtxtParseOptions(context.get(), vl_xml::kFileParseOptions);
          XMLDocument transformed(xsltApplyStylesheetUser(style.get(), document.get(), nullptr,
                                                          nullptr, nullptr, context.get()));
          const char* document_url = reinterpret_cast<const char*>(document->URL);
          if (transformed == nullptr || xmlGetLastError() != nullptr) {
            result = failure_text(document_url, "The transformation gave no result\n");
          } else if (!output.empty()) {
            save_to_file(output, transformed.get(), style.get());
          } else {
            result = save_to_text(transformed.get(), style.get());
          }
          xmlResetLastError();
        }
      }
    }
  }
  if (g_last_xslt_error != 0) throw std::runtime_error("XSLT messages could not be stored");
  return result;
}
