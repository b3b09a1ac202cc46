/*
 * Puts values of many kinds into the host's result. Text ends up in the SetResult that takes
 * fmx::Text, numbers in the one that takes a double. Byte strings must be valid UTF-8 and are
 * checked before the result is touched; wide strings are turned into UTF-16 units first. The list
 * forms join their items with a carriage return.
 */
#include "core/results.h"

#include <algorithm>
#include <cstring>
#include <locale>
#include <sstream>
#include <string_view>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/external_call.h"
#include "core/host_length.h"

void SetResult(const fmx::Text& text, fmx::Data& result) {
  fmx::LocaleUniquePtr locale(fmx::Locale::kType_System);
  result.SetAsText(text, *locale, fmx::Data::kDTText);
}

void SetResult(double number, fmx::Data& result) {
  fmx::FixPtUniquePtr fixed(0, 16);
  fixed->AssignDouble(number);
  result.SetAsNumber(*fixed, fmx::Data::kDTNumber);
}

namespace {

fmx::TextUniquePtr host_text_of(std::string_view utf8) {
  fmx::TextUniquePtr text;
  text->AssignWithLength(utf8.data(), host_length(utf8.size()), fmx::Text::kEncoding_UTF8);
  return text;
}

}  // namespace

bool SetResultIfValidUTF8(std::string_view utf8, fmx::Data& result) {
  if (!IsValidUTF8(utf8.data(), utf8.size())) return false;
  SetResult(*host_text_of(utf8), result);
  return true;
}

// On false the bytes stay with the caller, unchanged. On true they are gone: the host text is
// built from them first, then they are freed, and only then is the result set.
bool SetResultIfValidUTF8(std::unique_ptr<char[]>& bytes, std::size_t size, fmx::Data& result) {
  if (!IsValidUTF8(bytes.get(), size)) return false;
  const fmx::TextUniquePtr text = host_text_of({bytes.get(), size});
  bytes.reset();
  SetResult(*text, result);
  return true;
}

void SetResult(const std::string& utf8, fmx::Data& result) {
  if (!SetResultIfValidUTF8(utf8, result)) throw VLPlugin_Exception(vl_code::kInvalidUTF8);
}

void SetResult(const char* utf8, fmx::Data& result) { SetResult(std::string(utf8), result); }

namespace {

// Each wide character below 0x10000 is one UTF-16 unit (lone surrogates included, as the
// wide reader produced them); larger ones become a surrogate pair.
std::size_t utf16_length(std::wstring_view wide) noexcept {
  // The unsigned subtraction tests both bounds at once: 0x1F600 gives 0xF600 and counts as a pair,
  // while 0x41 wraps round to 0xFFFF0041 and does not.
  const auto pairs = std::count_if(wide.begin(), wide.end(), [](wchar_t c) {
    return static_cast<uint32_t>(c) - 0x10000u <= 0x10FFFFu - 0x10000u;
  });
  return wide.size() + static_cast<std::size_t>(pairs);
}

// Writes exactly utf16_length(wide) units with no bound check, so the two must agree. 0x1F600
// becomes 0xD800 + 0x3D and 0xDC00 + 0x200, that is D83D DE00.
char16_t* put_utf16(std::wstring_view wide, char16_t* out) noexcept {
  for (wchar_t c : wide) {
    const auto code = static_cast<uint32_t>(c);
    if (code < 0x10000) {
      *out++ = static_cast<char16_t>(code);
    } else if (code <= 0x10FFFF) {
      *out++ = static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      *out++ = u'\uFFFD';
    }
  }
  return out;
}

fmx::TextUniquePtr host_text_of(std::u16string_view units) {
  fmx::TextUniquePtr text;
  text->AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(units.data()),
                                host_length(units.size()));
  return text;
}

void set_units(const std::u16string& units, fmx::Data& result) {
  SetResult(*host_text_of(units), result);
}

}  // namespace

void SetResult(const std::u16string& units, fmx::Data& result) { set_units(units, result); }

void SetResult(HostUnits&& units, fmx::Data& result) {
  const fmx::TextUniquePtr text = host_text_of({units.units.get(), units.size});
  // Released before the host copies the text into the result: one copy less at the peak.
  units.units.reset();
  units.size = 0;
  SetResult(*text, result);
}

void SetResult(const std::wstring& wide, fmx::Data& result) {
  std::u16string units(utf16_length(wide), u'\0');
  put_utf16(wide, units.data());
  set_units(units, result);
}

void SetResult(const std::vector<std::wstring>& lines, fmx::Data& result) {
  // An empty list is handled apart because size() - 1 would wrap. Lines "ab", "c" and "" need 2
  // separators and 3 units, 5 in all.
  std::size_t total = lines.empty() ? 0 : lines.size() - 1;
  for (const auto& line : lines) total += utf16_length(line);
  std::u16string units(total, u'\0');
  char16_t* out = units.data();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) *out++ = u'\r';
    out = put_utf16(lines[i], out);
  }
  set_units(units, result);
}

void SetResult(const std::vector<char>& bytes, fmx::Data& result) {
  std::string text(bytes.begin(), bytes.end());
  // Cuts at the first NUL; c_str() supplies one at the end when the bytes hold none.
  text.resize(std::strlen(text.c_str()));
  SetResult(text, result);
}

void SetResult(const std::vector<unsigned char>& bytes, fmx::Data& result) {
  SetResult(std::vector<char>(bytes.begin(), bytes.end()), result);
}

void SetResult(const VLStringList& list, fmx::Data& result) {
  std::string joined;
  for (std::size_t i = 0; i < list.values.size(); ++i) {
    if (i) joined += '\r';
    joined += list.values[i];
  }
  SetResult(joined, result);
}

void SetResultAsDoubleAsText(double number, fmx::Data& result) {
  std::ostringstream out;
  // Keeps the decimal point whatever the global locale. The stream's default of six significant
  // digits applies: 1234567 comes out as 1.23457e+06.
  out.imbue(std::locale::classic());
  out << number;
  SetResult(out.str(), result);
}

fmx::errcode TextConstantFunction(const std::wstring& text, fmx::Data& result) noexcept {
  // An exception leaving a noexcept function would end the process, so the work runs inside
  // code_of.
  return code_of([&] { SetResult(text, result); });
}
