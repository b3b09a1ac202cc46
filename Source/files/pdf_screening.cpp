#include "files/pdf_screening.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>

#include <podofo/podofo.h>

using namespace PoDoFo;

void DictionaryNesting::feed(const char* data, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) {
    const char c = data[i];
    const bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
    switch (state_) {
      case State::kText:
        if (c == '<') state_ = State::kLess;
        if (c == '>') state_ = State::kGreater;
        break;
      case State::kLess:
        state_ = c == '<' ? State::kOpened : c == '>' ? State::kGreater : State::kText;
        space_since_open_ = false;
        break;
      case State::kOpened:
        // A dictionary's first token is a key (or its end); comments count as white space.
        if (c == '/') {
          ++depth_;
          if (depth_ - lowest_ > deepest_) deepest_ = depth_ - lowest_;
          state_ = State::kText;
        } else if (c == '%') {
          state_ = State::kComment;
        } else if (space) {
          space_since_open_ = true;
        } else if (c == '<') {
          // "<<<" holds a second "<<" when nothing stood between.
          state_ = space_since_open_ ? State::kLess : State::kOpened;
          space_since_open_ = false;
        } else {
          state_ = c == '>' ? State::kGreater : State::kText;
        }
        break;
      case State::kComment:
        if (c == '\n' || c == '\r') {
          state_ = State::kOpened;
          space_since_open_ = true;
        }
        break;
      case State::kGreater:
        if (c == '>') {
          --depth_;
          if (depth_ < lowest_) lowest_ = depth_;
          state_ = State::kText;
        } else {
          state_ = c == '<' ? State::kLess : State::kText;
        }
        break;
    }
  }
}

namespace {

void check_nesting(const DictionaryNesting& nesting) {
  if (nesting.deepest() > kMaxPdfDictionaryNesting)
    PODOFO_RAISE_ERROR_INFO(ePdfError_BrokenFile, "dictionaries nested too deep");
}

// PoDoFo's predictor decoder, as far as it refuses rows: a PNG row whose tag byte is 5, or
// one read as the TIFF predictor (tag byte 0xF8) with other than 8 bits a component. A tag
// byte of 0x80 or more ends the tags: the rest is taken as one long row, as PoDoFo does.
class PredictorRows {
 public:
  PredictorRows(int row_bytes, int bits) : row_bytes_(row_bytes), bits_(bits) {}

  // False once a row is refused.
  bool feed(const unsigned char* data, std::size_t size) {
    for (std::size_t i = 0; i < size; ++i) {
      if (tag_next_) {
        predictor_ = static_cast<signed char>(data[i]) + 10;
        tag_next_ = false;
        continue;
      }
      if (predictor_ == 15 || (predictor_ == 2 && bits_ != 8)) return false;
      if (++index_ >= row_bytes_) {
        index_ = 0;
        tag_next_ = predictor_ >= 10;
      }
    }
    return true;
  }

 private:
  const int row_bytes_;
  const int bits_;
  bool tag_next_ = true;
  int predictor_ = -1;
  int index_ = 0;
};

bool is_flate(const PdfObject& filter) {
  return filter.IsName() && (filter.GetName() == PdfName("FlateDecode") || filter.GetName() == PdfName("Fl"));
}

// Whether PoDoFo's flate filter, the first of the stream's filters, would refuse the
// predictor its parameters ask for. Parameters outside what the PDF format allows are
// refused too: PoDoFo's decoder throws on several of them, with the same loss.
bool predictor_refused(const PdfDictionary& stream, const char* data, std::size_t size) {
  const PdfObject* filter = stream.GetKey(PdfName("Filter"));
  if (filter != nullptr && filter->IsArray() && !filter->GetArray().empty()) filter = &filter->GetArray()[0];
  const PdfObject* parameters = stream.GetKey(PdfName("DecodeParms"));
  if (filter == nullptr || !is_flate(*filter) || parameters == nullptr || !parameters->IsDictionary()) return false;
  const PdfDictionary& p = parameters->GetDictionary();
  const auto number = [&](const char* name, pdf_int64 fallback) {
    const PdfObject* value = p.GetKey(PdfName(name));
    return value != nullptr && value->IsNumber() ? value->GetNumber() : fallback;
  };
  const pdf_int64 predictor = number("Predictor", 1);
  if (predictor == 1) return false;
  const pdf_int64 colors = number("Colors", 1);
  const pdf_int64 bits = number("BitsPerComponent", 8);
  const pdf_int64 columns = number("Columns", 1);
  const bool known = predictor == 2 ? bits == 8 : predictor >= 10 && predictor <= 15;
  const bool sane = colors >= 1 && colors <= 32 && columns >= 1 && columns <= (1 << 24) &&
                    (bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16);
  if (!known || !sane || ((columns * colors * bits) >> 3) < 1) return true;
  if (predictor == 2) return false;

  PredictorRows rows(static_cast<int>((columns * colors * bits) >> 3), static_cast<int>(bits));
  z_stream inflater{};
  if (inflateInit(&inflater) != Z_OK) return false;
  const std::unique_ptr<z_stream, int (*)(z_stream*)> end(&inflater, inflateEnd);
  inflater.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
  inflater.avail_in = static_cast<uInt>(size);
  std::array<unsigned char, 16384> out;
  for (;;) {
    inflater.next_out = out.data();
    inflater.avail_out = out.size();
    const int status = inflate(&inflater, Z_NO_FLUSH);
    if (!rows.feed(out.data(), out.size() - inflater.avail_out)) return true;
    // PoDoFo reports a stream that ends early or is damaged itself, with nothing lost.
    if (status != Z_OK || (inflater.avail_in == 0 && inflater.avail_out != 0)) return false;
  }
}

// Streams that screen what PoDoFo decodes while it loads a document (object and
// cross-reference streams) once their data is read, before the parser decodes them. A
// refused stream is kept as the refusal and reads as empty and unfiltered from then on: an
// error raised from inside the parser loses what it was building.
class ScreenedStream : public PdfMemStream {
 public:
  ScreenedStream(PdfObject* parent, EPdfError& refusal) : PdfMemStream(parent), refusal_(refusal) {}

  const char* GetInternalBuffer() const override { return refused_ ? "" : PdfMemStream::GetInternalBuffer(); }
  pdf_long GetInternalBufferSize() const override { return refused_ ? 0 : PdfMemStream::GetInternalBufferSize(); }

 protected:
  void EndAppendImpl() override {
    PdfMemStream::EndAppendImpl();
    if (refused_ || m_pParent == nullptr || !m_pParent->IsDictionary()) return;
    if (predictor_refused(m_pParent->GetDictionary(), GetInternalBuffer(), GetInternalBufferSize())) {
      refuse(ePdfError_InvalidPredictor);
      return;
    }
    char* decoded = nullptr;
    pdf_long length = 0;
    try {
      GetFilteredCopy(&decoded, &length);
    } catch (const PdfError&) {
      return;  // the load reports what it makes of the stream
    }
    const std::unique_ptr<char, void (*)(void*)> owned(decoded, podofo_free);
    DictionaryNesting nesting;
    nesting.feed(decoded, static_cast<std::size_t>(length));
    if (nesting.deepest() > kMaxPdfDictionaryNesting) refuse(ePdfError_BrokenFile);
  }

 private:
  void refuse(EPdfError error) {
    if (refusal_ == ePdfError_ErrOk) refusal_ = error;
    refused_ = true;
    m_pParent->GetDictionary().RemoveKey(PdfName("Filter"));
  }
  EPdfError& refusal_;
  bool refused_ = false;
};

class ScreenedStreams : public PdfVecObjects::StreamFactory {
 public:
  PdfStream* CreateStream(PdfObject* parent) override { return new ScreenedStream(parent, refusal); }
  EPdfError refusal = ePdfError_ErrOk;
};

// A parse of the document's cross-reference data and of the streams read with it (objects
// themselves are read only when asked for), its streams screened. Any other error is the
// load's to report.
void screen_streams(const PdfRefCountedInputDevice& device) {
  ScreenedStreams streams;
  PdfVecObjects objects;
  objects.SetAutoDelete(true);
  objects.SetStreamFactory(&streams);
  try {
    PdfParser parser(&objects);
    parser.ParseFile(device, true);
  } catch (const PdfError&) {
  }
  if (streams.refusal != ePdfError_ErrOk) PODOFO_RAISE_ERROR(streams.refusal);
}

// The offsets at which a text stands in bytes read in pieces.
class TextFinder {
 public:
  explicit TextFinder(std::string text) : text_(std::move(text)) {}
  void feed(const char* data, std::size_t size, pdf_long offset) {
    const std::string window = carry_ + std::string(data, size);
    const pdf_long start = offset - static_cast<pdf_long>(carry_.size());
    for (auto at = window.find(text_); at != std::string::npos; at = window.find(text_, at + 1))
      found.push_back(start + static_cast<pdf_long>(at));
    carry_ = window.substr(window.size() - std::min(window.size(), text_.size() - 1));
  }
  std::vector<pdf_long> found;

 private:
  const std::string text_;
  std::string carry_;
};

// Reads the whole device of `size` bytes in pieces, handing each to the reader with its
// offset.
template <class Reader>
void read_all(const PdfRefCountedInputDevice& device, pdf_long size, Reader&& reader) {
  device.Device()->Seek(0);
  std::array<char, 65536> piece;
  for (pdf_long offset = 0; offset < size;) {
    const auto want = static_cast<std::streamsize>(std::min<pdf_long>(piece.size(), size - offset));
    const std::streamoff got = device.Device()->Read(piece.data(), want);
    if (got <= 0) return;
    reader(piece.data(), static_cast<std::size_t>(got), offset);
    offset += got;
  }
}

// The value after the offset, as PoDoFo's tokenizer reads it; null when it reads none.
std::unique_ptr<PdfVariant> value_at(const PdfRefCountedInputDevice& device, pdf_long offset) {
  try {
    device.Device()->Seek(offset);
    PdfTokenizer tokenizer(device, PdfRefCountedBuffer(4096));
    auto value = std::make_unique<PdfVariant>();
    tokenizer.GetNextVariant(*value, nullptr);
    return value;
  } catch (const PdfError&) {
    return nullptr;
  }
}

// PoDoFo 0.9.8 takes the standard security handler's keys from the encryption dictionary
// without looking whether they are there: one missing, or a reference to nothing, ends the
// host. Such a dictionary is refused; the keys must be direct values.
void check_encryption(const PdfDictionary& encryption) {
  const PdfObject* filter = encryption.GetKey(PdfName("Filter"));
  if (filter == nullptr || !filter->IsName() || filter->GetName() != PdfName("Standard")) return;
  const auto direct = [&](const char* key) {
    const PdfObject* value = encryption.GetKey(PdfName(key));
    return value != nullptr && !value->IsReference();
  };
  const auto at_least = [&](const char* key, pdf_int64 level) {
    const PdfObject* value = encryption.GetKey(PdfName(key));
    return value != nullptr && value->IsNumber() && value->GetNumber() >= level;
  };
  bool complete = direct("V") && direct("R") && direct("P") && direct("O") && direct("U");
  if (at_least("V", 5) || at_least("R", 5)) complete = complete && direct("OE") && direct("UE") && direct("Perms");
  if (!complete) PODOFO_RAISE_ERROR_INFO(ePdfError_InvalidEncryptionDict, "encryption dictionary incomplete");
}

// The offsets just past every "N G obj" of the file whose object is one of `wanted`, found in
// bytes read in pieces.
class ObjectStarts {
 public:
  explicit ObjectStarts(std::set<std::pair<pdf_objnum, pdf_gennum>> wanted) : wanted_(std::move(wanted)) {}
  void feed(const char* data, std::size_t size, pdf_long offset) {
    const std::string window = carry_ + std::string(data, size);
    const pdf_long start = offset - static_cast<pdf_long>(carry_.size());
    // A keyword ending in the carried bytes was looked at with the piece before.
    for (auto at = window.find(" obj", carry_.size() < 3 ? 0 : carry_.size() - 3); at != std::string::npos;
         at = window.find(" obj", at + 1)) {
      std::size_t begin = at;
      const auto number = [&](std::uint64_t& value) {
        const std::size_t end = begin;
        while (begin > 0 && end - begin < kDigits && window[begin - 1] >= '0' && window[begin - 1] <= '9') --begin;
        value = 0;
        for (std::size_t i = begin; i < end; ++i) value = value * 10 + static_cast<std::uint64_t>(window[i] - '0');
        return begin < end;
      };
      std::uint64_t generation = 0;
      std::uint64_t object = 0;
      if (!number(generation) || begin == 0 || window[--begin] != ' ' || !number(object)) continue;
      if (wanted_.count({static_cast<pdf_objnum>(object), static_cast<pdf_gennum>(generation)}) != 0)
        found.push_back(start + static_cast<pdf_long>(at + 4));
    }
    carry_ = window.substr(window.size() - std::min(window.size(), kCarry));
  }
  std::vector<pdf_long> found;

 private:
  static constexpr std::size_t kDigits = 10;
  static constexpr std::size_t kCarry = 2 * kDigits + 4;
  const std::set<std::pair<pdf_objnum, pdf_gennum>> wanted_;
  std::string carry_;
};

// Every dictionary a "/Encrypt" key of the file names, directly or as an object of the
// file; what cannot be read is left to the load. Each look asks `device` for a device at
// the start: one read to its end takes no more seeks. The objects named are looked for in
// one pass, however many keys name them.
template <class Device>
void check_encryption_dictionaries(const Device& device, pdf_long size, const std::vector<pdf_long>& keys) {
  std::set<std::pair<pdf_objnum, pdf_gennum>> referenced;
  for (const pdf_long key : keys) {
    const auto value = value_at(device(), key + 8);
    if (value == nullptr) continue;
    if (value->IsDictionary()) check_encryption(value->GetDictionary());
    if (value->IsReference())
      referenced.emplace(value->GetReference().ObjectNumber(), value->GetReference().GenerationNumber());
  }
  if (referenced.empty()) return;
  ObjectStarts objects(std::move(referenced));
  read_all(device(), size, [&](const char* data, std::size_t got, pdf_long offset) { objects.feed(data, got, offset); });
  for (const pdf_long at : objects.found) {
    const auto dictionary = value_at(device(), at);
    if (dictionary != nullptr && dictionary->IsDictionary()) check_encryption(dictionary->GetDictionary());
  }
}

template <class Device>
void screen(const Device& device, pdf_long size) {
  DictionaryNesting nesting;
  TextFinder encrypt("/Encrypt");
  read_all(device(), size, [&](const char* data, std::size_t got, pdf_long offset) {
    nesting.feed(data, got);
    encrypt.feed(data, got, offset);
  });
  check_nesting(nesting);
  check_encryption_dictionaries(device, size, encrypt.found);
  screen_streams(device());
}

}  // namespace

void screen_pdf(const boost::filesystem::path& path) {
  // Only a regular file is read twice; anything else is the load's to open or refuse.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  try {
    PdfRefCountedInputDevice(path.c_str(), "rb");
  } catch (const PdfError&) {
    return;
  }
  screen([&] { return PdfRefCountedInputDevice(path.c_str(), "rb"); }, static_cast<pdf_long>(st.st_size));
}

void screen_pdf(const std::vector<char>& bytes) {
  // Every look reads the one device, its end of file forgotten: a device made from a buffer
  // copies it whole, and there are as many looks as the file has "/Encrypt" keys.
  const PdfRefCountedInputDevice device(bytes.data(), bytes.size());
  screen(
      [&] {
        device.Device()->Clear();
        device.Device()->Seek(0);
        return device;
      },
      static_cast<pdf_long>(bytes.size()));
}
