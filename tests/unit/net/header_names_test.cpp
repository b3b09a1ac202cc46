/*
 * Checks that token characters alone make a header field name, and that empty names, separators,
 * blanks, control characters and non-ASCII bytes are refused.
 */
#include "net/header_names.h"

#include <gtest/gtest.h>

#include <string>

TEST(HeaderNames, OnlyTokensAreFieldNames) {
  for (const char* name : {"X-Custom", "Content-Type", "a", "x.y_z~1", "!#$%&'*+-.^_`|~", "DATE"})
    EXPECT_TRUE(IsHeaderFieldName(name)) << name;
  // The explicit length 3 keeps the zero byte and the Y inside that name.
  const std::string refused[] = {
      "",          "X:Y",        "X-A: 1",     "X A",     "X\tA",      " X",
      "X ",        "X\r\nY",     "X\n",        "X\x7f",   "X\x01",     std::string("X\0Y", 3),
      "(X)",       "X,Y",        "X\"",        "X/Y",     "X@Y",       "X[1]",
      "X{1}",      "X=1",        "X;Y",        "X?",      "X\\Y",      "X<Y>",
      "Ä-Header",  "X-\xc3\xa9", "\xff",
  };
  for (const std::string& name : refused) EXPECT_FALSE(IsHeaderFieldName(name)) << name;
}
