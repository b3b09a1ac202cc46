/*
 * Builds an XML document through the library's text writer, whose output buffer hands its bytes to
 * write_to_file and so to the stream of a ReplacementFile. The element, attribute and text calls
 * go through checked, so a library result of -1 becomes an exception. save comes last: it ends and
 * flushes the document before the file is committed.
 */
#include "text/xml/xml_writer.h"

#include <cerrno>
#include <ostream>

#include <boost/filesystem/exception.hpp>
#include <libxml/xmlIO.h>

#include "files/temporary_file.h"
#include "text/xml/kept_permissions.h"

namespace {

// Called by the output buffer; -1 tells the library that the stream has failed.
int write_to_file(void* context, const char* bytes, int length) {
  auto& stream = static_cast<ReplacementFile*>(context)->stream();
  stream.write(bytes, length);
  return stream ? length : -1;
}

int keep_open(void*) { return 0; }  // the replacement file closes itself

// A stream or file-system failure as the writer's exception, with its error number.
template <class Work>
void with_file_errors(Work&& work) {
  try {
    work();
  } catch (const boost::filesystem::filesystem_error& e) {
    throw VLXMLReaderInterface_Exception(e.code().value());
  } catch (const std::ios_base::failure&) {
    // With errno at 0 the code is -1, so a failure never carries 0.
    throw VLXMLReaderInterface_Exception(errno != 0 ? errno : vl_xml::kReaderFailed);
  }
}

}  // namespace

VLXMLTextWriter::VLXMLTextWriter(const boost::filesystem::path& output) : output_(output) {
  // Made first, since the buffer keeps a raw pointer to it as its callback context.
  with_file_errors([&] { file_ = std::make_unique<ReplacementFile>(output_); });
  xmlOutputBufferPtr buffer = xmlOutputBufferCreateIO(write_to_file, keep_open, file_.get(), nullptr);
  if (buffer == nullptr) raise_last_error(vl_xml::kReaderFailed);
  writer_ = xmlNewTextWriter(buffer);  // owns the buffer from here on
  if (writer_ == nullptr) {
    xmlOutputBufferClose(buffer);
    raise_last_error(vl_xml::kReaderFailed);
  }
  checked(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", nullptr));
  checked(xmlTextWriterSetIndent(writer_, 0));
}

VLXMLTextWriter::~VLXMLTextWriter() {
  // Freeing the writer may still flush bytes into the stream, so it happens here, before the file_
  // member is destroyed.
  if (writer_ != nullptr) xmlFreeTextWriter(writer_);
}

int VLXMLTextWriter::start_element(const std::string& name) {
  return checked(xmlTextWriterStartElement(writer_, BAD_CAST name.c_str()));
}

int VLXMLTextWriter::attribute(const std::string& name, const std::string& value) {
  return checked(xmlTextWriterWriteAttribute(writer_, BAD_CAST name.c_str(), BAD_CAST value.c_str()));
}

int VLXMLTextWriter::end_element() { return checked(xmlTextWriterEndElement(writer_)); }

int VLXMLTextWriter::write_string(const std::string& text) {
  return checked(xmlTextWriterWriteString(writer_, BAD_CAST text.c_str()));
}

int VLXMLTextWriter::write_cdata(const std::string& text) {
  return checked(xmlTextWriterWriteCDATA(writer_, BAD_CAST text.c_str()));
}

// Nothing is escaped here, unlike in write_string: the caller supplies finished markup.
int VLXMLTextWriter::write_raw(const std::string& xml) {
  return checked(xmlTextWriterWriteRaw(writer_, BAD_CAST xml.c_str()));
}

void VLXMLTextWriter::save() {
  checked(xmlTextWriterEndDocument(writer_));
  checked(xmlTextWriterFlush(writer_));
  with_file_errors([&] {
    // Tested after the flush, when the last bytes have reached the stream, so a failed write stops
    // before the commit.
    if (!file_->stream()) throw std::ios_base::failure("XML output not written");
    keep_permissions_of(output_, *file_);
    file_->commit();
  });
}
