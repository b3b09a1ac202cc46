// The "ZLIB" container stream: one gzip member around a deflate stream. Compression and
// inflation leave a failing zlib status in the thread's last error (the first non-zero code
// of a call wins) and answer empty bytes then; neither raises.
#pragma once

#include <vector>

// The whole input as one gzip member (level 9, 15-bit window, zlib's default header).
std::vector<char> CompressContainerStream(std::vector<char> bytes);

// The content of a gzip- or zlib-framed stream (first member only; bytes after it are
// ignored). Input that ends before the stream's end is a failure (Z_BUF_ERROR).
std::vector<char> UncompressContainerStream(std::vector<char> bytes);
