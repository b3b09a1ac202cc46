/*
 * Checks that insert_unique answers true only when the value's key is new to the set the caller
 * passes in, and that case_sensitive decides whether the key is folded first. The set remembers
 * the keys between calls, so each list is paired with its own.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/value_list.h"

TEST(ValueListInsertUnique, KeysFoldOnlyWhenCaseInsensitive) {
  VLStringList sensitive;
  VLStringList::key_set keys;
  EXPECT_TRUE(sensitive.insert_unique("Apple", keys));
  EXPECT_TRUE(sensitive.insert_unique("apple", keys));
  EXPECT_FALSE(sensitive.insert_unique("Apple", keys));

  VLStringList folding;
  folding.case_sensitive = false;
  VLStringList::key_set folded;
  EXPECT_TRUE(folding.insert_unique("Apple", folded));
  EXPECT_FALSE(folding.insert_unique("APPLE", folded));
  EXPECT_EQ(folded.count("apple"), 1u);  // the key is stored folded
  // Only A-Z fold: the bytes of a multi-byte character compare exactly.
  EXPECT_TRUE(folding.insert_unique("\xC3\x84", folded));
  EXPECT_TRUE(folding.insert_unique("\xC3\xA4", folded));
}

TEST(ValueListInsertUnique, WideStringsIntoAnOrderedSet) {
  VLWideList list;
  list.case_sensitive = false;
  std::set<std::wstring> keys;
  EXPECT_TRUE(list.insert_unique(L"$Name", keys));
  EXPECT_FALSE(list.insert_unique(L"$NAME", keys));
  EXPECT_TRUE(list.insert_unique(L"$\u00C9", keys));
  EXPECT_TRUE(list.insert_unique(L"$\u00E9", keys));  // non-ASCII letters do not fold
  // The folded key sorts first because n is lower than both U+00C9 and U+00E9.
  EXPECT_EQ(*keys.begin(), L"$name");
}
