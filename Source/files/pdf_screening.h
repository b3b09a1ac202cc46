// Checks of a PDF made before PoDoFo 0.9.8 parses it, for two kinds of damage the library
// cannot take:
// - dictionaries nested thousands deep: its tokenizer recurses once a level (the stack
//   overflows; below that the time grows with the cube of the depth). Its own guard stops
//   arrays at 256 levels; dictionaries stop here at the same depth, looked for at every
//   offset of the file (an object may start anywhere the cross-reference table says) and in
//   every decoded object stream.
// - an object or cross-reference stream whose predictor rows its decoder refuses: it then
//   leaves zlib's inflater started, some 7 KiB lost for each such call.
// - an encryption dictionary lacking a key of the standard security handler: it reads the
//   key without looking, and ends the host.
// Each raises a PdfError. Every call belongs inside a PdfLibraryScope (files/pdf_library.h).
#pragma once

#include <cstddef>
#include <vector>

#include <boost/filesystem/path.hpp>

// The deepest dictionary nesting a document may hold; deeper raises ePdfError_BrokenFile.
inline constexpr int kMaxPdfDictionaryNesting = 256;

// Follows the nesting of dictionaries over bytes fed in pieces, as deep as a parse starting
// at any offset could find it: every "<<" followed by a key opens a level, every ">>" closes
// one, whatever strings, comments or stream data they stand in.
class DictionaryNesting {
 public:
  void feed(const char* data, std::size_t size);
  // The deepest run of levels seen so far.
  int deepest() const { return deepest_; }

 private:
  enum class State { kText, kLess, kOpened, kComment, kGreater };
  State state_ = State::kText;
  bool space_since_open_ = false;
  int depth_ = 0;
  int lowest_ = 0;
  int deepest_ = 0;
};

// Raise the PdfError of the first damage found; a document PoDoFo cannot parse at all is left
// for the load to report.
void screen_pdf(const boost::filesystem::path& path);
void screen_pdf(const std::vector<char>& bytes);
