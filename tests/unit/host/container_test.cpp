/*
 * Builds container values through the fmx wrappers and reads them back stream by stream. File
 * name, picture size and file bytes are stored alike, as streams under a four-character type,
 * numbered from 0 in the order of adding. On a host failure the wrappers throw, while the FM_
 * functions called directly report through their status argument.
 */
#include <gtest/gtest.h>

#include <string>

#include "fmx/fmx.h"

namespace {

std::string type_at(const fmx::BinaryData& b, int32_t i) {
  fmx::QuadCharUniquePtr q;
  b.GetType(i, *q);
  return {static_cast<char>((*q)[0]), static_cast<char>((*q)[1]), static_cast<char>((*q)[2]),
          static_cast<char>((*q)[3])};
}

// The size is asked first, so the read covers exactly the whole stream; a longer read would be a
// host failure.
std::string stream(const fmx::BinaryData& b, int32_t i) {
  std::string out(b.GetSize(i), '\0');
  b.GetData(i, 0, static_cast<uint32_t>(out.size()), out.data());
  return out;
}

TEST(Container, FileNameAndSizeAreStreamsInOrder) {
  fmx::BinaryDataUniquePtr b;
  fmx::TextUniquePtr name;
  name->Assign("r\xC3\xA9sum\xC3\xA9.jpg", fmx::Text::kEncoding_UTF8);
  ASSERT_EQ(b->AddFNAMData(*name), 0);
  ASSERT_EQ(b->AddSIZEData(640, -2), 0);
  fmx::QuadCharUniquePtr jpeg('J', 'P', 'E', 'G');
  ASSERT_EQ(b->Add(*jpeg, 3, "\xFF\xD8\xFF"), 0);
  EXPECT_NE(b->Add(*jpeg, 1, "x"), 0);  // a type is there once

  ASSERT_EQ(b->GetCount(), 3);
  EXPECT_EQ(type_at(*b, 0), "FNAM");
  EXPECT_EQ(stream(*b, 0), "r\xC3\xA9sum\xC3\xA9.jpg");
  EXPECT_EQ(type_at(*b, 1), "SIZE");
  // Two 16-bit values, high byte first: 640 is 0x0280 and -2 is 0xFFFE.
  EXPECT_EQ(stream(*b, 1), std::string("\x02\x80\xFF\xFE", 4));
  EXPECT_EQ(b->GetIndex(*jpeg), 2);
  // The name counts 12 bytes because each é takes two in UTF-8; read back as text it is 10 units.
  EXPECT_EQ(b->GetTotalSize(), 12u + 4u + 3u);
  int16_t w = 0, h = 0;
  ASSERT_EQ(b->GetSIZEData(w, h), 0);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, -2);
  fmx::TextUniquePtr back;
  ASSERT_EQ(b->GetFNAMData(*back), 0);
  EXPECT_EQ(back->GetSize(), 10u);

  fmx::QuadCharUniquePtr none('P', 'N', 'G', 'f');
  EXPECT_EQ(b->GetIndex(*none), -1);
  EXPECT_FALSE(b->Remove(*none));
  EXPECT_TRUE(b->Remove(*jpeg));
  EXPECT_EQ(b->GetCount(), 2);
  b->RemoveAll();
  EXPECT_EQ(b->GetCount(), 0);
  EXPECT_NE(b->GetFNAMData(*back), 0);
  EXPECT_NE(b->GetSIZEData(w, h), 0);
}

TEST(Container, ReadingPastAStreamIsAHostFailure) {
  fmx::BinaryDataUniquePtr b;
  fmx::QuadCharUniquePtr file('F', 'I', 'L', 'E');
  b->Add(*file, 4, "abcd");
  char buffer[8] = {};
  EXPECT_EQ(b->GetData(0, 1, 3, buffer), 0);
  EXPECT_EQ(std::string(buffer), "bcd");
  // Reading nothing at the very end is allowed: offset 4 equals the size.
  EXPECT_EQ(b->GetData(0, 4, 0, buffer), 0);
  fmx::status_t st = 0;
  // 2 + 3 = 5 passes the 4 bytes stored.
  FM_BinaryData_GetData(b.get(), 0, 2, 3, buffer, &st);
  EXPECT_EQ(st, fmx::kStatusFailure);
  // In 32 bits the sum is 1, which a plain comparison with the size would accept.
  FM_BinaryData_GetData(b.get(), 0, 0xFFFFFFFFu, 2, buffer, &st);  // offset + amount wraps
  EXPECT_EQ(st, fmx::kStatusFailure);
  EXPECT_THROW(b->GetSize(1), std::exception);
  EXPECT_THROW(b->GetData(-1, 0, 0, buffer), std::exception);
}

TEST(Container, DataHoldsAContainerAndOthersHaveNoStreams) {
  fmx::BinaryDataUniquePtr b;
  fmx::TextUniquePtr name;
  name->Assign("a.txt");
  b->AddFNAMData(*name);
  fmx::QuadCharUniquePtr file('F', 'I', 'L', 'E');
  b->Add(*file, 2, "hi");
  fmx::DataUniquePtr d;
  d->SetBinaryData(*b);
  EXPECT_EQ(d->GetNativeType(), fmx::Data::kDTBinary);
  EXPECT_EQ(d->GetBinaryData().GetCount(), 2);
  EXPECT_EQ(d->GetAsText().GetSize(), 5u);  // its text is its file name
  EXPECT_FALSE(d->IsEmpty());
  b->RemoveAll();  // the value holds its own copy
  EXPECT_EQ(d->GetBinaryData().GetCount(), 2);

  fmx::LocaleUniquePtr locale;
  // Setting a text replaces the container, so no streams are left to count.
  d->SetAsText(*name, *locale);
  EXPECT_EQ(d->GetBinaryData().GetCount(), 0);
  d->Clear();
  EXPECT_TRUE(d->IsEmpty());
  EXPECT_EQ(d->GetNativeType(), fmx::Data::kDTInvalid);
}

}  // namespace
