// Text written out to files: UTF-8 converted to the selected encoding, strictly.
#pragma once

#include <string>
#include <vector>

// The UTF-8 text in encoding `to`. Unlike the reading conversion there is no other source
// encoding to fall back to: a character `to` cannot hold, or text that is not UTF-8, raises
// VLPlugin_Exception with iconv's error number, so nothing half-converted is ever written.
std::vector<char> EncodeTextFromUTF8(const std::string& text, const std::string& to);

// Whether iconv accepts the encoding name; 0, or the error number (22 for an unknown name).
int TestTextEncoding(const std::string& name) noexcept;
