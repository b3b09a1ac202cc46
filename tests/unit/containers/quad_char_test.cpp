/*
 * Tests the four-byte stream type: what it accepts, how it compares, how it reads back as text and
 * which family it belongs to. Comparison is exact, so padding, letter case and length matter. The
 * families drive how streams are chosen and written, which makes a wrong flag here show up in
 * container handling.
 */
#include "core/quad_char.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "support/plugin_call.h"

namespace {

class QuadChar : public ::testing::Test {
 protected:
  vltest::PluginSession session;
};

TEST_F(QuadChar, KeepsItsFourBytesExactly) {
  const VLQuadChar sound("snd ");
  EXPECT_EQ(sound.as_string(), "snd ");
  EXPECT_TRUE(sound.is_type("snd "));
  // No padding is done for the caller: "snd" without its space is a different type.
  EXPECT_FALSE(sound.is_type("snd"));
  EXPECT_FALSE(sound.is_type("SND "));
  EXPECT_FALSE(sound.is_type("snd  "));
  EXPECT_TRUE(*sound.get_type() == sound.code());
}

TEST_F(QuadChar, HighBytesReadAsLatin1Characters) {
  // Four bytes become six: both E9 bytes take two in UTF-8, and the closing zero is kept, hence
  // the explicit lengths.
  EXPECT_EQ(VLQuadChar(std::string("\xE9t\xE9\0", 4)).as_string(),
            std::string("\xC3\xA9t\xC3\xA9\0", 6));
}

TEST_F(QuadChar, RefusesOtherLengths) {
  for (const char* type : {"", "FIL", "FILES"}) {
    try {
      VLQuadChar q(type);
      // Reached when the constructor did not throw.
      ADD_FAILURE() << type;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Type must be exactly 4 characters long");
    }
  }
}

TEST_F(QuadChar, Classifies) {
  // "JPEG" is the one row with two flags, since it is also an image. "FORK" is neither attribute
  // nor file. The last two rows show that letter case and the space in "PDF " count.
  struct Case {
    const char* type;
    bool image, attribute, file, zlib, jpeg, fork;
  } cases[] = {
      {"JPEG", true, false, false, false, true, false},
      {"GIFf", true, false, false, false, false, false},
      {"EPS ", true, false, false, false, false, false},
      {"META", true, false, false, false, false, false},
      {"PNGf", true, false, false, false, false, false},
      {"BMPf", true, false, false, false, false, false},
      {"PDF ", true, false, false, false, false, false},
      {"DPI_", false, true, false, false, false, false},
      {"FNAM", false, true, false, false, false, false},
      {"SIZE", false, true, false, false, false, false},
      {"FILE", false, false, true, false, false, false},
      {"ZLIB", false, false, false, true, false, false},
      {"FORK", false, false, false, false, false, true},
      {"jpeg", false, false, false, false, false, false},
      {"PDF_", false, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const VLQuadChar q(c.type);
    EXPECT_EQ(q.is_image(), c.image) << c.type;
    EXPECT_EQ(q.is_image_attribute(), c.attribute) << c.type;
    EXPECT_EQ(q.is_file(), c.file) << c.type;
    EXPECT_EQ(q.is_zlib(), c.zlib) << c.type;
    EXPECT_EQ(q.is_jpeg(), c.jpeg) << c.type;
    EXPECT_EQ(q.is_fork(), c.fork) << c.type;
  }
}

}  // namespace
