#include "platform/linux/clipboard.h"

#include <gtest/gtest.h>

TEST(Clipboard, TextAndBytesArePlacedPerType) {
  EXPECT_TRUE(SetClipboardText("héllo", L"public.utf8-plain-text"));
  EXPECT_TRUE(SetClipboardFile({0x00, 0xFF, 0x10}, L"com.example.bytes"));
  EXPECT_EQ(ClipboardText(L"public.utf8-plain-text"), "héllo");
  EXPECT_EQ(ClipboardFile(L"com.example.bytes"), (std::vector<unsigned char>{0x00, 0xFF, 0x10}));
  EXPECT_EQ(ClipboardFile(L"public.utf8-plain-text"),
            (std::vector<unsigned char>{'h', 0xC3, 0xA9, 'l', 'l', 'o'}));
  EXPECT_EQ(ClipboardText(L"nothing here"), "");
  EXPECT_TRUE(ClipboardFile(L"nothing here").empty());

  // A type outside the Basic Multilingual Plane names the same item whether it came as a
  // surrogate pair (from the host) or as one wide character.
  SetClipboardText("emoji",
                   std::wstring{static_cast<wchar_t>(0xD83D), static_cast<wchar_t>(0xDE00)});
  EXPECT_EQ(ClipboardText(std::wstring{static_cast<wchar_t>(0x1F600)}), "emoji");
}

TEST(Clipboard, TextStopsAtAZeroAndIsEmptyWhenNotUTF8) {
  SetClipboardFile({'a', 'b', 0, 'c'}, L"t");
  EXPECT_EQ(ClipboardText(L"t"), "ab");
  SetClipboardFile({'a', 0xFF}, L"t");
  EXPECT_EQ(ClipboardText(L"t"), "");
  SetClipboardFile({'a', 0xC3}, L"t");  // cut inside a sequence
  EXPECT_EQ(ClipboardText(L"t"), "");
}
