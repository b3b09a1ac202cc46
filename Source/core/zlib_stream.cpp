#include "core/zlib_stream.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "core/record_error.h"

namespace {

constexpr int kCompressionLevel = 9;
constexpr int kGzipWindowBits = 31;        // 15-bit window, gzip framing
constexpr int kAutoDetectWindowBits = 47;  // 15-bit window, gzip or zlib header detected
constexpr int kMemoryLevel = 8;
constexpr uInt kInflateStep = 8192;
constexpr std::size_t kReservedExpansion = 4;  // room reserved beyond it grows with output
// Inflated bytes become a container stream or a text, which hold less than 4 GiB.
constexpr std::size_t kMaxOutput = UINT32_MAX;

bool starts_gzip_member(const Bytef* p, std::size_t left) {
  return left >= 2 && p[0] == 0x1f && p[1] == 0x8b;
}

// A gzip member ends in its content's size modulo 2^32, which anyone can write: a hint for
// the room to reserve, never more than a few times the input.
std::size_t expected_size(const std::vector<char>& gz) {
  constexpr std::size_t kMinimumMember = 18;
  if (gz.size() < kMinimumMember ||
      !starts_gzip_member(reinterpret_cast<const Bytef*>(gz.data()), gz.size())) {
    return 0;
  }
  const auto* size = reinterpret_cast<const unsigned char*>(gz.data() + gz.size() - 4);
  const std::size_t stated = size[0] | size[1] << 8 | size[2] << 16 | std::size_t{size[3]} << 24;
  return std::min(stated, gz.size() * kReservedExpansion);
}

void record_failure(int status) { record_error(static_cast<fmx::errcode>(status)); }

// Owns an initialised z_stream; `end` releases it early and answers zlib's status.
class ZStream {
 public:
  using EndFunction = int (*)(z_streamp);
  explicit ZStream(EndFunction end) : end_(end) {}
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;
  ~ZStream() {
    if (active_) end_(&stream);
  }
  void started() { active_ = true; }
  int end() {
    active_ = false;
    return end_(&stream);
  }

  z_stream stream{};

 private:
  EndFunction end_;
  bool active_ = false;
};

}  // namespace

std::vector<char> CompressContainerStream(std::vector<char> bytes) {
  ZStream zs(deflateEnd);
  int status = deflateInit2(&zs.stream, kCompressionLevel, Z_DEFLATED, kGzipWindowBits,
                            kMemoryLevel, Z_DEFAULT_STRATEGY);
  if (status != Z_OK) {
    record_failure(status);
    return {};
  }
  zs.started();

  // deflateBound covers the gzip header and trailer, so one Z_FINISH call must end the
  // stream. zlib counts in 32 bits per call: larger buffers are refused.
  const uLong room = deflateBound(&zs.stream, static_cast<uLong>(bytes.size()));
  if (bytes.size() > UINT_MAX || room > UINT_MAX) {
    record_failure(Z_BUF_ERROR);
    return {};
  }
  std::vector<char> out(room);
  zs.stream.next_in = reinterpret_cast<Bytef*>(bytes.data());
  zs.stream.avail_in = static_cast<uInt>(bytes.size());
  zs.stream.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.stream.avail_out = static_cast<uInt>(room);

  status = deflate(&zs.stream, Z_FINISH);
  const uLong produced = zs.stream.total_out;
  const int end_status = zs.end();
  if (status != Z_STREAM_END) {
    record_failure(status == Z_OK ? Z_BUF_ERROR : status);
    return {};
  }
  if (end_status != Z_OK) {
    record_failure(end_status);
    return {};
  }
  out.resize(produced);
  return out;
}

std::vector<char> UncompressContainerStream(std::vector<char> bytes) {
  ZStream zs(inflateEnd);
  int status = inflateInit2(&zs.stream, kAutoDetectWindowBits);
  if (status != Z_OK) {
    record_failure(status);
    return {};
  }
  zs.started();
  if (bytes.empty()) return {};

  // Input is fed in pieces zlib's 32-bit counts can hold.
  auto* next = reinterpret_cast<Bytef*>(bytes.data());
  std::size_t left = bytes.size();
  auto feed = [&] {
    const auto piece = static_cast<uInt>(std::min<std::size_t>(left, UINT_MAX));
    zs.stream.next_in = next;
    zs.stream.avail_in = piece;
    next += piece;
    left -= piece;
  };
  const bool gzip = starts_gzip_member(next, left);
  feed();

  // The room the trailer states (capped) is inflated into in as few calls as zlib allows;
  // beyond it the buffer doubles, linear time overall. It never holds more than one byte past
  // the host limit, which marks an output that is too large.
  constexpr std::size_t kOutputLimit = kMaxOutput + 1;
  std::vector<char> out(std::min(expected_size(bytes) + kInflateStep, kOutputLimit));
  std::size_t filled = 0;
  for (;;) {
    if (filled == out.size()) {
      if (filled >= kOutputLimit) {
        record_failure(Z_BUF_ERROR);
        return {};
      }
      out.resize(std::min(std::max(filled * 2, filled + kInflateStep), kOutputLimit));
    }
    const auto room = static_cast<uInt>(std::min<std::size_t>(out.size() - filled, UINT_MAX));
    zs.stream.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    zs.stream.avail_out = room;
    status = inflate(&zs.stream, Z_SYNC_FLUSH);
    filled += room - zs.stream.avail_out;
    if (status == Z_STREAM_END) {
      // Concatenated gzip members (cat a.gz b.gz, pigz, bgzip) are one content, as zcat
      // reads them; other bytes after the stream are padding.
      if (zs.stream.avail_in < 2 && left > 0) {
        // Both bytes of the next header must be seen at once.
        next -= zs.stream.avail_in;
        left += zs.stream.avail_in;
        feed();
      }
      if (!gzip || !starts_gzip_member(zs.stream.next_in, zs.stream.avail_in)) break;
      status = inflateReset(&zs.stream);
    }
    if (status != Z_OK) {
      record_failure(status);
      return {};
    }
    if (zs.stream.avail_in == 0) {
      if (left == 0) {
        // The input ended inside the stream: inflate could make no further progress.
        record_failure(Z_BUF_ERROR);
        return {};
      }
      feed();
    }
  }
  status = zs.end();
  if (status != Z_OK) {
    record_failure(status);
    return {};
  }
  if (filled > kMaxOutput) {
    record_failure(Z_BUF_ERROR);
    return {};
  }
  out.resize(filled);
  return out;
}

struct ContainerStreamInflater::State {
  explicit State(Sink s) : sink(std::move(s)) {}
  Sink sink;
  ZStream zs{inflateEnd};
  bool failed = false;
  bool started = false;   // the first bytes were seen: gzip framing or not is known
  bool gzip = false;
  bool ended = false;     // a stream end was reached
  bool done = false;      // the content is complete; later bytes are ignored
  unsigned char held = 0;  // one byte after a member's end, waiting for the next
  bool holding = false;
  std::size_t produced = 0;
  std::vector<Bytef> out = std::vector<Bytef>(256 * 1024);

  bool fail(int status) {
    record_failure(status);
    failed = true;
    return false;
  }

  // Inflates what zlib holds as input until it needs more or the content is complete.
  bool run() {
    while (!done && zs.stream.avail_in > 0) {
      if (ended) {
        // Concatenated gzip members are one content; other bytes after the stream are
        // padding. Both bytes of the next header must be seen at once.
        if (zs.stream.avail_in < 2) return true;
        if (!gzip || !starts_gzip_member(zs.stream.next_in, zs.stream.avail_in)) {
          done = true;
          return true;
        }
        const int reset = inflateReset(&zs.stream);
        if (reset != Z_OK) return fail(reset);
        ended = false;
      }
      zs.stream.next_out = out.data();
      zs.stream.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&zs.stream, Z_SYNC_FLUSH);
      const std::size_t made = out.size() - zs.stream.avail_out;
      produced += made;
      if (produced > kMaxOutput) return fail(Z_BUF_ERROR);
      if (made > 0) sink(reinterpret_cast<const char*>(out.data()), made);
      if (status == Z_STREAM_END) {
        ended = true;
      } else if (status != Z_OK) {
        return fail(status);
      }
    }
    return true;
  }
};

ContainerStreamInflater::ContainerStreamInflater(Sink sink)
    : state_(std::make_unique<State>(std::move(sink))) {
  const int status = inflateInit2(&state_->zs.stream, kAutoDetectWindowBits);
  if (status != Z_OK) {
    state_->fail(status);
    return;
  }
  state_->zs.started();
}

ContainerStreamInflater::~ContainerStreamInflater() = default;

bool ContainerStreamInflater::feed(const char* bytes, std::size_t size) {
  State& st = *state_;
  if (st.failed) return false;
  auto* next = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
  while (size > 0 && !st.done) {
    if (!st.started || st.holding) {
      // A lone byte (the first of the stream, or one after a member's end) is joined with
      // the next one, so that a header is always seen whole.
      unsigned char pair[2] = {st.holding ? st.held : *next, 0};
      if (!st.holding) {
        ++next;
        --size;
        if (size == 0) {
          st.held = pair[0];
          st.holding = true;
          return true;
        }
      }
      pair[1] = *next++;
      --size;
      st.holding = false;
      if (!st.started) {
        st.started = true;
        st.gzip = starts_gzip_member(pair, 2);
      }
      st.zs.stream.next_in = pair;
      st.zs.stream.avail_in = 2;
      if (!st.run()) return false;
      if (st.zs.stream.avail_in == 1) {
        st.held = *st.zs.stream.next_in;
        st.holding = true;
      }
      continue;
    }
    const auto piece = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    st.zs.stream.next_in = next;
    st.zs.stream.avail_in = piece;
    next += piece;
    size -= piece;
    if (!st.run()) return false;
    if (st.zs.stream.avail_in == 1 && !st.done) {
      // A member ended one byte before the piece did.
      st.held = *st.zs.stream.next_in;
      st.holding = true;
    }
  }
  return true;
}

bool ContainerStreamInflater::finish() {
  State& st = *state_;
  if (st.failed) return false;
  if (st.holding && !st.ended && !st.done) {
    // The stream's only byte, or the last byte inside a member.
    Bytef last = st.held;
    st.holding = false;
    if (!st.started) {
      st.started = true;
      st.gzip = false;
    }
    st.zs.stream.next_in = &last;
    st.zs.stream.avail_in = 1;
    if (!st.run()) return false;
  }
  // No input at all is no content; input that ends inside the stream is a failure.
  if (st.started && !st.ended && !st.done) return st.fail(Z_BUF_ERROR);
  const int status = st.zs.end();
  if (status != Z_OK) return st.fail(status);
  return true;
}
