/*
 * Wraps the libxml2 text reader over a file or a text in memory. A constructor sizes a ParseLimits
 * from the input, opens the reader and has guard() attach the limits before the first node is
 * read. Callers then move with read() and query the current node, and library failures surface as
 * exceptions carrying an error code. parse() works differently: it reads to the end and returns
 * the collected error lines. The library's last error and g_xml_reader_errors are shared by the
 * readers of a thread.
 */
#include "text/xml/xml_reader.h"

#include <climits>

#include <boost/filesystem/operations.hpp>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlversion.h>

#include "core/encoding.h"
#include "text/xml/xml_document.h"
#include "text/xml/xml_library.h"
#include "text/xml/xml_parse_limits.h"

// Lines gathered by error_reader. Each constructor clears them, so opening a second reader on the
// thread discards what the first one collected.
thread_local std::string g_xml_reader_errors;

namespace {

constexpr const char* kTextDocumentName = "XML";

// The library keeps a reader's parser context private, as the sixth field of its reader
// (the same since 2.6). The reader needs it to carry our parse limits; it is taken only
// when it proves to be this reader's own context, which points back at its reader.
struct LibraryReaderHead {
  // Only ctxt is used; the fields before it put it at the right offset, so their order and types
  // must match the library's.
  int mode;
  xmlDocPtr doc;
  int validate;
  int allocs;
  int state;
  xmlParserCtxtPtr ctxt;
};

xmlParserCtxtPtr parser_context_of(xmlTextReaderPtr reader) {
  auto* context = reinterpret_cast<LibraryReaderHead*>(reader)->ctxt;
  return context != nullptr && context->_private == reader ? context : nullptr;
}

}  // namespace

// Clears the error it reports, so the same code is not blamed on a later call. The default is used
// only when the library recorded nothing.
int32_t VLXMLReaderInterface::last_error(int32_t default_code) {
  const xmlError* error = xmlGetLastError();
  if (error == nullptr) return default_code;
  const int32_t code = error->code;
  xmlResetLastError();
  return code;
}

void VLXMLReaderInterface::raise_last_error(int32_t default_code) {
  throw VLXMLReaderInterface_Exception(last_error(default_code));
}

// Only -1 counts as failure; 0 and 1 pass through, because callers tell "end" or "no" from "yes"
// by them.
int VLXMLReaderInterface::checked(int result) {
  if (result == -1) raise_last_error(vl_xml::kReaderFailed);
  return result;
}

VLXMLTextReader::VLXMLTextReader(const boost::filesystem::path& path)
    : document_name_(path.string()) {
  LIBXML_TEST_VERSION
  g_xml_reader_errors.clear();
  if (!boost::filesystem::exists(path)) throw VLXMLReaderInterface_Exception(2);
  // A path that is not a regular file has no size to ask for; it counts as 0 bytes and gets the
  // base budget alone.
  limits_ = std::make_unique<ParseLimits>(static_cast<std::size_t>(
      boost::filesystem::is_regular_file(path) ? boost::filesystem::file_size(path) : 0));
  reader_ = xmlReaderForFile(path.c_str(), nullptr, vl_xml::kFileParseOptions);
  guard();
}

VLXMLTextReader::VLXMLTextReader(const std::string& text, FromText)
    : document_name_(kTextDocumentName), text_(text) {
  LIBXML_TEST_VERSION
  g_xml_reader_errors.clear();
  // Converted before the size is taken, so the budget and the reader both see the final text. The
  // copy is a member because the library may go on reading from this memory after the constructor
  // returns.
  ConvertFileMakerEOLs(text_);
  // The library takes the length as an int, so a longer text would not survive the cast below.
  if (text_.size() > static_cast<std::size_t>(INT_MAX)) throw VLXMLReaderInterface_Exception(-1);
  limits_ = std::make_unique<ParseLimits>(text_.size());
  reader_ = xmlReaderForMemory(text_.data(), static_cast<int>(text_.size()), kTextDocumentName,
                               "UTF-8", vl_xml::kTextParseOptions);
  guard();
}

// Runs inside the constructors: if it throws, the destructor does not run, so the reader has to be
// freed here first.
void VLXMLTextReader::guard() {
  if (reader_ == nullptr) raise_last_error(vl_xml::kReaderFailed);
  xmlParserCtxtPtr context = parser_context_of(reader_);
  if (context == nullptr) {
    // A library whose reader we cannot guard reads nothing.
    xmlFreeTextReader(reader_);
    reader_ = nullptr;
    throw VLXMLReaderInterface_Exception(vl_xml::kReaderFailed);
  }
  limits_->attach(context);
}

VLXMLTextReader::~VLXMLTextReader() {
  // The reader is freed in this body, before the members are destroyed, so limits_ and text_
  // outlive the context that uses them.
  if (reader_ != nullptr) {
    xmlTextReaderClose(reader_);
    xmlFreeTextReader(reader_);
  }
}

// Returns 1 on a node and 0 at the end of the document. A failure throws and leaves at_end_ as it
// was.
int VLXMLTextReader::read() {
  const int result = checked(xmlTextReaderRead(reader_));
  if (result == 0) at_end_ = true;
  return result;
}

void VLXMLTextReader::error_reader(void* reader, const char* message, xmlParserSeverities,
                                   xmlTextReaderLocatorPtr locator) {
  try {
    XMLString base(xmlTextReaderLocatorBaseURI(locator));
    std::string line = base != nullptr ? XMLStringText(base.get())
                                       : static_cast<VLXMLTextReader*>(reader)->document_name_;
    line += " at line " + std::to_string(xmlTextReaderLocatorLineNumber(locator)) + " ";
    line += message == nullptr ? "" : message;
    line += '\n';
    g_xml_reader_errors += line;
  } catch (...) {
    // A line that cannot be stored is lost; the library's handler must not throw.
  }
}

std::string VLXMLTextReader::parse() {
  xmlTextReaderSetErrorHandler(reader_, &VLXMLTextReader::error_reader, this);
  // Uses the raw result instead of checked(), so a malformed document ends the loop and yields its
  // error lines, not an exception. at_end_ is not updated.
  while (xmlTextReaderRead(reader_) == 1) {
  }
  return g_xml_reader_errors;
}

std::string VLXMLTextReader::name() {
  const xmlChar* name = xmlTextReaderConstName(reader_);
  // An error already recorded on the thread takes precedence over kNotThere here, unlike in
  // get_attribute.
  if (name == nullptr) raise_last_error(vl_xml::kNotThere);
  return XMLStringText(name);
}

int VLXMLTextReader::node_type() {
  return checked(xmlTextReaderNodeType(reader_));
}

int VLXMLTextReader::depth() {
  return checked(xmlTextReaderDepth(reader_));
}

bool VLXMLTextReader::has_attributes() {
  return checked(xmlTextReaderHasAttributes(reader_)) == 1;
}

int VLXMLTextReader::number_of_attributes() {
  return checked(xmlTextReaderAttributeCount(reader_));
}

int VLXMLTextReader::move_to_element() {
  return checked(xmlTextReaderMoveToElement(reader_));
}

int VLXMLTextReader::move_to_attribute(int number) {
  const int result = checked(xmlTextReaderMoveToAttributeNo(reader_, number));
  // 0 means there is no attribute at that index.
  if (result == 0) throw VLXMLReaderInterface_Exception(vl_xml::kNotThere);
  return result;
}

std::string VLXMLTextReader::get_attribute(const std::string& name) {
  XMLString value(xmlTextReaderGetAttribute(reader_, BAD_CAST name.c_str()));
  // A missing attribute is no library failure: an earlier, unrelated message recorded on
  // the thread must not turn it into one.
  if (value == nullptr) throw VLXMLReaderInterface_Exception(vl_xml::kNotThere);
  return XMLStringText(value.get());
}

// True for <a/> but not for <a></a>, which has an end node of its own.
bool VLXMLTextReader::empty() {
  return checked(xmlTextReaderIsEmptyElement(reader_)) == 1;
}

std::string VLXMLTextReader::value() { return XMLStringText(xmlTextReaderConstValue(reader_)); }

std::string VLXMLTextReader::serialised(xmlChar* text) {
  // Takes ownership first, so the text is freed even when the check below throws.
  XMLString owned(text);
  // Any error the library recorded on this thread, even an earlier warning nobody cleared,
  // makes the text untrustworthy.
  if (xmlGetLastError() != nullptr) raise_last_error(vl_xml::kReaderFailed);
  return XMLStringText(owned.get());
}

std::string VLXMLTextReader::inner_xml() { return serialised(xmlTextReaderReadInnerXml(reader_)); }

std::string VLXMLTextReader::outer_xml() { return serialised(xmlTextReaderReadOuterXml(reader_)); }

std::string VLXMLTextReader::content() {
  xmlNodePtr node = xmlTextReaderCurrentNode(reader_);
  // There is no current node before the first read. The node belongs to the reader; only the text
  // taken from it is freed here.
  if (node == nullptr) return {};
  XMLString text(xmlNodeGetContent(node));
  return XMLStringText(text.get());
}

std::string VLXMLTextReader::as_string() {
  XMLString text(xmlTextReaderReadString(reader_));
  return XMLStringText(text.get());
}

// Moves from an element past its whole content to the node after it. In <r><x><y/></x><z/></r>,
// starting on x at depth 1, it reads y at depth 2, then the end of x at depth 1, and one more read
// lands on z. The result is that of the last read, 0 when the document ended.
int VLXMLTextReader::skip_unwanted_nodes() {
  const int start_depth = depth();
  // Taken before reading on, since both describe the current node. An empty element has no end
  // node to look for, so a single read already leaves it.
  const bool empty_element = empty();
  int result = read();
  if (at_end_ || empty_element) return result;
  while (depth() != start_depth) {
    result = read();
    if (at_end_) return result;
  }
  if (node_type() == vl_xml::kEndElement) result = read();
  return result;
}
