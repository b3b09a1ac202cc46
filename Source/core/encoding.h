// Character-set conversion (iconv) and small string helpers shared across the plug-in.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fmx/fmx.h"

// Converts length bytes from encoding `from` to `to`, trying `from`, then "UTF-8", then
// "UTF-16" as the source while the input is an invalid sequence. Raises VLPlugin_Exception
// with the errno for any other failure; empty when every candidate is invalid.
std::vector<char> ConvertTextEncoding(const char* bytes, std::size_t length, const std::string& to,
                                      const std::string& from);
std::string ConvertTextToUTF8(const char* bytes, std::size_t length, const std::string& from);
// As ConvertTextToUTF8, but nothing when every candidate is invalid (an empty text is a
// text: a UTF-16 byte-order mark alone, say).
std::optional<std::string> TryConvertTextToUTF8(const char* bytes, std::size_t length,
                                                const std::string& from);
// The bytes read in `from` alone, no fallback: nothing when they are not valid text in it,
// a character cut short at the end included.
std::optional<std::string> ConvertTextToUTF8Strictly(const char* bytes, std::size_t length,
                                                     const std::string& from);
// Whether the encoding name is UTF-8's ("UTF-8" or "UTF8", any letter case).
bool NamesUTF8(const std::string& encoding) noexcept;
// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values above
// U+10FFFF; a sequence cut off at the end is not well-formed).
bool IsValidUTF8(const char* bytes, std::size_t length) noexcept;
bool IsValidUTF8(const std::string& s) noexcept;
// Host text as UTF-8, cut at U+0000; host failures raise the SDK wrapper's exceptions.
std::string TextToUTF8(const fmx::Text& text);
// Host text as UTF-8 in the buffer the host wrote it into (room for the longest UTF-8 the
// text could need), cut at U+0000: no copy is made. A host failure gives no bytes.
struct UTF8Buffer {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};
UTF8Buffer TextAsUTF8Buffer(const fmx::Text& text);
// As TextToUTF8, but a host failure gives the empty string.
std::string TextAsUTF8String(const fmx::Text& text);
// As TextAsUTF8String, with "0" put before a leading ".".
std::string TextAsNumberString(const fmx::Text& text);
// Every "\r" becomes "\n" (in place); answers a copy.
std::string ConvertFileMakerEOLs(std::string& s);
std::string join(const std::string& first, const std::string& second,
                 const std::string& separator);
// The text's length in "*": no byte of a secret is shown.
std::string protect_text(const std::string& text);
void vl_free(void* p) noexcept;
