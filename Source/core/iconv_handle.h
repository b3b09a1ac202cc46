// iconv conversions, kept open by each thread for its later calls: opening one looks the
// converter up under the C library's global lock, which held threads reading and writing
// text files back. A conversion is lent to one user at a time (a nested use of the same
// pair gets one of its own) and is reset to its initial state before it is lent again.
#pragma once

#include <iconv.h>

#include <string>

class IconvHandle {
 public:
  IconvHandle() noexcept = default;
  IconvHandle(IconvHandle&& other) noexcept;
  IconvHandle& operator=(IconvHandle&& other) noexcept;
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  // Gives the conversion back to the thread (or closes it).
  ~IconvHandle();

  iconv_t get() const noexcept { return cd_; }
  explicit operator bool() const noexcept { return cd_ != kNone; }

 private:
  friend IconvHandle open_conversion(const std::string& to, const std::string& from);
  IconvHandle(iconv_t cd, std::string to, std::string from) noexcept
      : cd_(cd), to_(std::move(to)), from_(std::move(from)) {}
  void release() noexcept;

  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
  iconv_t cd_ = kNone;
  std::string to_, from_;
};

// A conversion from `from` to `to` in its initial state: one the thread kept, or a new one.
// Raises VLPlugin_Exception with the errno when iconv cannot convert between the two.
IconvHandle open_conversion(const std::string& to, const std::string& from);

// The encoding name in upper case without '-' and '_', options after "//" dropped:
// "Shift_JIS" -> "SHIFTJIS", "utf-16//IGNORE" -> "UTF16".
std::string normalized_encoding_name(const std::string& encoding);
