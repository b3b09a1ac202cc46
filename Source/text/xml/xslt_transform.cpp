#include "text/xml/xslt_transform.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>

#include <libxml/xmlIO.h>
#include <libxml/xmlerror.h>
#include <libxslt/imports.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include "core/encoding.h"
#include "core/errors.h"
#include "text/xml/files_read.h"
#include "text/xml/thread_spare.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_errors.h"
#include "text/xml/xml_library.h"

namespace {

// Compiling a stylesheet takes the XML library's process-wide lock hundreds of times, and
// making a transformation context a handful of times; on many threads at once that lock
// queues worse than the work itself (16 threads compiled fewer stylesheets a second than
// one). Each phase runs on one thread at a time under a lock of its own, which the library's
// lock then rarely has to queue on; the transformations themselves run at once.
std::mutex g_compiling;
std::mutex g_making_contexts;

// This thread's hold on the compile lock while it compiles, for the file loads to let go.
thread_local std::unique_lock<std::mutex>* t_compiling = nullptr;

class CompilingLock {
 public:
  CompilingLock() : hold_(g_compiling) { t_compiling = &hold_; }
  CompilingLock(const CompilingLock&) = delete;
  CompilingLock& operator=(const CompilingLock&) = delete;
  ~CompilingLock() { t_compiling = nullptr; }

 private:
  std::unique_lock<std::mutex> hold_;
};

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

int append_to_text(void* context, const char* bytes, int length) {
  try {
    static_cast<std::string*>(context)->append(bytes, static_cast<std::size_t>(length));
    return length;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

bool names_an_encoding(xsltStylesheetPtr style) {
  for (; style != nullptr; style = xsltNextImport(style))
    if (style->encoding != nullptr) return true;
  return false;
}

// A stylesheet's output encoding, when it names one, set to UTF-8 for as long as this
// lives. The text handed to the host is UTF-8, so the result is saved without an encoder
// and whatever the output method writes about its encoding (an XML declaration, an HTML
// meta element) says UTF-8. The top stylesheet's setting is found before its imports'.
class UTF8Output {
 public:
  explicit UTF8Output(xsltStylesheetPtr style) : style_(style), saved_(style->encoding) {
    if (names_an_encoding(style_)) style_->encoding = const_cast<xmlChar*>(BAD_CAST "UTF-8");
  }
  UTF8Output(const UTF8Output&) = delete;
  UTF8Output& operator=(const UTF8Output&) = delete;
  ~UTF8Output() { style_->encoding = saved_; }

 private:
  xsltStylesheetPtr style_;
  xmlChar* saved_;
};

std::string save_to_text(xmlDocPtr result, xsltStylesheetPtr style) {
  std::string text;
  const UTF8Output utf8(style);
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(append_to_text, nullptr, &text, nullptr);
  if (buffer == nullptr) throw std::bad_alloc();
  const int saved = xsltSaveResultTo(buffer, result, style);
  if (xmlOutputBufferClose(buffer) < 0 || saved < 0) throw std::bad_alloc();
  return text;
}

using Stylesheet = std::unique_ptr<xsltStylesheet, StylesheetFree>;

// A compiled stylesheet with the files its compilation read (its imports and includes).
struct CompiledStylesheet {
  Stylesheet style;
  FilesRead files;
};

// The stylesheet of the thread's last transformation, compiled: a stylesheet compiles into
// many hash tables and dictionary references, each under the XML library's process-wide
// lock, so a host running one stylesheet on many threads would queue there on every call.
// One that imports or includes files is reused only while a look at each of them shows it
// unchanged; otherwise it is compiled again, reading them anew.
using LastStylesheet = LastCompiled<CompiledStylesheet>;

// The stylesheet text compiled; null with `failure` set when it does not parse or compile.
// Every file the compilation read is added to `files`.
Stylesheet compile(const std::string& text, FilesRead& files, std::string& failure) {
  const RecordFilesRead recording(files);
  XMLDocument document = ParseXMLText(text, nullptr);
  if (document == nullptr) {
    failure = failure_text(nullptr, "The stylesheet is not well-formed XML\n");
    return nullptr;
  }
  Stylesheet style(xsltParseStylesheetDoc(document.get()));
  if (style == nullptr) {
    failure = failure_text(nullptr, "The stylesheet does not compile\n");
    return nullptr;
  }
  document.release();  // the stylesheet owns it now
  xmlFree(const_cast<xmlChar*>(style->doc->URL));
  style->doc->URL = xmlStrdup(BAD_CAST kStylesheetURL);
  return style;
}

// The thread's kept stylesheet for this text when every file it read is unchanged; it is
// then no longer kept. Otherwise an empty one.
CompiledStylesheet take_kept(LastStylesheet* last, const std::string& text) {
  if (last == nullptr) return {};
  CompiledStylesheet kept = last->take(text);
  if (kept.style != nullptr && !kept.files.unchanged()) return {};
  return kept;
}

}  // namespace

CompileLockPause::CompileLockPause() : paused_(t_compiling != nullptr && t_compiling->owns_lock()) {
  if (paused_) t_compiling->unlock();
}

CompileLockPause::~CompileLockPause() {
  if (paused_) t_compiling->lock();
}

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
    LastStylesheet* last = ThreadSpare<LastStylesheet>::get();
    CompiledStylesheet compiled = take_kept(last, stylesheet_text);
    const bool reused = compiled.style != nullptr;
    if (!reused) {
      const CompilingLock one_at_a_time;
      compiled.style = compile(stylesheet_text, compiled.files, result);
    }
    xsltStylesheetPtr style = compiled.style.get();
    if (style != nullptr) {
      // Kept for the next call when it compiled without a message and the files it read
      // are settled (one that imports or includes yet read none was not seen reading: not
      // kept).
      const bool seen_reading = compiled.files.settled() &&
                                (!compiled.files.empty() ||
                                 (style->imports == nullptr && style->docList == nullptr));
      const bool keep = reused || (g_last_xslt_error_text.empty() && xmlGetLastError() == nullptr &&
                                   seen_reading);
      const std::string url = xml_path.string();
      XMLDocument document =
          ParseXMLText(xml, url.empty() ? nullptr : url.c_str(),
                       WithoutDictionaryWhenSmall(xml.size(), vl_xml::kTextParseOptions));
      if (document == nullptr) {
        result = failure_text(url.c_str(), "The XML text is not well formed\n");
      } else {
        std::unique_ptr<xsltTransformContext, TransformContextFree> context;
        {
          const std::lock_guard<std::mutex> one_at_a_time(g_making_contexts);
          context.reset(xsltNewTransformContext(style, document.get()));
        }
        if (context == nullptr) throw std::bad_alloc();
        xsltSetCtxtSecurityPrefs(XSLTSecurityPrefs(), context.get());
        xsltSetTransformErrorFunc(context.get(), context.get(), collect_xslt_error);
        xsltSetCtxtParseOptions(context.get(), vl_xml::kFileParseOptions);
        XMLDocument transformed(xsltApplyStylesheetUser(style, document.get(), nullptr,
                                                        nullptr, nullptr, context.get()));
        const char* document_url = reinterpret_cast<const char*>(document->URL);
        if (transformed == nullptr || xmlGetLastError() != nullptr) {
          result = failure_text(document_url, "The transformation gave no result\n");
        } else if (!output.empty()) {
          save_to_file(output, transformed.get(), style);
        } else {
          result = save_to_text(transformed.get(), style);
        }
        xmlResetLastError();
      }
      if (keep && last != nullptr) last->keep(std::move(stylesheet_text), std::move(compiled));
    }
  }
  if (g_last_xslt_error != 0) throw std::runtime_error("XSLT messages could not be stored");
  return result;
}
