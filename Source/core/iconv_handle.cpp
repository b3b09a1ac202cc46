#include "core/iconv_handle.h"

#include <cctype>
#include <cerrno>
#include <utility>
#include <vector>

#include "core/errors.h"

namespace {

constexpr std::size_t kKeptPerThread = 8;

struct Kept {
  std::string to, from;
  iconv_t cd;
};

// Set when the thread's pool is gone (at the thread's end): a conversion released after it
// is closed. A plain flag stays readable while the thread's other objects are destroyed.
thread_local bool t_pool_gone = false;

struct Pool {
  std::vector<Kept> kept;  // the most recently returned last
  ~Pool() {
    for (const auto& k : kept) iconv_close(k.cd);
    t_pool_gone = true;
  }
};

Pool& pool() {
  thread_local Pool p;
  return p;
}

// Reading UTF-16, UTF-32 or UCS-2 whose byte order a mark gives, iconv keeps the order of
// the last mark it saw through a reset: such a conversion is never reused.
bool keeps_state_past_reset(const std::string& from) {
  const std::string name = normalized_encoding_name(from);
  return name == "UTF16" || name == "UTF32" || name == "UNICODE" || name == "CSUNICODE";
}

}  // namespace

std::string normalized_encoding_name(const std::string& encoding) {
  std::string name;
  for (std::size_t i = 0; i < encoding.size(); ++i) {
    const char c = encoding[i];
    if (c == '/' && i + 1 < encoding.size() && encoding[i + 1] == '/') break;
    if (c == '-' || c == '_') continue;
    name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return name;
}

IconvHandle::IconvHandle(IconvHandle&& other) noexcept
    : cd_(std::exchange(other.cd_, kNone)), to_(std::move(other.to_)), from_(std::move(other.from_)) {}

IconvHandle& IconvHandle::operator=(IconvHandle&& other) noexcept {
  if (this != &other) {
    release();
    cd_ = std::exchange(other.cd_, kNone);
    to_ = std::move(other.to_);
    from_ = std::move(other.from_);
  }
  return *this;
}

IconvHandle::~IconvHandle() { release(); }

void IconvHandle::release() noexcept {
  if (cd_ == kNone) return;
  const iconv_t cd = std::exchange(cd_, kNone);
  if (t_pool_gone || keeps_state_past_reset(from_)) {
    iconv_close(cd);
    return;
  }
  try {
    auto& kept = pool().kept;
    if (kept.size() == kKeptPerThread) {
      iconv_close(kept.front().cd);
      kept.erase(kept.begin());
    }
    kept.push_back({std::move(to_), std::move(from_), cd});
  } catch (...) {  // no memory to keep it: closed instead
    iconv_close(cd);
  }
}

IconvHandle open_conversion(const std::string& to, const std::string& from) {
  auto& kept = pool().kept;
  for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
    if (it->to != to || it->from != from) continue;
    const iconv_t cd = it->cd;
    kept.erase(std::next(it).base());
    // Back to the initial state: no shift state, no half character, a new mark to write.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return IconvHandle(cd, to, from);
  }
  const iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) throw VLPlugin_Exception(errno);
  return IconvHandle(cd, to, from);
}
