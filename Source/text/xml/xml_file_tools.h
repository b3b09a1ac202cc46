// Workers of the XML file tools: copying a document without named elements, and writing
// the file elements of a split-file document to their own files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

#include "text/xml/xml_reader.h"

// The element names of a list: split at white space and at ASCII punctuation.
std::vector<std::string> SplitElementNames(const std::string& list);

// Copies the input to the output leaving out the named elements (with their content),
// comments, processing instructions, white-space-only text and the document type. 0, or
// the code of the reader or writer failure that stopped it (the output is then not
// written).
int32_t StripXMLNodes(const boost::filesystem::path& input, const boost::filesystem::path& output,
                      const std::vector<std::string>& names);

// The split-file reader: missing names and attributes read as empty text.
class VLFileTextReader : public VLXMLTextReader {
 public:
  using VLXMLTextReader::VLXMLTextReader;
  std::string name() override;
  std::string get_attribute(const std::string& name) override;
  bool is_xml();
  bool overwrite();
  bool wanted();
};

// The target of a file element: the XML file's folder, the name, its extension replaced by
// the type.
boost::filesystem::path SplitTargetPath(const boost::filesystem::path& xml_file,
                                        const std::string& name, const std::string& type);
// Whether the target lands strictly inside the folder once links are followed.
bool IsInsideFolder(const boost::filesystem::path& target, const boost::filesystem::path& folder);

// Writes every file element's content to its target. A target that cannot be written (or
// that lies outside the XML file's folder) records its code in the thread's last error and
// the work goes on; 0, or the code of the reader failure that stopped it.
int32_t SplitVLXMLFiles(const boost::filesystem::path& xml_file);
