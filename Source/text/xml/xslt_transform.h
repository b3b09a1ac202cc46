// XSLT transformation of XML text in memory, with the libraries' messages collected.
#pragma once

#include <string>

#include <boost/filesystem/path.hpp>

// The transformation's output; empty text when it went to `output` (which is replaced).
// XML, stylesheet and transformation problems come back as the collected messages (never
// empty), followed by "no result for URL" when the XML came from `xml_path`. An output file
// that cannot be written raises VLPlugin_Exception with the error number; a message that
// could not be stored raises a plain exception.
std::string ApplyXSLTInMemory(const std::string& xml, const std::string& xslt,
                              const boost::filesystem::path& output,
                              const boost::filesystem::path& xml_path);

