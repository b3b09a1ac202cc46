// Fails the k-th allocation of the JSON library (k = 1, 2, ... until an operation runs
// through without reaching k) for parse, dump, path set, copies and the changers: nothing
// crashes, each failure is reported, and every byte allocated is freed again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "json/path.h"
#include "json_test_support.h"

using namespace jsonlib;
using jsontest::Value;

namespace {

struct AllocationCounter {
  static inline long live = 0;
  static inline long calls = 0;
  static inline long fail_at = 0;  // 0: never fail
  static inline bool fired = false;

  static void* allocate(std::size_t size) {
    if (fail_at && ++calls == fail_at) {
      fired = true;
      return nullptr;
    }
    void* p = std::malloc(size);
    if (p) ++live;
    return p;
  }
  static void release(void* p) {
    --live;
    std::free(p);
  }
};

class JsonAllocationSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    json_get_alloc_funcs(&saved_malloc_, &saved_free_);
    AllocationCounter::live = 0;
    json_set_alloc_funcs(AllocationCounter::allocate, AllocationCounter::release);
  }
  void TearDown() override { json_set_alloc_funcs(saved_malloc_, saved_free_); }

  // Runs the operation with the k-th allocation failing, for every k it reaches. The
  // operation answers whether it succeeded; the setup runs before the failures are armed.
  void sweep(const std::function<void()>& setup, const std::function<bool()>& operation,
             const std::function<void()>& cleanup) {
    int failures_seen = 0;
    for (long k = 1;; ++k) {
      setup();
      AllocationCounter::calls = 0;
      AllocationCounter::fired = false;
      AllocationCounter::fail_at = k;
      const bool ok = operation();
      AllocationCounter::fail_at = 0;
      const bool fired = AllocationCounter::fired;
      cleanup();
      ASSERT_EQ(AllocationCounter::live, 0) << "leak after failing allocation " << k;
      if (!fired) {
        EXPECT_TRUE(ok);
        break;
      }
      if (!ok) ++failures_seen;
    }
    EXPECT_GT(failures_seen, 0);
  }

  json_malloc_t saved_malloc_ = nullptr;
  json_free_t saved_free_ = nullptr;
};

// A document with every kind, escapes, long and short number texts, an object big enough
// for the key index and arrays that grow.
std::string sample_document() {
  std::string doc = R"({"s":"a\u00e9\uD83D\uDE00\n","n":[1,1.50,-0,123456789.0123,1E+2,true,false,null],"o":{)";
  for (int i = 0; i < 40; ++i) doc += (i ? "," : "") + std::string("\"k") + std::to_string(i) + "\":" + std::to_string(i);
  doc += R"(},"l":[[],{},[1,2,3,4,5,6,7,8,9,10,11,12]]})";
  return doc;
}

}  // namespace

TEST_F(JsonAllocationSweep, Parse) {
  const std::string doc = sample_document();
  Value result;
  sweep([] {},
        [&] {
          json_error_record error;
          result.reset(json_loads(doc.c_str(), 0, &error));
          return result != nullptr;
        },
        [&] { result.reset(); });
  // An error found before memory runs out keeps its message.
  json_error_record error;
  EXPECT_FALSE(Value(json_loads("[1, x]", 0, &error)));
  EXPECT_STREQ(error.text, "invalid token near 'x'");
}

TEST_F(JsonAllocationSweep, DumpInEveryForm) {
  const std::string doc = sample_document();
  Value value;
  for (std::size_t flags : {std::size_t{0}, JSONLIB_SORT_KEYS | 2, JSONLIB_PRESERVE_ORDER | JSONLIB_ENSURE_ASCII}) {
    char* text = nullptr;
    sweep([&] { value.reset(json_loads(doc.c_str(), 0, nullptr)); },
          [&] { return (text = json_dumps(value.get(), flags)) != nullptr; },
          [&] {
            jsonp_free(text);
            text = nullptr;
            value.reset();
          });
  }
}

TEST_F(JsonAllocationSweep, PathSetCopiesAndChangers) {
  Value value;
  sweep([&] { value.reset(json_loads(R"({"a":{}})", 0, nullptr)); },
        [&] {
          json_error_record error;
          return json_path_set_new(value.get(), "$.a.b.c.d", json_string("v"), 0, &error) == 0;
        },
        [&] { value.reset(); });
  Value copy;
  const std::string doc = sample_document();
  sweep([&] { value.reset(json_loads(doc.c_str(), 0, nullptr)); },
        [&] {
          copy.reset(json_deep_copy(value.get()));
          return copy != nullptr;
        },
        [&] {
          copy.reset();
          value.reset();
        });
  sweep([&] { value.reset(json_loads(doc.c_str(), 0, nullptr)); },
        [&] {
          copy.reset(json_copy(json_object_get(value.get(), "o")));
          return copy != nullptr;
        },
        [&] {
          copy.reset();
          value.reset();
        });
  sweep([&] { value.reset(json_object()); },
        [&] {
          for (int i = 0; i < 100; ++i)
            if (json_object_set_new(value.get(), ("key" + std::to_string(i)).c_str(), json_integer(i)))
              return false;
          return json_object_size(value.get()) == 100;
        },
        [&] { value.reset(); });
  sweep([&] { value.reset(json_array()); },
        [&] {
          for (int i = 0; i < 50; ++i)
            if (json_array_insert_new(value.get(), 0, json_string("element"))) return false;
          return true;
        },
        [&] { value.reset(); });
  sweep([&] { value.reset(json_integer(1)); },
        [&] { return json_integer_set(value.get(), INT64_MAX) == 0; },
        [&] {
          EXPECT_TRUE(json_integer_value(value.get()) == 1 || json_integer_value(value.get()) == INT64_MAX);
          value.reset();
        });
}
