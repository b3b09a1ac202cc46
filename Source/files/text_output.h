// Text written out to files: UTF-8 converted to the selected encoding, strictly.
#pragma once

#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>

// The UTF-8 text in encoding `to`. Unlike the reading conversion there is no other source
// encoding to fall back to: a character `to` cannot hold, or text that is not UTF-8, raises
// VLPlugin_Exception with iconv's error number, so nothing half-converted is ever written.
std::vector<char> EncodeTextFromUTF8(const std::string& text, const std::string& to);

// The encoding to append text to the file in. iconv starts every conversion to "UTF-16",
// "UTF-32" or "UNICODE" with a byte-order mark, which may stand only at a file's start: text
// appended to a file that is not empty is written without one, in the byte order of the
// file's mark (iconv's own order when it has none).
std::string encoding_for_appending(const boost::filesystem::path& path, const std::string& encoding);

// Whether iconv accepts the encoding name; 0, or the error number (22 for an unknown name).
int TestTextEncoding(const std::string& name) noexcept;
