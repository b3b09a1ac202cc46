/*
 * Converts UTF-8 text into the bytes to be written, and picks the encoding name that suits the
 * file they go to. The conversion builds everything in memory and raises on the first failure. A
 * caller that appends asks encoding_for_appending first and passes the name it gets to
 * EncodeTextFromUTF8.
 */
#include "files/text_output.h"

#include <iconv.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <string_view>

#include "core/errors.h"
#include "core/iconv_handle.h"
#include "files/piece_decoding.h"

std::vector<char> EncodeTextFromUTF8(const std::string& text, const std::string& to) {
  auto cd = open_conversion(to, "UTF-8");
  // A first guess that may prove too small: 10 bytes of text get 31.
  std::vector<char> out(text.size() + text.size() / 2 + 16);
  char* in = const_cast<char*>(text.data());
  std::size_t in_left = text.size();
  std::size_t used = 0;
  // The last round, with no input, writes any closing shift sequence.
  for (bool flushing = false;;) {
    char* dst = out.data() + used;
    std::size_t dst_left = out.size() - used;
    std::size_t rc = flushing ? iconv(cd.get(), nullptr, nullptr, &dst, &dst_left)
                              : iconv(cd.get(), &in, &in_left, &dst, &dst_left);
    // Updated after a failed round too: with E2BIG, the output so far is good and the next round
    // goes on behind it.
    used = out.size() - dst_left;
    if (rc != static_cast<std::size_t>(-1)) {
      if (flushing) break;
      flushing = true;
      continue;
    }
    if (errno != E2BIG) throw VLPlugin_Exception(errno);
    // Growing may move the buffer, which is why dst is worked out anew from used in each round.
    out.resize(out.size() * 2);
  }
  out.resize(used);
  return out;
}

std::string encoding_for_appending(const boost::filesystem::path& path, const std::string& encoding) {
  std::ifstream file(path.string(), std::ios::binary);
  char head[4];
  file.read(head, sizeof head);
  const auto got = static_cast<std::size_t>(file.gcount());
  if (got == 0) return encoding;  // missing or empty: the mark goes at the start
  auto order = vl_files::marked_byte_order(encoding, std::string_view(head, got));
  return order ? order->ordered : encoding;
}

int TestTextEncoding(const std::string& name) noexcept {
  // The name is given as both source and target, so it must work for reading and for writing.
  iconv_t cd = iconv_open(name.c_str(), name.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return errno;
  iconv_close(cd);
  return 0;
}
