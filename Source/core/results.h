// Result writers: store the call's answer in the host's result value. Host failures raise
// the SDK wrapper's exceptions; text that is not valid UTF-8 raises VLPlugin_Exception 10100.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/value_list.h"
#include "fmx/fmx.h"

void SetResult(const fmx::Text& text, fmx::Data& result);
void SetResult(double number, fmx::Data& result);
void SetResult(const std::string& utf8, fmx::Data& result);
void SetResult(const char* utf8, fmx::Data& result);
// Stores the bytes as text when they are well-formed UTF-8, checking them once; answers
// false, leaving the result as it was, when they are not.
bool SetResultIfValidUTF8(std::string_view utf8, fmx::Data& result);
// The same for `size` bytes the caller hands over: released once the host's text is made,
// before the host copies it into the result (one copy less at the peak). Bytes that are
// not valid UTF-8 stay with the caller.
bool SetResultIfValidUTF8(std::unique_ptr<char[]>& bytes, std::size_t size, fmx::Data& result);
// UTF-16 units as they are, handed to the host in one assignment.
void SetResult(const std::u16string& units, fmx::Data& result);
// UTF-16 units built for the host in a buffer its builder fills (not zero-filled first).
struct HostUnits {
  std::unique_ptr<char16_t[]> units;
  std::size_t size = 0;
};
// Handed to the host in one assignment and released once the host holds them.
void SetResult(HostUnits&& units, fmx::Data& result);
void SetResult(const std::wstring& wide, fmx::Data& result);
// The lines joined with "\r", each converted as the wide form does.
void SetResult(const std::vector<std::wstring>& lines, fmx::Data& result);
// The bytes before the first zero byte, as UTF-8 text.
void SetResult(const std::vector<char>& bytes, fmx::Data& result);
void SetResult(const std::vector<unsigned char>& bytes, fmx::Data& result);
// The values joined with "\r".
void SetResult(const VLStringList& list, fmx::Data& result);
// The number as a standard stream writes it by default, as text.
void SetResultAsDoubleAsText(double number, fmx::Data& result);

// Stores a constant text and answers the code itself (no NoError, no MapError).
fmx::errcode TextConstantFunction(const std::wstring& text, fmx::Data& result) noexcept;
