// The streaming XML writer: a document written element by element that reaches its path
// only when saved. It streams into a temporary file beside the output, which save renames
// into place, so memory stays flat whatever the document's size.
#pragma once

#include <memory>
#include <string>

#include <boost/filesystem/path.hpp>
#include <libxml/xmlwriter.h>

#include "text/xml/xml_reader.h"

class ReplacementFile;

class VLXMLTextWriter : public VLXMLReaderInterface {
 public:
  // Starts the document (version "1.0", encoding "UTF-8", no indentation); a temporary file
  // that cannot be made raises its error number.
  explicit VLXMLTextWriter(const boost::filesystem::path& output);
  VLXMLTextWriter(const VLXMLTextWriter&) = delete;
  VLXMLTextWriter& operator=(const VLXMLTextWriter&) = delete;
  ~VLXMLTextWriter();  // an unsaved document is dropped

  int start_element(const std::string& name);
  int attribute(const std::string& name, const std::string& value);
  int end_element();
  int write_string(const std::string& text);
  int write_cdata(const std::string& text);
  int write_raw(const std::string& xml);
  // Ends the document (closing open elements) and puts it at the output path.
  void save();

 private:
  boost::filesystem::path output_;
  std::unique_ptr<ReplacementFile> file_;
  xmlTextWriterPtr writer_ = nullptr;
};
