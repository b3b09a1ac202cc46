/*
 * Checks how numbers and texts turn into each other inside a value: printing at a given precision,
 * reading the leading part of a text, and conversion to integers. Helpers move plain C strings in
 * and out of a value, so that the tables can list input and expected text side by side.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "fmx/fmx.h"

namespace {

std::string text_of(const fmx::Data& d) {
  const fmx::Text& t = d.GetAsText();
  // Four bytes for each unit and one for the terminator are enough for UTF-8; returning c_str()
  // then cuts off the unused rest.
  std::string out(t.GetSize() * 4 + 1, '\0');
  t.GetBytes(out.data(), static_cast<uint32_t>(out.size()), 0, fmx::kSizeEnd,
             fmx::Text::kEncoding_UTF8);
  return out.c_str();
}

void set_text(fmx::Data& d, const char* s, fmx::Data::DataType type = fmx::Data::kDTText) {
  fmx::TextUniquePtr t;
  t->Assign(s, fmx::Text::kEncoding_UTF8);
  fmx::LocaleUniquePtr locale;
  d.SetAsText(*t, *locale, type);
}

TEST(Number, ComputedNumbersPrintShortest) {
  // The precision counts digits after the point: 2/3 at 2 gives .67. A value that rounds to zero
  // loses its sign, so -0.0001 at 2 prints "0".
  struct Case {
    double value;
    int32_t precision;
    const char* text;
  } cases[] = {
      {0.5, 16, ".5"},       {-0.5, 16, "-.5"},   {12.5, 16, "12.5"},  {3, 16, "3"},
      {-3, 16, "-3"},        {0, 16, "0"},        {0.1, 16, ".1"},     {2.0 / 3, 2, ".67"},
      {1.005, 0, "1"},       {-0.0001, 2, "0"},   {1e15, 16, "1000000000000000"},
      {123456.789, 1, "123456.8"},
  };
  fmx::DataUniquePtr d;
  for (const auto& c : cases) {
    fmx::FixPtUniquePtr n(0, c.precision);
    n->AssignDouble(c.value);
    d->SetAsNumber(*n);
    EXPECT_EQ(text_of(*d), c.text) << c.value << " precision " << c.precision;
  }
}

TEST(Number, TextReadsAsNumberByItsLeadingPart) {
  // Reading stops at the first character that does not fit: "1.2.3" gives 1.2. Conversion to an
  // integer drops the fraction towards zero, so -2.9 gives -2, and it stops at the 32-bit limits.
  struct Case {
    const char* text;
    double number;
    int32_t as_long;
  } cases[] = {
      {"12abc", 12, 12}, {"abc", 0, 0},    {"-.5x", -0.5, 0},  {"+7", 7, 7},
      {"2.9", 2.9, 2},   {"-2.9", -2.9, -2}, {"1.2.3", 1.2, 1}, {"", 0, 0},
      {"-", 0, 0},       {"99999999999", 99999999999.0, std::numeric_limits<int32_t>::max()},
      {"-99999999999", -99999999999.0, std::numeric_limits<int32_t>::min()},
  };
  fmx::DataUniquePtr d;
  for (const auto& c : cases) {
    set_text(*d, c.text);
    EXPECT_DOUBLE_EQ(d->GetAsNumber().AsFloat(), c.number) << c.text;
    EXPECT_EQ(d->GetAsNumber().AsLong(), c.as_long) << c.text;
    // Follows the number and not its integer part: "-.5x" is true although AsLong gives 0.
    EXPECT_EQ(d->GetAsBoolean(), c.number != 0) << c.text;
  }
}

TEST(Number, LiteralTextIsKeptThroughCopies) {
  fmx::DataUniquePtr d, copy;
  set_text(*d, "12.50", fmx::Data::kDTNumber);
  EXPECT_EQ(d->GetNativeType(), fmx::Data::kDTNumber);
  EXPECT_DOUBLE_EQ(d->GetAsNumber().AsFloat(), 12.5);
  fmx::FixPtUniquePtr n;
  // The literal spelling travels with the number; a value computed as 12.5 would print without the
  // final zero.
  n->AssignFixPt(d->GetAsNumber());
  copy->SetAsNumber(*n);
  EXPECT_EQ(text_of(*copy), "12.50");
  n->AssignInt(4);  // a computed value has no literal any more
  copy->SetAsNumber(*n);
  EXPECT_EQ(text_of(*copy), "4");
}

TEST(Number, IntegerConversionsSaturate) {
  fmx::FixPtUniquePtr n;
  n->AssignDouble(1e30);
  EXPECT_EQ(n->AsLong(), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(n->AsLong64(), std::numeric_limits<int64_t>::max());
  n->AssignDouble(-1e30);
  EXPECT_EQ(n->AsLong64(), std::numeric_limits<int64_t>::min());
  // Beyond 32 bits but exact in 64. The shift needs the 64-bit operand, as shifting an int by 40
  // is undefined.
  n->AssignInt64(int64_t{1} << 40);
  EXPECT_EQ(n->AsLong64(), int64_t{1} << 40);
  // NaN has no nearest integer and converts to 0.
  n->AssignDouble(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(n->AsLong(), 0);
  EXPECT_EQ(n->GetPrecision(), 16);
  n->SetPrecision(3);
  EXPECT_EQ(n->GetPrecision(), 3);
}

}  // namespace
