/*
 * Turns string ids and function numbers into UTF-16 text taken from the bundle's strings. Both
 * Do_GetString forms map the id and load through Sub_LoadString into a bounded buffer; the form
 * for function numbers then cuts out the name, prototype or description.
 */
#include "core/plugin/plugin_strings.h"

#include <algorithm>
#include <array>

#include "core/encoding.h"
#include "platform/linux/bundle_strings.h"

namespace {

constexpr char kDescriptionKey[] = "PLUGIN_DESCRIPTION_STRING_ID";
constexpr char kBuiltInDescription[] =
    "Version: %@\n\nThis plug-in provides additional functionality for Velmora from Orvind.";
constexpr std::size_t kFunctionStringUnits = 4096;

// Function numbers pass through here as well, so 129 and 131 cannot have function strings of their
// own.
uint32_t map_host_string_id(uint32_t id) {
  if (id == 129) return kDescriptionStringId;
  if (id == 131) return 1;
  return id;
}

std::u16string utf16_of(const std::string& utf8) {
  const std::vector<char> bytes = ConvertTextEncoding(utf8.data(), utf8.size(), "UTF-16LE", "UTF-8");
  std::u16string units(bytes.size() / 2, u'\0');
  // The low byte comes first: 0x41 0x00 becomes 0x0041. The unsigned casts keep a byte of 0x80 or
  // above from setting the upper bits.
  for (std::size_t i = 0; i < units.size(); ++i)
    units[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                     (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  return units;
}

}  // namespace

std::u16string LocalisedString(uint32_t id) {
  if (id == kDescriptionStringId || id == 129) {
    std::string text = BundleString(kDescriptionKey, kBuiltInDescription);
    if (auto at = text.find("%@"); at != std::string::npos) text.replace(at, 2, kPluginVersion);
    return utf16_of(text);
  }
  return utf16_of(BundleString(std::to_string(id), ""));
}

std::u16string CutFunctionString(const std::u16string& s, int kind) {
  const std::size_t bar = s.find(u'|');
  const std::size_t parameters = s.find(u" (");
  // npos is the largest size_t, so std::min picks whichever mark exists, and with neither the name
  // is the whole string. "Name (a)|Text" gives "Name", "Name (a)" and "Text".
  switch (kind) {
    case kStringName:
      return s.substr(0, std::min(bar, parameters));
    case kStringPrototype:
      return s.substr(0, bar);
    case kStringDescription:
      return bar == std::u16string::npos ? s : s.substr(bar + 1);
    default:
      return s;
  }
}

int Sub_LoadString(uint32_t id, fmx::unichar16* buffer, uint64_t size) {
  if (buffer == nullptr || size < 2) return 0;
  const std::u16string text = LocalisedString(id);
  // size counts units, not bytes: 4096 takes at most 4095 and the NUL.
  const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(text.size(), size - 1));
  std::copy_n(text.begin(), count, buffer);
  buffer[count] = 0;
  return 0;
}

void Do_GetString(uint32_t id, uint64_t /*language*/, uint64_t size, fmx::unichar16* buffer) {
  Sub_LoadString(map_host_string_id(id), buffer, size);
}

void Do_GetString(int16_t number, fmx::Text& text, int kind) {
  std::array<fmx::unichar16, kFunctionStringUnits> buffer{};
  // Going through uint16_t keeps a negative number from widening to a huge id: -1 is looked up as
  // 65535.
  Sub_LoadString(map_host_string_id(static_cast<uint16_t>(number)), buffer.data(), buffer.size());
  std::u16string whole(reinterpret_cast<const char16_t*>(buffer.data()));
  const std::u16string piece = CutFunctionString(whole, kind);
  text.AssignUnicodeWithLength(reinterpret_cast<const fmx::unichar16*>(piece.data()),
                               static_cast<uint32_t>(piece.size()));
}
