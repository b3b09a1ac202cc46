#include <gtest/gtest.h>

#include <new>

#include "fmx/fmx.h"
#include "vlhost/fault_injection.h"

namespace {

TEST(FaultInjection, TheNthCallOfAFunctionFails) {
  fmx::TextUniquePtr t;
  vlhost::fail_nth_call("FM_Text_Assign", 2, fmx::kStatusNoMemory);
  t->Assign("one");
  t->GetSize();  // other functions do not count
  EXPECT_FALSE(vlhost::call_failure_fired());
  EXPECT_THROW(t->Assign("two"), std::bad_alloc);
  EXPECT_TRUE(vlhost::call_failure_fired());
  EXPECT_EQ(t->GetSize(), 3u);  // the failed call changed nothing
  t->Assign("three");           // the rule is spent
  EXPECT_EQ(t->GetSize(), 5u);
}

TEST(FaultInjection, AnyFunctionCountsWhenNoNameIsGiven) {
  const auto one_operation = [] {
    fmx::TextUniquePtr t;
    t->Assign("x");
    fmx::DataUniquePtr d;
    fmx::LocaleUniquePtr locale;
    d->SetAsText(*t, *locale);
  };
  const uint64_t before = vlhost::fm_call_count();
  one_operation();
  const uint64_t calls = vlhost::fm_call_count() - before;
  EXPECT_EQ(calls, 8u);  // 3 constructors, Assign, SetAsText, 3 deletes
  int failures = 0;
  for (uint64_t k = 1; k <= calls; ++k) {
    vlhost::fail_nth_call("", k, fmx::kStatusFailure);
    try {
      one_operation();
    } catch (const std::exception&) {
      ++failures;
    }
    EXPECT_TRUE(vlhost::call_failure_fired()) << k;
  }
  EXPECT_EQ(failures, 5);  // deletes release even when failed; the wrappers ignore it
  vlhost::clear_call_failure();
}

}  // namespace
