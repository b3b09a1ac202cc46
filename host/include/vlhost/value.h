// A host value owned by host-side code (evaluation results, values given to plug-in calls),
// readable without going through the FM_* functions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fmx/types.h"

namespace vlhost {

namespace rt {
struct DataObj;
}

struct StreamBytes {
  std::string type;  // four bytes
  std::string bytes;
};

// A stream of a value, read in place: valid while the value is unchanged.
struct StreamView {
  std::string_view type;  // four bytes
  std::string_view bytes;
};

class Value {
 public:
  Value();
  ~Value();
  Value(Value&&) noexcept;
  Value& operator=(Value&&) noexcept;
  Value(const Value&);
  Value& operator=(const Value&);

  static Value text(const std::string& utf8);
  static Value number(const std::string& literal);  // keeps the text ("12.50")
  static Value number(double value);
  static Value boolean(bool value);
  static Value container(const std::vector<StreamBytes>& streams);

  int32_t native_type() const;
  std::string text() const;  // UTF-8
  std::u16string text16() const;
  // The text as UTF-8, handed to `sink` piece by piece, each converted into one buffer of
  // at most about 3 * `piece_units` bytes that is reused: no copy of the whole text is made.
  // Pieces end on whole characters. The sink may change the bytes of its piece.
  void text_in_pieces(const std::function<void(char* bytes, std::size_t size)>& sink,
                      std::size_t piece_units = kTextPieceUnits) const;
  static constexpr std::size_t kTextPieceUnits = 1 << 15;
  double number() const;
  std::vector<StreamBytes> streams() const;
  std::vector<StreamView> stream_views() const;  // without copying the bytes

  fmx::Data& data();  // the host object itself, for plug-in calls
  const fmx::Data& data() const;
  rt::DataObj& object() { return *d_; }
  const rt::DataObj& object() const { return *d_; }

 private:
  std::unique_ptr<rt::DataObj> d_;
};

}  // namespace vlhost
