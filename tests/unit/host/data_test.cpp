/*
 * Exercises the host's value types through their wrappers: a single value with its conversions, a
 * vector of values, and the four-byte code. A value is set from a number or a text and then read
 * as another type, and the vector must keep its elements apart from the value they were pushed
 * from.
 */
#include <gtest/gtest.h>

#include "fmx/fmx.h"

namespace {

TEST(Data, NativeTypesAndConversions) {
  fmx::DataUniquePtr d;
  EXPECT_TRUE(d->IsEmpty());
  fmx::FixPtUniquePtr n(1);
  d->SetAsNumber(*n, fmx::Data::kDTBoolean);
  EXPECT_EQ(d->GetNativeType(), fmx::Data::kDTBoolean);
  EXPECT_TRUE(d->GetAsBoolean());
  EXPECT_EQ(d->GetAsText().GetSize(), 1u);
  n->AssignInt(0);
  d->SetAsNumber(*n);
  EXPECT_FALSE(d->GetAsBoolean());
  // Zero is false but still a value; emptiness is a separate state.
  EXPECT_FALSE(d->IsEmpty());
  EXPECT_THROW(d->Clear(static_cast<fmx::Data::DataType>(8)), std::exception);
  fmx::TextUniquePtr t;
  fmx::LocaleUniquePtr locale;
  EXPECT_THROW(d->SetAsText(*t, *locale, static_cast<fmx::Data::DataType>(-1)), std::exception);
}

TEST(Data, TextViewLivesUntilTheValueChanges) {
  fmx::DataUniquePtr d;
  fmx::FixPtUniquePtr n(42);
  d->SetAsNumber(*n);
  const fmx::Text& view = d->GetAsText();
  const fmx::FixPt& number = d->GetAsNumber();
  // Asking for the number in between must not move or rebuild the text, so both calls give the
  // same address.
  EXPECT_EQ(&view, &d->GetAsText());
  EXPECT_EQ(view.GetSize(), 2u);
  EXPECT_EQ(number.AsLong(), 42);
}

TEST(DataVect, HoldsCopiesByPosition) {
  fmx::DataVectUniquePtr v;
  fmx::DataUniquePtr d;
  fmx::TextUniquePtr t;
  t->Assign("7 apples");
  fmx::LocaleUniquePtr locale;
  d->SetAsText(*t, *locale);
  v->PushBack(*d);
  // Reusing the cleared value shows that element 0 kept its text.
  d->Clear();
  v->PushBack(*d);
  ASSERT_EQ(v->Size(), 2u);
  EXPECT_EQ(v->AtAsText(0).GetSize(), 8u);
  EXPECT_EQ(v->AtAsNumber(0).AsLong(), 7);
  EXPECT_TRUE(v->AtAsBoolean(0));
  EXPECT_TRUE(v->At(1).IsEmpty());
  EXPECT_THROW(v->At(2), std::exception);
  EXPECT_THROW(v->AtAsText(2), std::exception);
  v->Clear();
  EXPECT_EQ(v->Size(), 0u);
}

TEST(QuadChar, CodesCompareByTheirFourBytes) {
  fmx::QuadCharUniquePtr a('s', 'n', 'd', ' '), b('s', 'n', 'd', ' '), c;
  EXPECT_TRUE(*a == *b);
  EXPECT_TRUE(*a != *c);
  *c = *a;
  EXPECT_TRUE(*c == *a);
  EXPECT_EQ((*a)[3], ' ');
  EXPECT_THROW((*a)[4], std::exception);
  fmx::QuadCharUniquePtr copy(*a);
  EXPECT_TRUE(*copy == *a);
}

}  // namespace
