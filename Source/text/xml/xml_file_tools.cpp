/*
 * Two tools built on the pull reader: one copies an XML file without the named elements, the other
 * writes the content of each file element to a file of its own. Both walk the nodes in document
 * order and turn a reader exception into its code. In splitting, a target path is built from the
 * element's attributes, checked to lie inside the XML file's folder, and only then opened. A
 * failure with one element is recorded and the walk goes on.
 */
#include "text/xml/xml_file_tools.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <strings.h>

#include <boost/filesystem/operations.hpp>

#include "core/external_call.h"
#include "core/record_error.h"
#include "files/file_errors.h"
#include "text/xml/xml_writer.h"

namespace {

constexpr const char* kFileElement = "velmora:file";

bool equals_ignoring_case(const std::string& a, const char* b) {
  return ::strcasecmp(a.c_str(), b) == 0;
}

// Adds the current element (attributes included) to the writer.
void copy_element_start(VLXMLTextReader& reader, VLXMLTextWriter& writer) {
  writer.start_element(reader.name());
  if (reader.has_attributes()) {
    const int count = reader.number_of_attributes();
    for (int i = 0; i < count; ++i) {
      reader.move_to_attribute(i);
      const std::string name = reader.name();
      // The name is read while the reader stands on the attribute; going back to the element
      // leaves it where the caller had it.
      reader.move_to_element();
      writer.attribute(name, reader.get_attribute(name));
    }
  }
  // An empty element such as <a/> has no end node in the reader, so the main loop would not close
  // it.
  if (reader.empty()) writer.end_element();
}

// Writes all of the content to a new or existing file, never through a link.
void write_target(const boost::filesystem::path& target, const std::string& content,
                  bool overwrite) {
  // Without overwrite, the content is added at the end of an existing file. O_NOFOLLOW makes the
  // open fail when the last component is a link.
  const int fd = ::open(target.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | (overwrite ? O_TRUNC : O_APPEND),
                        0666);
  if (fd < 0) throw VLPlugin_Exception(errno);
  const char* at = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t written = ::write(fd, at, left);
    if (written < 0 && errno == EINTR) continue;
    // A write that takes nothing counts as an I/O error, as repeating it might never end.
    if (written <= 0) {
      // Saved first, because close may change errno.
      const int error = written < 0 ? errno : EIO;
      ::close(fd);
      throw VLPlugin_Exception(error);
    }
    at += written;
    left -= static_cast<std::size_t>(written);
  }
  // Some file systems report a failed write only on closing.
  if (::close(fd) != 0) throw VLPlugin_Exception(errno);
}

}  // namespace

// White space and ASCII punctuation separate names, and runs of them give no empty names: "a, b;c"
// gives a, b and c. The hyphen and underscore are punctuation as well. Bytes from 128 up are not
// tested as punctuation, which keeps UTF-8 letters whole.
std::vector<std::string> SplitElementNames(const std::string& list) {
  std::vector<std::string> names;
  std::string name;
  for (const char c : list) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isspace(u) || (u < 128 && std::ispunct(u))) {
      if (!name.empty()) names.push_back(std::move(name));
      name.clear();
    } else {
      name += c;
    }
  }
  if (!name.empty()) names.push_back(std::move(name));
  return names;
}

// Only elements, text, CDATA sections and end tags are copied; nodes of other types are left out.
// An exception on the way skips save().
int32_t StripXMLNodes(const boost::filesystem::path& input, const boost::filesystem::path& output,
                      const std::vector<std::string>& names) {
  try {
    VLXMLTextReader reader(input);
    VLXMLTextWriter writer(output);
    reader.read();
    while (!reader.at_end()) {
      const int type = reader.node_type();
      if (type == vl_xml::kElement) {
        const std::string name = reader.name();
        if (std::find(names.begin(), names.end(), name) != names.end()) {
          // This moves the reader on by itself; a read() after it would lose the node it has
          // arrived at.
          reader.skip_unwanted_nodes();
          continue;  // the node after the element is handled as any other
        }
        copy_element_start(reader, writer);
      } else if (type == vl_xml::kText) {
        writer.write_string(reader.value());
      } else if (type == vl_xml::kCDATA) {
        writer.write_raw(reader.outer_xml());
      } else if (type == vl_xml::kEndElement) {
        writer.end_element();
      }
      reader.read();
    }
    writer.save();
    return 0;
  } catch (const VLXMLReaderInterface_Exception& e) {
    return e.code();
  }
}

// A missing name becomes empty text, so that wanted() can simply compare; other reader errors
// still end the walk.
std::string VLFileTextReader::name() {
  try {
    return VLXMLTextReader::name();
  } catch (const VLXMLReaderInterface_Exception& e) {
    if (e.code() != vl_xml::kNotThere) throw;
    return {};
  }
}

std::string VLFileTextReader::get_attribute(const std::string& name) {
  try {
    return VLXMLTextReader::get_attribute(name);
  } catch (const VLXMLReaderInterface_Exception& e) {
    if (e.code() != vl_xml::kNotThere) throw;
    return {};
  }
}

// A missing attribute reads as empty text, so without a type the content is taken as a string, and
// without overwrite it is appended.
bool VLFileTextReader::is_xml() { return equals_ignoring_case(get_attribute("type"), "xml"); }
bool VLFileTextReader::overwrite() {
  return equals_ignoring_case(get_attribute("overwrite"), "true");
}
bool VLFileTextReader::wanted() { return equals_ignoring_case(name(), kFileElement); }

// For /data/in.xml, the name "sub/a.txt" and type "csv" give /data/sub/a.csv; with no type,
// /data/sub/a. An empty name with type "xml" gives /data.xml, beside the folder, which
// IsInsideFolder refuses.
boost::filesystem::path SplitTargetPath(const boost::filesystem::path& xml_file,
                                        const std::string& name, const std::string& type) {
  std::string path = xml_file.parent_path().string();
  if (!name.empty()) {
    if (name.front() != '/') path += '/';
    path += name;
  }
  // The extension of the last component is replaced by the type.
  const std::size_t component = path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1;
  const std::size_t dot = path.rfind('.');
  // Only a dot in the last component counts: in /v1.2/report the dot is at 3 and the component
  // starts at 6, so nothing is cut.
  if (dot != std::string::npos && dot >= component) path.erase(dot);
  if (!type.empty()) {
    if (type.front() != '.') path += '.';
    path += type;
  }
  return path;
}

// Compares whole path components, not text, so /data2/a is not inside /data although the strings
// share a beginning. A path that cannot be resolved counts as outside.
bool IsInsideFolder(const boost::filesystem::path& target, const boost::filesystem::path& folder) {
  boost::system::error_code error;
  const auto real_folder = boost::filesystem::canonical(folder, error);
  if (error) return false;
  // Links on the way and a link in the target's place are followed.
  const auto real_target = boost::filesystem::weakly_canonical(target, error);
  if (error) return false;
  auto f = real_folder.begin();
  auto t = real_target.begin();
  for (; f != real_folder.end(); ++f, ++t)
    if (t == real_target.end() || *f != *t) return false;
  if (t == real_target.end()) return false;  // the folder itself
  for (; t != real_target.end(); ++t)
    if (*t == ".." || *t == ".") return false;
  return true;
}

int32_t SplitVLXMLFiles(const boost::filesystem::path& xml_file) {
  try {
    VLFileTextReader reader(xml_file);
    // A relative path's folder is the current one, not the root.
    const auto absolute_file = boost::filesystem::absolute(xml_file);
    const auto folder = absolute_file.parent_path();
    reader.read();
    while (!reader.at_end()) {
      if (reader.node_type() == vl_xml::kElement && reader.wanted()) {
        // Errors are caught per element: one target that is refused or cannot be written does not
        // stop the files after it.
        const fmx::errcode code = code_of([&] {
          return file_error_code([&] {
            with_reader_codes([&] {
              const auto target = SplitTargetPath(absolute_file, reader.get_attribute("name"),
                                                  reader.get_attribute("type"));
              if (!IsInsideFolder(target, folder))
                throw VLPlugin_Exception(EACCES);
              const bool overwrite = reader.overwrite();
              // The content is taken before the target is touched.
              const std::string content = reader.is_xml() ? reader.inner_xml() : reader.as_string();
              write_target(target, content, overwrite);
            });
          });
        });
        // Recorded only; the function still returns 0 if the reading itself reaches the end.
        if (code != 0) record_error(code);
      }
      reader.read();
    }
    return 0;
  } catch (const VLXMLReaderInterface_Exception& e) {
    // Reading failed, for instance on malformed XML; files written for earlier elements stay.
    return e.code();
  }
}
