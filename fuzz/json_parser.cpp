// Random bytes to the JSON library's parser with random load flags; whatever parses is
// dumped with random output flags, parsed again and dumped again: the second text must equal
// the first (members by key or by first insertion) and the two values must be equal. A path taken from the input is looked up and
// stored into a copy. No crash, no leak, no hang (nesting is bounded).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "json/dump.h"
#include "json/json_value.h"
#include "json/load.h"
#include "json/memory.h"
#include "json/path.h"

using namespace jsonlib;

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

using Value = std::unique_ptr<json_value, json_releaser>;

std::string dumped(const json_value* v, std::size_t flags) {
  char* text = json_dumps(v, flags);
  require(text != nullptr);
  std::string result(text);
  jsonp_free(text);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t load_flags = data[0] & 0x1F;
  const std::size_t dump_flags = (data[1] & 0x03) | (static_cast<std::size_t>(data[1] & 0xFC) << 3);
  const char* text = reinterpret_cast<const char*>(data + 2);
  std::size_t length = size - 2;
  // A path after the last zero byte, when there is one.
  std::string path;
  if (const void* zero = std::memchr(text, 0, length); zero && (data[0] & 0x80)) {
    const char* p = static_cast<const char*>(zero);
    path.assign(p + 1, text + length);
    length = static_cast<std::size_t>(p - text);
  }
  json_error_record error;
  Value first(json_loadb(text, length, load_flags, &error));
  if (!first) {
    require(error.text[0] != '\0' || error.line == -1);
    require(std::strlen(error.text) < sizeof error.text);
    return 0;
  }
  dumped(first.get(), dump_flags | JSONLIB_ENCODE_ANY);
  // The bucket order of an object depends on the order keys arrive in, so the round trip
  // compares texts written by key or by first insertion.
  std::size_t any = dump_flags | JSONLIB_ENCODE_ANY;
  if (!(any & JSONLIB_SORT_KEYS)) any |= JSONLIB_PRESERVE_ORDER;
  const std::string once = dumped(first.get(), any);
  Value second(json_loadb(once.data(), once.size(), (load_flags & ~JSONLIB_DISABLE_EOF_CHECK) | JSONLIB_DECODE_ANY, &error));
  require(second != nullptr);
  require(json_equal(first.get(), second.get()));
  require(dumped(second.get(), any) == once);
  if (!path.empty()) {
    json_path_get(first.get(), path.c_str());
    Value copy(json_deep_copy(first.get()));
    require(copy != nullptr && json_equal(copy.get(), first.get()));
    json_path_set_new(copy.get(), path.c_str(), json_true(), 0, &error);
    dumped(copy.get(), any);
  }
  return 0;
}
