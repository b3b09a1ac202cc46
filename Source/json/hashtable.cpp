/*
 * Stores an object's members and finds them by key, through the bucket chains while the table is
 * small and through the index once one exists. A set makes room in both, then allocates one pair
 * and links it in; a deletion undoes the links before it frees the pair. Buckets are only ranges
 * of one circular list whose end marker is table->list, so insertion, deletion and growth must
 * keep first and last in step with the links. hashtable_init comes before any other call,
 * hashtable_close last.
 */
#include "json/hashtable.h"

#include <cstring>

#include "json/json_value.h"
#include "json/memory.h"

namespace jsonlib {

namespace {

// Bucket counts by order, each roughly double the one before. The first must equal
// kFirstBucketCount, since order 0 uses the array inside the table.
constexpr std::size_t kPrimes[] = {
    5,        13,        23,        53,        97,        193,       389,       769,
    1543,     3079,      6151,      12289,     24593,     49157,     98317,     196613,
    393241,   786433,    1572869,   3145739,   6291469,   12582917,  25165843,  50331653,
    100663319, 201326611, 402653189, 805306457, 1610612741};
constexpr std::size_t kPrimeCount = sizeof kPrimes / sizeof kPrimes[0];

// Tables from this size on keep the second index.
constexpr std::size_t kIndexFrom = 32;

hashtable_pair* pair_of(hashtable_list* link) { return reinterpret_cast<hashtable_pair*>(link); }

// The index's own hash (FNV-1a with a final mix): independent of the bucket hash, so keys
// made to collide there spread out here.
std::size_t index_hash_of(const char* key, std::size_t length) {
  uint64_t h = 14695981039346656037ull;
  for (std::size_t i = 0; i < length; ++i) {
    h ^= static_cast<unsigned char>(key[i]);
    h *= 1099511628211ull;
  }
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ull;
  h ^= h >> 33;
  return h;
}

void list_insert_before(hashtable_list* place, hashtable_list* link) {
  link->next = place;
  link->prev = place->prev;
  place->prev->next = link;
  place->prev = link;
}

void list_remove(hashtable_list* link) {
  link->prev->next = link->next;
  link->next->prev = link->prev;
}

hashtable_bucket* bucket_of(const hashtable* table, std::size_t hash) {
  return &table->buckets[hash % kPrimes[table->order]];
}

// A bucket's first pair goes to the end of the whole list, a later one in front of its bucket, so
// each bucket stays one unbroken run. If a, c and then b arrive, with b in a's bucket, the list
// reads b, a, c.
void bucket_insert(hashtable* table, hashtable_bucket* bucket, hashtable_pair* pair) {
  if (!bucket->first) {
    list_insert_before(&table->list, &pair->list);
    bucket->first = bucket->last = &pair->list;
  } else {
    list_insert_before(bucket->first, &pair->list);
    bucket->first = &pair->list;
  }
}

// --- the second index: linear probing over pair pointers, at most half full ---

void index_place(hashtable* table, hashtable_pair* pair) {
  // The slot count is a power of two, so the mask acts as a modulo. The index is at most half
  // full, so the probe meets a free slot.
  std::size_t slot = pair->index_hash & table->index_mask;
  while (table->index[slot]) slot = (slot + 1) & table->index_mask;
  table->index[slot] = pair;
}

int index_rebuild(hashtable* table, std::size_t slots) {
  auto** index = static_cast<hashtable_pair**>(jsonp_malloc(slots * sizeof(hashtable_pair*)));
  if (!index) return -1;
  std::memset(index, 0, slots * sizeof(hashtable_pair*));
  const bool had_index = table->index != nullptr;
  jsonp_free(table->index);
  table->index = index;
  table->index_mask = slots - 1;
  for (hashtable_list* l = table->list.next; l != &table->list; l = l->next) {
    hashtable_pair* pair = pair_of(l);
    // Pairs stored before the first index carry no index hash yet; later rebuilds reuse the stored
    // one.
    if (!had_index) pair->index_hash = index_hash_of(pair->key, pair->key_length);
    index_place(table, pair);
  }
  return 0;
}

// Makes room for one more pair in the index (building it once the table is big).
int index_reserve(hashtable* table) {
  // The 32nd pair builds an index of 128 slots; the 65th would pass half of it (130 > 128), so the
  // index doubles to 256.
  const std::size_t wanted = table->size + 1;
  if (!table->index) {
    if (wanted < kIndexFrom) return 0;
    return index_rebuild(table, 4 * kIndexFrom);
  }
  if (wanted * 2 > table->index_mask + 1) return index_rebuild(table, 2 * (table->index_mask + 1));
  return 0;
}

hashtable_pair* index_find(const hashtable* table, const char* key, std::size_t length,
                           std::size_t* slot_out) {
  const std::size_t h = index_hash_of(key, length);
  for (std::size_t slot = h & table->index_mask;; slot = (slot + 1) & table->index_mask) {
    hashtable_pair* pair = table->index[slot];
    if (!pair) return nullptr;
    if (pair->index_hash == h && pair->key_length == length &&
        std::memcmp(pair->key, key, length) == 0) {
      if (slot_out) *slot_out = slot;
      return pair;
    }
  }
}

// Backward-shift deletion keeps every probe chain unbroken without tombstones.
void index_remove(hashtable* table, std::size_t slot) {
  const std::size_t mask = table->index_mask;
  std::size_t hole = slot;
  for (std::size_t next = (hole + 1) & mask; table->index[next]; next = (next + 1) & mask) {
    // With 128 slots and the hole at 126, an entry at slot 0 with home 127 stays, since its probe
    // never passes the hole. One with home 125 would be cut off by it, so it moves there and its
    // old slot becomes the hole.
    const std::size_t home = table->index[next]->index_hash & mask;
    // Move the entry back when its home does not lie cyclically in (hole, next].
    const bool stays = hole <= next ? (home > hole && home <= next) : (home > hole || home <= next);
    if (!stays) {
      table->index[hole] = table->index[next];
      hole = next;
    }
  }
  table->index[hole] = nullptr;
}

hashtable_pair* find_pair(const hashtable* table, const char* key, std::size_t hash,
                          std::size_t* index_slot) {
  // The bucket path below leaves index_slot untouched; hashtable_del uses the slot only when there
  // is an index.
  if (table->index) return index_find(table, key, std::strlen(key), index_slot);
  const hashtable_bucket* bucket = bucket_of(table, hash);
  if (!bucket->first) return nullptr;
  for (hashtable_list* l = bucket->first;; l = l->next) {
    hashtable_pair* pair = pair_of(l);
    if (pair->hash == hash && std::strcmp(pair->key, key) == 0) return pair;
    // The list runs on into other buckets, so the walk must stop at this bucket's last pair.
    if (l == bucket->last) return nullptr;
  }
}

// Pairs stay where they are in memory and only buckets and links are redone, so index entries and
// iterators keep pointing at live pairs. Two neighbours that share a bucket before and after swap
// places: b, a becomes a, b.
int grow(hashtable* table) {
  if (table->order + 1 >= kPrimeCount) return 0;  // the largest table only fills up
  const std::size_t order = table->order + 1;
  auto* buckets = static_cast<hashtable_bucket*>(jsonp_malloc(kPrimes[order] * sizeof(hashtable_bucket)));
  if (!buckets) return -1;
  if (table->buckets != table->first_buckets) jsonp_free(table->buckets);
  table->buckets = buckets;
  table->order = order;
  for (std::size_t i = 0; i < kPrimes[order]; ++i) buckets[i].first = buckets[i].last = nullptr;
  hashtable_list* l = table->list.next;
  table->list.prev = table->list.next = &table->list;
  while (l != &table->list) {
    hashtable_list* next = l->next;
    hashtable_pair* pair = pair_of(l);
    bucket_insert(table, bucket_of(table, pair->hash), pair);
    l = next;
  }
  return 0;
}

void free_pairs(hashtable* table) {
  hashtable_list* l = table->list.next;
  while (l != &table->list) {
    hashtable_list* next = l->next;
    hashtable_pair* pair = pair_of(l);
    json_release(pair->value);
    jsonp_free(pair);
    l = next;
  }
}

}  // namespace

// The hash of "a" is 5381 * 33 + 97 = 177670 and that of "f" is 177675: both fall in bucket 0 of
// 5, but in buckets 12 and 4 of 13. The signed cast makes bytes from 0x80 up count as negative
// whatever the sign of plain char, and overflow wraps.
std::size_t hashtable_hash(const char* key) {
  std::size_t hash = 5381;
  for (const char* p = key; *p; ++p)
    hash = hash * 33 + static_cast<std::size_t>(static_cast<int64_t>(static_cast<signed char>(*p)));
  return hash;
}

std::size_t hashtable_bucket_count(const hashtable* table) { return kPrimes[table->order]; }

int hashtable_init(hashtable* table) {
  table->size = 0;
  table->order = 0;
  table->index = nullptr;
  table->index_mask = 0;
  table->buckets = table->first_buckets;
  // The empty list points to itself and buckets points into the table, so a table must not be
  // copied or moved as raw bytes.
  table->list.prev = table->list.next = &table->list;
  for (std::size_t i = 0; i < kPrimes[0]; ++i) table->buckets[i].first = table->buckets[i].last = nullptr;
  return 0;
}

void hashtable_close(hashtable* table) {
  free_pairs(table);
  if (table->buckets != table->first_buckets) jsonp_free(table->buckets);
  jsonp_free(table->index);
  table->buckets = nullptr;
  table->index = nullptr;
}

int hashtable_set(hashtable* table, const char* key, std::size_t serial, json_value* value) {
  if (table->size >= kPrimes[table->order] && grow(table)) {
    json_release(value);
    return -1;
  }
  const std::size_t hash = hashtable_hash(key);
  if (hashtable_pair* pair = find_pair(table, key, hash, nullptr)) {
    json_release(pair->value);
    pair->value = value;
    return 0;
  }
  const std::size_t length = std::strlen(key);
  // The length check keeps the size of the allocation below from wrapping. Index room is reserved
  // before the pair exists, so a failure leaves no half-linked pair.
  if (length >= static_cast<std::size_t>(-1) - offsetof(hashtable_pair, key) || index_reserve(table)) {
    json_release(value);
    return -1;
  }
  auto* pair = static_cast<hashtable_pair*>(jsonp_malloc(offsetof(hashtable_pair, key) + length + 1));
  if (!pair) {
    json_release(value);
    return -1;
  }
  pair->hash = hash;
  pair->serial = serial;
  pair->value = value;
  pair->key_length = length;
  std::memcpy(pair->key, key, length + 1);
  bucket_insert(table, bucket_of(table, hash), pair);
  if (table->index) {
    pair->index_hash = index_hash_of(key, length);
    index_place(table, pair);
  }
  ++table->size;
  return 0;
}

json_value* hashtable_get(const hashtable* table, const char* key) {
  hashtable_pair* pair = find_pair(table, key, hashtable_hash(key), nullptr);
  return pair ? pair->value : nullptr;
}

int hashtable_del(hashtable* table, const char* key) {
  const std::size_t hash = hashtable_hash(key);
  std::size_t slot = 0;
  hashtable_pair* pair = find_pair(table, key, hash, &slot);
  if (!pair) return -1;
  hashtable_bucket* bucket = bucket_of(table, hash);
  // The bucket's ends must leave the pair before it is freed. A sole pair empties the bucket,
  // since its list neighbours belong to other buckets.
  if (bucket->first == &pair->list && bucket->last == &pair->list) {
    bucket->first = bucket->last = nullptr;
  } else if (bucket->first == &pair->list) {
    bucket->first = pair->list.next;
  } else if (bucket->last == &pair->list) {
    bucket->last = pair->list.prev;
  }
  if (table->index) index_remove(table, slot);
  list_remove(&pair->list);
  json_release(pair->value);
  jsonp_free(pair);
  --table->size;
  return 0;
}

// The bucket array keeps its grown size, while the index goes and is built anew when the table
// reaches 32 pairs again.
void hashtable_clear(hashtable* table) {
  free_pairs(table);
  for (std::size_t i = 0; i < kPrimes[table->order]; ++i)
    table->buckets[i].first = table->buckets[i].last = nullptr;
  table->list.prev = table->list.next = &table->list;
  jsonp_free(table->index);
  table->index = nullptr;
  table->index_mask = 0;
  table->size = 0;
}

void* hashtable_iter(hashtable* table) { return hashtable_iter_next(table, &table->list); }

void* hashtable_iter_at(hashtable* table, const char* key) {
  hashtable_pair* pair = find_pair(table, key, hashtable_hash(key), nullptr);
  return pair ? &pair->list : nullptr;
}

// Reads the link inside the current pair, so fetch the next iterator before deleting this pair.
void* hashtable_iter_next(hashtable* table, void* iter) {
  hashtable_list* next = static_cast<hashtable_list*>(iter)->next;
  return next == &table->list ? nullptr : next;
}

const char* hashtable_iter_key(void* iter) { return pair_of(static_cast<hashtable_list*>(iter))->key; }

std::size_t hashtable_iter_serial(void* iter) {
  return pair_of(static_cast<hashtable_list*>(iter))->serial;
}

json_value* hashtable_iter_value(void* iter) {
  return pair_of(static_cast<hashtable_list*>(iter))->value;
}

// Takes over the caller's reference with no lookup or growth, so the iteration order stays as it
// is.
void hashtable_iter_set(void* iter, json_value* value) {
  hashtable_pair* pair = pair_of(static_cast<hashtable_list*>(iter));
  json_release(pair->value);
  pair->value = value;
}

}  // namespace jsonlib
