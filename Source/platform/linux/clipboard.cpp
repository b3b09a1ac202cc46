/*
 * Keeps clipboard contents in a map from type to bytes. Each function converts the type to UTF-8
 * for the key. Text and file calls share the same entries, so bytes placed as a file can be read
 * as text when they are valid UTF-8.
 */
#include "platform/linux/clipboard.h"

#include <cstring>
#include <map>
#include <mutex>

#include "core/encoding.h"
#include "platform/linux/wide_text.h"

namespace {

class Pasteboard {
 public:
  // Returns a copy made under the lock, so no caller holds a reference into the map.
  std::vector<unsigned char> data(const std::string& type) {
    std::lock_guard<std::mutex> guard(mutex_);
    const auto found = items_.find(type);
    return found == items_.end() ? std::vector<unsigned char>() : found->second;
  }
  void set_data(std::vector<unsigned char> bytes, const std::string& type) {
    std::lock_guard<std::mutex> guard(mutex_);
    items_[type] = std::move(bytes);
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::vector<unsigned char>> items_;
};

// Process-wide, as a desktop clipboard is: every thread sees what another placed.
Pasteboard& general_pasteboard() {
  static Pasteboard pasteboard;
  return pasteboard;
}

}  // namespace

std::string ClipboardText(const std::wstring& type) {
  const auto bytes = general_pasteboard().data(UTF8FromWide(type));
  std::string text(bytes.begin(), bytes.end());
  if (!IsValidUTF8(text)) return {};
  // The check above covers bytes behind the first zero too: "ab", a zero and an invalid byte give
  // empty text, not "ab".
  text.resize(std::strlen(text.c_str()));
  return text;
}

bool SetClipboardText(const std::string& text, const std::wstring& type) {
  general_pasteboard().set_data(std::vector<unsigned char>(text.begin(), text.end()),
                                UTF8FromWide(type));
  return true;
}

std::vector<unsigned char> ClipboardFile(const std::wstring& type) {
  return general_pasteboard().data(UTF8FromWide(type));
}

bool SetClipboardFile(const std::vector<unsigned char>& bytes, const std::wstring& type) {
  general_pasteboard().set_data(bytes, UTF8FromWide(type));
  return true;
}
