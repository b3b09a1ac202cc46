// The member store of a JSON object: a chained hash table whose pairs also form one
// circular list. The list order is the object's iteration order: the pairs of a bucket lie
// together, newest first, and buckets follow in the order they first received a pair
// (renewed at every growth). Big tables keep a second, open-addressing index under an
// independent hash beside the buckets, so keys that collide in the bucket hash do not make
// lookups linear; it never changes the order.
#pragma once

#include <cstddef>

namespace jsonlib {

struct json_value;

struct hashtable_list {
  hashtable_list* prev;
  hashtable_list* next;
};

struct hashtable_pair {
  hashtable_list list;  // first, so a list link is its pair
  std::size_t hash;
  std::size_t index_hash;  // valid while the table has an index
  json_value* value;
  std::size_t serial;
  std::size_t key_length;
  char key[1];  // NUL-terminated, allocated with the pair
};

struct hashtable_bucket {
  hashtable_list* first;  // both null for an empty bucket
  hashtable_list* last;
};

constexpr std::size_t kFirstBucketCount = 5;

struct hashtable {
  std::size_t size;
  hashtable_bucket* buckets;  // first_buckets until the table grows
  hashtable_bucket first_buckets[kFirstBucketCount];
  std::size_t order;  // index into the prime table
  hashtable_list list;
  hashtable_pair** index;  // null until the table is big
  std::size_t index_mask;
};

std::size_t hashtable_hash(const char* key);
std::size_t hashtable_bucket_count(const hashtable* table);

int hashtable_init(hashtable* table);
void hashtable_close(hashtable* table);
// Sets key to value (the table takes over one reference, also on failure); an existing key
// keeps its place and serial.
int hashtable_set(hashtable* table, const char* key, std::size_t serial, json_value* value);
json_value* hashtable_get(const hashtable* table, const char* key);
int hashtable_del(hashtable* table, const char* key);
void hashtable_clear(hashtable* table);
void* hashtable_iter(hashtable* table);
void* hashtable_iter_at(hashtable* table, const char* key);
void* hashtable_iter_next(hashtable* table, void* iter);
const char* hashtable_iter_key(void* iter);
std::size_t hashtable_iter_serial(void* iter);
json_value* hashtable_iter_value(void* iter);
void hashtable_iter_set(void* iter, json_value* value);  // releases the old value

}  // namespace jsonlib
