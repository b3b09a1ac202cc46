// The "ZLIB" container stream: one gzip member around a deflate stream. Compression and
// inflation leave a failing zlib status in the thread's last error (the first non-zero code
// of a call wins) and answer empty bytes then; neither raises.
#pragma once

#include <vector>

// The whole input as one gzip member (level 9, 15-bit window, zlib's default header).
std::vector<char> CompressContainerStream(std::vector<char> bytes);

// The content of a gzip- or zlib-framed stream. Gzip members that follow one another are
// decoded one after the other; other bytes after the stream are ignored. Input that ends
// before the stream's end, and content of 4 GiB or more (which no container or text holds),
// are failures (Z_BUF_ERROR); decoding stops as soon as the content passes that size.
std::vector<char> UncompressContainerStream(std::vector<char> bytes);
