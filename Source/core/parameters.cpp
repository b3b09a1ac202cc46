#include "core/parameters.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <locale>
#include <sstream>
#include <vector>

#include "core/encoding.h"
#include "core/errors.h"

namespace {

bool present(const fmx::DataVect& parameters, uint32_t i) { return i < parameters.Size(); }

// Runs a read of a present parameter; a missing parameter or a host failure gives the
// default instead.
template <class T, class Read>
T read_or(const fmx::DataVect& parameters, uint32_t i, T default_value, Read&& read) {
  try {
    if (!present(parameters, i)) return default_value;
    return read();
  } catch (const std::exception&) {
    return default_value;
  }
}

}  // namespace

// A host failure reads as no zero, as the text reader reads it as empty text; running out
// of memory is the call's failure.
bool HoldsZeroUnit(const fmx::Text& text) {
  uint32_t size = 0;
  try {
    size = text.GetSize();
  } catch (const std::exception&) {
    return false;
  }
  std::vector<fmx::unichar16> units(size);
  try {
    if (size > 0) text.GetUnicode(units.data(), 0, size);
  } catch (const std::exception&) {
    return false;
  }
  return std::find(units.begin(), units.end(), fmx::unichar16{0}) != units.end();
}

bool ParameterAsBoolean(const fmx::DataVect& parameters, uint32_t i, bool default_value) {
  return read_or(parameters, i, default_value, [&] { return parameters.AtAsBoolean(i); });
}

double ParameterAsDouble(const fmx::DataVect& parameters, uint32_t i, bool default_value) {
  return read_or(parameters, i, default_value ? 1.0 : 0.0,
                 [&] { return parameters.AtAsNumber(i).AsFloat(); });
}

int64_t ParameterAsLong(const fmx::DataVect& parameters, uint32_t i, uint64_t default_value) {
  return read_or(parameters, i, static_cast<int64_t>(default_value),
                 [&] { return static_cast<int64_t>(parameters.AtAsNumber(i).AsLong()); });
}

int64_t ParameterAsIndex(const fmx::DataVect& parameters, uint32_t i, uint64_t default_value) {
  return ParameterAsLong(parameters, i, default_value) - 1;
}

std::string ParameterAsUTF8String(const fmx::DataVect& parameters, uint32_t i,
                                  const std::string& default_value) {
  const fmx::Text* text = read_or<const fmx::Text*>(parameters, i, nullptr,
                                                    [&] { return &parameters.AtAsText(i); });
  if (text == nullptr) return default_value;
  return TextAsUTF8String(*text);
}

UTF8Buffer ParameterAsUTF8Buffer(const fmx::DataVect& parameters, uint32_t i) {
  const fmx::Text* text = read_or<const fmx::Text*>(parameters, i, nullptr,
                                                    [&] { return &parameters.AtAsText(i); });
  if (text == nullptr) return {};
  return TextAsUTF8Buffer(*text);
}

bool ParameterAsUTF8Pieces(const fmx::DataVect& parameters, uint32_t i,
                           const std::function<void(const char* bytes, std::size_t size)>& sink) {
  if (!present(parameters, i)) return true;
  bool handed = false;
  // A host failure ends the text where it came, as the whole text reads as empty then; what
  // the sink raises is the caller's.
  const auto host = [&](auto&& host_call) {
    try {
      host_call();
      return true;
    } catch (const std::exception&) {
      return false;
    }
  };
  const fmx::Text* text = nullptr;
  uint32_t size = 0;
  if (!host([&] { text = &parameters.AtAsText(i), size = text->GetSize(); })) return true;
  constexpr uint32_t kUnits = 1u << 16;
  std::vector<fmx::unichar16> units(std::min(size, kUnits));
  std::vector<char> bytes(4 * units.size() + 1);
  for (uint32_t at = 0; at < size;) {
    uint32_t amount = std::min(size - at, kUnits);
    if (!host([&] { text->GetUnicode(units.data(), at, amount); })) return !handed;
    // The text ends at its first U+0000, as the whole text is read.
    const auto zero = std::find(units.begin(), units.begin() + amount, fmx::unichar16{0});
    const bool ends = zero != units.begin() + amount;
    if (ends) {
      amount = static_cast<uint32_t>(zero - units.begin());
    } else if (amount < size - at && units[amount - 1] >= 0xD800 && units[amount - 1] <= 0xDBFF) {
      --amount;  // a surrogate pair stays in one piece: its halves apart convert otherwise
    }
    if (amount > 0) {
      bytes[0] = '\0';
      if (!host([&] {
            text->GetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), at, amount,
                           fmx::Text::kEncoding_UTF8);
          }))
        return !handed;
      const std::size_t length = strnlen(bytes.data(), bytes.size());
      if (length > 0) {
        handed = true;
        sink(bytes.data(), length);
      }
    }
    if (ends) break;
    at += amount;
  }
  return true;
}

std::wstring ParameterAsWideString(const fmx::DataVect& parameters, uint32_t i,
                                   const std::wstring& default_value) {
  const fmx::Text* text = read_or<const fmx::Text*>(parameters, i, nullptr,
                                                    [&] { return &parameters.AtAsText(i); });
  if (text == nullptr) return default_value;
  uint32_t size = 0;
  if (!read_or(parameters, i, false, [&] { return (size = text->GetSize()), true; }))
    return default_value;
  // Outside the host calls: running out of memory here is the call's failure, not a default.
  std::vector<fmx::unichar16> units(static_cast<std::size_t>(size) + 1, 0);
  if (!read_or(parameters, i, false, [&] { return text->GetUnicode(units.data(), 0, size), true; }))
    return default_value;
  // Up to the first U+0000 (the terminator at the end at the latest).
  return std::wstring(units.begin(), std::find(units.begin(), units.end(), fmx::unichar16{0}));
}

// Read as UTF-8 (the host pairs surrogates itself), so names outside the Basic
// Multilingual Plane survive; the path holds the bytes unchanged.
boost::filesystem::path ParameterAsPath(const fmx::DataVect& parameters, uint32_t i,
                                        const boost::filesystem::path& default_value) {
  const fmx::Text* text = read_or<const fmx::Text*>(parameters, i, nullptr,
                                                    [&] { return &parameters.AtAsText(i); });
  if (text == nullptr) return default_value;
  // Text is read only up to a zero character: such a path would name a folder above the
  // one written (a delete would remove that folder).
  if (HoldsZeroUnit(*text)) throw VLPlugin_Exception(EINVAL);
  return boost::filesystem::path(TextAsUTF8String(*text));
}

std::shared_ptr<VLStringList> ParameterAsStringValueList(const fmx::DataVect& parameters,
                                                         uint32_t i, bool case_sensitive,
                                                         bool keep_empty) {
  return std::make_shared<VLStringList>(ParameterAsUTF8String(parameters, i), "\r",
                                        case_sensitive, keep_empty);
}

std::vector<double> ParameterAsVectorDouble(const fmx::DataVect& parameters, uint32_t i) {
  const VLStringList lines(ParameterAsUTF8String(parameters, i), "\r", true, false);
  std::vector<double> numbers;
  numbers.reserve(lines.size());
  for (const auto& line : lines.values) {
    std::istringstream in(line);
    in.imbue(std::locale::classic());
    double value = 0.0;
    if (!(in >> value)) value = 0.0;
    numbers.push_back(value);
  }
  return numbers;
}

std::string DataAsUTF8String(const fmx::Data& data) { return TextToUTF8(data.GetAsText()); }

int32_t DataAsLong(const fmx::Data& data) { return data.GetAsNumber().AsLong(); }

double DataAsDouble(const fmx::Data& data) { return data.GetAsNumber().AsFloat(); }

void set_name_value_pair(const fmx::DataVect& parameters,
                         std::map<std::string, std::string>& pairs) {
  const uint32_t count = parameters.Size();
  if (count == 0) {
    pairs.clear();
    return;
  }
  const std::string name = ParameterAsUTF8String(parameters, 0);
  const std::string value = ParameterAsUTF8String(parameters, 1);
  if (value.empty() && count == 1) {
    pairs.erase(name);
    return;
  }
  pairs[name] = value;
}
