/*
 * Drives the JSON library's values through their edge cases: member order, number text, UTF-8
 * checks, arrays, copies, equality, cycles and truncation to int64. Member order is tested by
 * giving a real object and a small model of its hash table the same sets and deletes in step, then
 * comparing both key lists. Value handles hold the references, and calls ending in _new take over
 * the reference passed to them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "json/hashtable.h"
#include "json/strconv.h"
#include "json_test_support.h"

using namespace jsonlib;
using jsontest::Value;

namespace {

// A plain model of the member order: chained buckets over one list, a pair joining an
// empty bucket at the end of the list and a filled bucket before its first pair; the size
// check before the lookup; growth through the primes, re-inserting in list order.
class OrderModel {
 public:
  void set(const std::string& key) {
    if (keys_.size() >= kPrimes[order_]) {
      ++order_;
      std::list<std::string> old;
      old.swap(list_);
      // The swap emptied list_, so each bucket restarts from its current end iterator. keys_ needs
      // no clearing, as adding the same keys again changes nothing.
      buckets_.assign(kPrimes[order_], {list_.end(), list_.end()});
      // Two keys that share a new bucket swap places here, since the later one goes before the
      // earlier.
      for (const auto& k : old) insert(k);
    }
    for (const auto& k : list_)
      if (k == key) return;
    insert(key);
  }
  // Keys of one bucket lie side by side in the list, so when its first or last key goes, the
  // neighbour inside the bucket takes over. An absent key changes nothing.
  void del(const std::string& key) {
    auto& b = buckets_[bucket(key)];
    for (auto it = list_.begin(); it != list_.end(); ++it) {
      if (*it != key) continue;
      if (b.first == it && b.last == it) {
        b = {list_.end(), list_.end()};
      } else if (b.first == it) {
        b.first = std::next(it);
      } else if (b.last == it) {
        b.last = std::prev(it);
      }
      list_.erase(it);
      keys_.erase(key);
      return;
    }
  }
  std::vector<std::string> order() const { return {list_.begin(), list_.end()}; }

 private:
  static constexpr std::size_t kPrimes[] = {5, 13, 23, 53, 97, 193, 389, 769, 1543, 3079};
  struct Bucket {
    std::list<std::string>::iterator first, last;
  };
  std::size_t bucket(const std::string& key) const {
    uint64_t h = 5381;
    // The byte keeps its sign, so 0xC3 counts as -61, and the unsigned arithmetic wraps. For "a"
    // this gives 5381 * 33 + 97 = 177670, which is bucket 0 of 5.
    for (char c : key) h = h * 33 + static_cast<uint64_t>(static_cast<int64_t>(static_cast<signed char>(c)));
    return h % kPrimes[order_];
  }
  void insert(const std::string& key) {
    auto& b = buckets_[bucket(key)];
    // The end iterator marks an empty bucket; list insertions and erasures leave it valid.
    if (b.first == list_.end()) {
      b.first = b.last = list_.insert(list_.end(), key);
    } else {
      b.first = list_.insert(b.first, key);
    }
    keys_.insert(key);
  }
  std::size_t order_ = 0;
  std::list<std::string> list_;
  // Members are built in declaration order, so list_ has to stand above this initialiser, which
  // reads its end iterator.
  std::vector<Bucket> buckets_ = std::vector<Bucket>(5, Bucket{list_.end(), list_.end()});
  std::set<std::string> keys_;
};

std::vector<std::string> keys_of(json_value* object) {
  std::vector<std::string> keys;
  for (void* it = json_object_iter(object); it; it = json_object_iter_next(object, it))
    keys.emplace_back(json_object_iter_key(it));
  return keys;
}

std::size_t buckets_of(json_value* object) {
  // The cast holds only for a value made by json_object.
  return hashtable_bucket_count(&reinterpret_cast<json_object_t*>(object)->table);
}

}  // namespace

TEST(JsonObjectOrder, FollowsTheBucketListNotInsertionOrder) {
  Value o(json_object());
  json_object_set_new(o.get(), "a", json_integer(1));
  json_object_set_new(o.get(), "f", json_integer(2));
  // The hashes 177670 for "a" and 177675 for "f" both fall in bucket 0 of 5, so "f" goes before
  // "a". The extra parentheses keep the commas from splitting the macro's arguments.
  EXPECT_EQ(keys_of(o.get()), (std::vector<std::string>{"f", "a"}));
  Value abc(json_object());
  for (const char* k : {"a", "b", "c"}) json_object_set_new(abc.get(), k, json_null());
  EXPECT_EQ(keys_of(abc.get()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(JsonObjectOrder, MatchesTheReferenceModelThroughGrowthAndDeletion) {
  // A fixed seed with plain remainders gives the same keys on each run and with each standard
  // library.
  std::mt19937 random(7);
  for (int round = 0; round < 20; ++round) {
    Value o(json_object());
    OrderModel model;
    const int n = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < n; ++i) {
      // Short keys of a few letters (and some bytes above 0x7F) collide often.
      std::string key;
      // A two-byte piece can carry a key one byte past the chosen length, so keys have 1 to 4
      // bytes.
      for (std::size_t length = 1 + random() % 3; key.size() < length;)
        key += random() % 4 == 0 ? std::string("\xC3\xA9") : std::string(1, static_cast<char>('a' + random() % 26));
      if (random() % 5 == 0) {
        model.del(key);
        json_object_del(o.get(), key.c_str());
      } else {
        model.set(key);
        ASSERT_EQ(json_object_set_new_nocheck(o.get(), key.c_str(), json_integer(i)), 0);
      }
    }
    ASSERT_EQ(keys_of(o.get()), model.order()) << "round " << round;
  }
}

TEST(JsonObjectOrder, SizeCheckComesBeforeTheLookupAndSerialsKeepFirstInsertion) {
  Value o(json_object());
  for (const char* k : {"a", "b", "c", "d", "e"}) json_object_set_new(o.get(), k, json_integer(1));
  EXPECT_EQ(buckets_of(o.get()), 5u);
  json_object_set_new(o.get(), "a", json_integer(2));  // a replacement in a full table grows it
  EXPECT_EQ(buckets_of(o.get()), 13u);
  EXPECT_EQ(json_object_size(o.get()), 5u);
  EXPECT_EQ(json_integer_value(json_object_get(o.get(), "a")), 2);
  // "a" kept serial 0 although the counter moved on: preserve-order writes it first.
  json_object_set_new(o.get(), "z", json_integer(3));
  EXPECT_EQ(jsontest::dump(o.get(), JSONLIB_PRESERVE_ORDER | JSONLIB_COMPACT),
            "{\"a\":2,\"b\":1,\"c\":1,\"d\":1,\"e\":1,\"z\":3}");
  // Clearing also puts the insertion counter back to 0.
  json_object_clear(o.get());
  EXPECT_EQ(json_object_size(o.get()), 0u);
  EXPECT_EQ(reinterpret_cast<json_object_t*>(o.get())->serial, 0u);
}

TEST(JsonObjectIndex, ManyCollidingKeysStayFindableAndOrdered) {
  // "AB" and "B!" hash alike, so every key made of such blocks has the same hash.
  Value o(json_object());
  OrderModel model;
  std::vector<std::string> keys;
  for (int bits = 0; bits < 512; ++bits) {
    std::string key;
    // 65 * 33 + 66 and 66 * 33 + 33 are both 2211, so the choice of block does not show in the
    // hash. All 512 keys share one bucket at each table size, and each growth turns their whole
    // order round.
    for (int i = 0; i < 9; ++i) key += (bits >> i) & 1 ? "AB" : "B!";
    keys.push_back(key);
    model.set(key);
    ASSERT_EQ(json_object_set_new(o.get(), key.c_str(), json_integer(bits)), 0);
  }
  EXPECT_EQ(hashtable_hash(keys[0].c_str()), hashtable_hash(keys[511].c_str()));
  for (int bits = 0; bits < 512; bits += 3) {
    ASSERT_EQ(json_integer_value(json_object_get(o.get(), keys[bits].c_str())), bits);
  }
  for (int bits = 0; bits < 512; bits += 2) {
    model.del(keys[bits]);
    ASSERT_EQ(json_object_del(o.get(), keys[bits].c_str()), 0);
  }
  for (int bits = 1; bits < 512; bits += 2) ASSERT_NE(json_object_get(o.get(), keys[bits].c_str()), nullptr);
  EXPECT_EQ(json_object_get(o.get(), keys[0].c_str()), nullptr);
  EXPECT_EQ(keys_of(o.get()), model.order());
}

TEST(JsonValues, NumbersKeepTheirTextWithinTheLimit) {
  const std::string limit(400, '1');
  // The text is not compared with the value: 400 ones go with the integer 1.
  Value at_limit(json_integer_with_string(1, limit.c_str()));
  ASSERT_TRUE(at_limit);
  EXPECT_EQ(json_number_value_as_string(at_limit.get()), limit);
  EXPECT_FALSE(Value(json_integer_with_string(1, (limit + "1").c_str())));
  EXPECT_FALSE(Value(json_real_with_string((limit + "1").c_str(), 1.0)));
  EXPECT_FALSE(Value(json_real(std::nan(""))));
  EXPECT_FALSE(Value(json_real_with_string("1", INFINITY)));

  Value real(json_real(2.5));
  // A refused set leaves the old number and its text in place.
  EXPECT_EQ(json_real_set(real.get(), INFINITY), -1);
  EXPECT_STREQ(json_number_value_as_string(real.get()), "2.5");
  EXPECT_EQ(json_real_set(real.get(), 1e300), 0);
  EXPECT_STREQ(json_number_value_as_string(real.get()), "1.0000000000000001e300");
  // Seventeen significant digits are written, hence the final 1. The temporary handle lives until
  // the comparison is done, so the text pointer is still good.
  EXPECT_STREQ(json_number_value_as_string(Value(json_real(1e-5)).get()), "1.0000000000000001e-5");
  // A whole real keeps its .0, so the text still reads as a real and not as an integer.
  EXPECT_STREQ(json_number_value_as_string(Value(json_real(3)).get()), "3.0");

  Value integer(json_integer(-42));
  EXPECT_STREQ(json_number_value_as_string(integer.get()), "-42");
  EXPECT_EQ(json_integer_set(integer.get(), INT64_MIN), 0);  // from inline text to its own buffer
  EXPECT_STREQ(json_number_value_as_string(integer.get()), "-9223372036854775808");
  EXPECT_EQ(json_integer_set(integer.get(), 7), 0);
  EXPECT_STREQ(json_number_value_as_string(integer.get()), "7");
  EXPECT_EQ(json_number_value_as_string(Value(json_string("1")).get()), nullptr);
  EXPECT_EQ(jsonp_malloc(0), nullptr);
}

TEST(JsonValues, StringsCheckUtf8AndKeepNulBytes) {
  EXPECT_FALSE(Value(json_string("\xC0\x80")));
  EXPECT_FALSE(Value(json_string(nullptr)));
  EXPECT_TRUE(Value(json_string_nocheck("\xFF")));
  Value s(json_stringn("a\0b", 3));
  EXPECT_EQ(json_string_length(s.get()), 3u);
  EXPECT_EQ(json_string_set(s.get(), "\xED\xA0\x80"), -1);  // a surrogate
  EXPECT_EQ(json_string_length(s.get()), 3u);
  Value o(json_object());
  EXPECT_EQ(json_object_set_new(o.get(), "\xFF", json_true()), -1);
  EXPECT_EQ(json_object_set_new(o.get(), "k", nullptr), -1);
  // The extra json_retain supplies the reference that the call takes over.
  EXPECT_EQ(json_object_set_new(o.get(), "k", json_retain(o.get())), -1);
}

TEST(JsonValues, ArraysInsertRemoveAndRefuseThemselves) {
  Value a(json_array());
  for (int i = 0; i < 20; ++i) ASSERT_EQ(json_array_append_new(a.get(), json_integer(i)), 0);
  EXPECT_EQ(json_array_insert_new(a.get(), 20, json_integer(99)), 0);  // at the count: appends
  EXPECT_EQ(json_array_insert_new(a.get(), 22, json_integer(98)), -1);
  // The array holds 0 to 19 and then 99. Putting -1 in front and removing index 1 drops the 0,
  // which leaves -1, 1 to 19 and 99: 21 items, with 99 at index 20.
  EXPECT_EQ(json_array_insert_new(a.get(), 0, json_integer(-1)), 0);
  EXPECT_EQ(json_array_remove(a.get(), 1), 0);
  EXPECT_EQ(json_array_size(a.get()), 21u);
  EXPECT_EQ(json_integer_value(json_array_get(a.get(), 0)), -1);
  EXPECT_EQ(json_integer_value(json_array_get(a.get(), 1)), 1);
  EXPECT_EQ(json_integer_value(json_array_get(a.get(), 20)), 99);
  EXPECT_EQ(json_array_append_new(a.get(), json_retain(a.get())), -1);
  // A count of 1 shows that the refused append still released the reference it was given.
  EXPECT_EQ(a->refcount, 1u);
  // Source and target are the same array, so the loop has to stop at the 21 items present at the
  // start, or it would chase its own growth.
  EXPECT_EQ(json_array_extend(a.get(), a.get()), 0);
  EXPECT_EQ(json_array_size(a.get()), 42u);
  EXPECT_EQ(json_array_get(a.get(), 42), nullptr);
}

TEST(JsonValues, CopiesShareOrRemakeAndNumbersLoseTheirText) {
  auto doc = jsontest::parse(R"([{"x":1.50}, 1.50, "s"])");
  ASSERT_TRUE(doc);
  json_value* inner = json_array_get(doc.get(), 0);
  Value shallow(json_copy(doc.get()));
  EXPECT_EQ(json_array_get(shallow.get(), 0), inner);
  EXPECT_EQ(inner->refcount, 2u);
  Value deep(json_deep_copy(doc.get()));
  EXPECT_NE(json_array_get(deep.get(), 0), inner);
  EXPECT_TRUE(json_equal(deep.get(), doc.get()));
  // The deep copy makes numbers anew from their values, so the source text 1.50 comes out as 1.5.
  EXPECT_STREQ(json_number_value_as_string(json_array_get(deep.get(), 1)), "1.5");
  EXPECT_EQ(json_copy(json_true()), json_true());
}

TEST(JsonValues, EqualityByKindAndValue) {
  Value one(json_integer(1)), real_one(json_real(1.0));
  EXPECT_FALSE(json_equal(one.get(), real_one.get()));
  // Between two reals only the value counts, not the text.
  EXPECT_TRUE(json_equal(Value(json_real_with_string("1.0", 1.0)).get(),
                         Value(json_real_with_string("1.00", 1.0)).get()));
  EXPECT_TRUE(json_equal(jsontest::parse(R"({"a":[1,{"b":null}],"c":"x"})").get(),
                         jsontest::parse(R"({"c":"x","a":[1,{"b":null}]})").get()));
  EXPECT_FALSE(json_equal(jsontest::parse(R"({"a":[1,2]})").get(), jsontest::parse(R"({"a":[2,1]})").get()));
  EXPECT_FALSE(json_equal(jsontest::parse(R"({"a":1})").get(), jsontest::parse(R"({"b":1})").get()));
  // The difference lies behind a NUL, so the whole length has to be compared.
  EXPECT_FALSE(json_equal(jsontest::parse(R"(["a\u0000b"])").get(), jsontest::parse(R"(["a\u0000c"])").get()));
  EXPECT_FALSE(json_equal(nullptr, nullptr));
}

TEST(JsonValues, EqualityAndDeepCopyEndOnValuesThatContainThemselves) {
  Value a(json_array()), b(json_array()), c(json_array()), d(json_array());
  json_array_append(a.get(), json_true());
  json_array_append(b.get(), json_true());
  json_array_append_new(a.get(), json_object());
  json_array_append_new(b.get(), json_object());
  json_object_set(json_array_get(a.get(), 1), "self", a.get());  // a -> {self: a}
  json_object_set(json_array_get(b.get(), 1), "self", b.get());
  EXPECT_TRUE(json_equal(a.get(), a.get()));
  EXPECT_TRUE(json_equal(a.get(), b.get()));
  // c = [[c]], d = [[[d]]]: both unfold to endless nesting; a plain array differs.
  json_array_append_new(c.get(), json_array());
  json_array_append(json_array_get(c.get(), 0), c.get());
  json_array_append_new(d.get(), json_array());
  json_array_append_new(json_array_get(d.get(), 0), json_array());
  json_array_append(json_array_get(json_array_get(d.get(), 0), 0), d.get());
  // One turn of the cycle is 2 levels in c and 3 in d, so the two walks drift apart. The
  // comparison can end only by noticing a pair that it is already comparing.
  EXPECT_TRUE(json_equal(c.get(), d.get()));
  EXPECT_FALSE(json_equal(a.get(), c.get()));
  // The third level settles it: c has one item there, the plain array none.
  EXPECT_FALSE(json_equal(c.get(), jsontest::parse("[[[]]]").get()));
  EXPECT_EQ(json_deep_copy(a.get()), nullptr);
  EXPECT_EQ(jsontest::dump(a.get()), "<failed>");
  // No flag stays set: the same values still compare, copy and dump once the cycle is cut.
  json_object_del(json_array_get(a.get(), 1), "self");
  Value copy(json_deep_copy(a.get()));
  ASSERT_TRUE(copy);
  EXPECT_EQ(jsontest::dump(copy.get()), "[true, {}]");
  // With reference counts a cycle keeps itself alive, so b, c and d are cut too before their
  // handles go.
  json_object_del(json_array_get(b.get(), 1), "self");
  json_array_clear(json_array_get(c.get(), 0));
  json_array_clear(json_array_get(json_array_get(d.get(), 0), 0));
}

TEST(JsonStrconv, TruncationToInt64IsExplicitOutOfRange) {
  EXPECT_EQ(jsonp_truncate_to_int64(-2.9), -2);
  // This is 2^63 - 1024, the greatest double below 2^63, and it converts exactly. 2^63 itself no
  // longer fits and gives INT64_MIN.
  EXPECT_EQ(jsonp_truncate_to_int64(9223372036854774784.0), 9223372036854774784);
  EXPECT_EQ(jsonp_truncate_to_int64(9223372036854775808.0), INT64_MIN);
  // -2^63 is in range, so here INT64_MIN is the true value and not the out-of-range answer. A
  // plain cast of 2^63, -1e300 or NaN would be undefined behaviour.
  EXPECT_EQ(jsonp_truncate_to_int64(-9223372036854775808.0), INT64_MIN);
  EXPECT_EQ(jsonp_truncate_to_int64(-1e300), INT64_MIN);
  EXPECT_EQ(jsonp_truncate_to_int64(std::nan("")), INT64_MIN);
}
