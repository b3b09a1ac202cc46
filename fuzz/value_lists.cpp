// Random texts and flags to the value-list functions, and random expressions, options and
// replacements to VL_RegularExpression: no crash, no hang (a runaway match must end at the
// engine's limits as an error), and the list results keep their basic promises.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/plugin_call.h"
#include "text/regular_expression_functions.h"
#include "text/value_list_functions.h"

namespace {

// The input after its two control bytes, cut at zero bytes into up to four texts.
std::vector<std::string> texts_of(const uint8_t* data, std::size_t size) {
  std::vector<std::string> texts(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && texts.size() < 4) {
      texts.emplace_back();
    } else {
      texts.back() += static_cast<char>(data[i]);
    }
  }
  texts.resize(4);
  return texts;
}

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const uint8_t which = data[0], flags = data[1];
  const auto t = texts_of(data + 2, size - 2);
  const auto flag = [&](int bit) { return vltest::boolean((flags >> bit) & 1); };
  switch (which % 7) {
    case 0: {
      const auto once = vltest::call(VL_ValuesUnique, 350, {vltest::text(t[0]), flag(0)});
      if (once.code == 0) {
        const auto twice = vltest::call(VL_ValuesUnique, 350, {vltest::text(once.text), flag(0)});
        require(twice.code == 0 && twice.text == once.text);
      }
      break;
    }
    case 1:
      vltest::call(VL_ValuesFilterOut, 351, {vltest::text(t[0]), vltest::text(t[1]), flag(0)});
      break;
    case 2:
      vltest::call(VL_ValuesContainsDuplicates, 352, {vltest::text(t[0]), flag(0)});
      break;
    case 3: {
      const auto sorted = vltest::call(VL_ValuesSort, 353, {vltest::text(t[0]), flag(0), flag(1)});
      if (sorted.code == 0 && !((flags >> 1) & 1)) {
        const auto again =
            vltest::call(VL_ValuesSort, 353, {vltest::text(sorted.text), flag(0), flag(1)});
        require(again.code == 0 && again.text == sorted.text);
      }
      break;
    }
    case 4:
      vltest::call(VL_ValuesTimesDuplicated, 354,
                   {vltest::text(t[0]), vltest::number(static_cast<double>(flags % 8))});
      break;
    case 5:
      vltest::call(VL_ValuesTrim, 355, {vltest::text(t[0])});
      break;
    default: {
      std::vector<vltest::Arg> args = {vltest::text(t[0]), vltest::text(t[1]), vltest::text(t[2])};
      if (flags & 1) args.push_back(vltest::text(t[3]));
      const auto r = vltest::call(VL_RegularExpression, 240, args);
      require(r.code == 0 || r.last_error != 0);  // a failure always leaves its code
      break;
    }
  }
  return 0;
}
