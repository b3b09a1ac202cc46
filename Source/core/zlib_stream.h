// The "ZLIB" container stream: one gzip member around a deflate stream. Compression and
// inflation leave a failing zlib status in the thread's last error (the first non-zero code
// of a call wins) and answer empty bytes then; neither raises.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

// The whole input as one gzip member (level 9, 15-bit window, zlib's default header).
std::vector<char> CompressContainerStream(std::vector<char> bytes);

// The content of a gzip- or zlib-framed stream. Gzip members that follow one another are
// decoded one after the other; other bytes after the stream are ignored. Input that ends
// before the stream's end, and content of 4 GiB or more (which no container or text holds),
// are failures (Z_BUF_ERROR); decoding stops as soon as the content passes that size.
std::vector<char> UncompressContainerStream(std::vector<char> bytes);

// The same reading of a stream that arrives in pieces: each piece of content goes to the
// sink as soon as it is inflated. A failure records its status as UncompressContainerStream
// does and makes feed or finish answer false; what the sink received is then no content.
class ContainerStreamInflater {
 public:
  using Sink = std::function<void(const char* bytes, std::size_t size)>;
  explicit ContainerStreamInflater(Sink sink);
  ~ContainerStreamInflater();
  ContainerStreamInflater(const ContainerStreamInflater&) = delete;
  ContainerStreamInflater& operator=(const ContainerStreamInflater&) = delete;

  // The stream's next bytes; pieces may have any size.
  bool feed(const char* bytes, std::size_t size);
  // The input has ended: false when it ended inside the stream.
  bool finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};
