// The streaming XML reader over the library's text reader, and the failure both the reader
// and the writer raise.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/filesystem/path.hpp>
#include <libxml/xmlreader.h>

#include "core/errors.h"

class ParseLimits;

// Codes: 2 the file to read does not exist, -1 a library call failed with no error
// recorded, -2 a name or attribute asked for is not there, a library error code, or an
// operating-system or file-system error number.
class VLXMLReaderInterface_Exception : public std::runtime_error {
 public:
  explicit VLXMLReaderInterface_Exception(int32_t code)
      : std::runtime_error("VLXMLReaderInterface_Exception"), code_(code) {}
  virtual int32_t code() const noexcept { return code_; }

 private:
  int32_t code_;
};

// Runs external-function work that may raise the reader's exception, which then reaches the
// common frame as a plug-in exception with the same code.
template <class Work>
auto with_reader_codes(Work&& work) {
  try {
    return work();
  } catch (const VLXMLReaderInterface_Exception& e) {
    throw VLPlugin_Exception(e.code());
  }
}

namespace vl_xml {
constexpr int32_t kReaderFailed = -1;
constexpr int32_t kNotThere = -2;
constexpr int kElement = XML_READER_TYPE_ELEMENT;
constexpr int kText = XML_READER_TYPE_TEXT;
constexpr int kCDATA = XML_READER_TYPE_CDATA;
constexpr int kEndElement = XML_READER_TYPE_END_ELEMENT;
}  // namespace vl_xml

class VLXMLReaderInterface {
 public:
  // The code of the library's last error on this thread (which is cleared), or the default.
  static int32_t last_error(int32_t default_code);
  [[noreturn]] static void raise_last_error(int32_t default_code);

 protected:
  // The library's result, raising last_error(-1) when it is -1.
  static int checked(int result);
};

// A thread's error lines of the reader's parse: emptied by every reader construction.
extern thread_local std::string g_xml_reader_errors;

class VLXMLTextReader : public VLXMLReaderInterface {
 public:
  struct FromText {};
  // A file (its own encoding declaration applies); a missing file raises 2.
  explicit VLXMLTextReader(const boost::filesystem::path& path);
  // UTF-8 text, carriage returns read as line feeds, named "XML" in messages.
  VLXMLTextReader(const std::string& text, FromText);
  VLXMLTextReader(const VLXMLTextReader&) = delete;
  VLXMLTextReader& operator=(const VLXMLTextReader&) = delete;
  virtual ~VLXMLTextReader();

  bool at_end() const noexcept { return at_end_; }
  const std::string& document_name() const noexcept { return document_name_; }

  int read();
  // Reads the whole document; the error lines collected since construction.
  std::string parse();
  virtual std::string name();
  int node_type();
  int depth();
  bool has_attributes();
  int number_of_attributes();
  int move_to_element();
  int move_to_attribute(int number);
  virtual std::string get_attribute(const std::string& name);
  bool empty();
  std::string value();
  std::string inner_xml();
  std::string outer_xml();
  std::string content();
  std::string as_string();
  // On an element start: moves to the first node after the element.
  int skip_unwanted_nodes();

 private:
  static void error_reader(void* reader, const char* message, xmlParserSeverities severity,
                           xmlTextReaderLocatorPtr locator);
  void guard();
  std::string serialised(xmlChar* text);

  std::string document_name_;
  bool at_end_ = false;
  std::string text_;  // the text a reader over text reads from; outlives the library reader
  std::unique_ptr<ParseLimits> limits_;
  xmlTextReaderPtr reader_ = nullptr;
};
