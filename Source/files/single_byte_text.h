// Files in a single-byte encoding read straight into UTF-16 units, without UTF-8 between.
#pragma once

#include <optional>
#include <string>

#include <boost/filesystem/path.hpp>

#include "core/results.h"

// The whole file as UTF-16 units when the selected encoding is one of the single-byte
// families (ISO-8859-n, Latin-n, Windows code pages 1250-1254, 1256, 1257, KOI8-R/U) and
// every byte of the file has a character in it: the units a whole-file read as UTF-8 gives.
// Nothing otherwise (also for a missing or empty file), and the caller reads as before.
std::optional<HostUnits> ReadSingleByteFileAsUTF16(const boost::filesystem::path& path);
