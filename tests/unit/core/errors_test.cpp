/*
 * Checks how status codes and exceptions become the calling thread's last error. MapError records
 * codes, run_external clears the old code, runs some work and answers 0 or -1 with the cause left
 * in g_last_error, and code_of only answers a code without storing it. This state outlives a test
 * that runs on the same thread, so the tests set or clear what they depend on first.
 */
#include <new>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "core/external_call.h"
#include "core/thread_state.h"

TEST(MapError, KeepsTheFirstCodeOfACallAndAnswersMinusOneForAnyCode) {
  NoError();
  EXPECT_EQ(MapError(0), 0);
  EXPECT_EQ(g_last_error, 0);

  EXPECT_EQ(MapError(10), -1);
  EXPECT_EQ(MapError(20), -1);
  EXPECT_EQ(g_last_error, 10);
  EXPECT_EQ(MapError(0), -1);  // an earlier code still fails the call
  EXPECT_EQ(g_last_error, 10);

  EXPECT_EQ(MapError(5, true), 5);  // direct: stored and answered as it is
  EXPECT_EQ(g_last_error, 5);

  g_last_ddl_error = 9;
  EXPECT_EQ(NoError(), 0);
  EXPECT_EQ(g_last_error, 0);
  EXPECT_EQ(g_last_ddl_error, 0);
}

TEST(RunExternal, MapsEveryExceptionToItsCode) {
  struct Case {
    void (*work)();
    fmx::errcode last_error;
  };
  // The 70000 row expects 70000 - 65536 = 4464, because only the low 16 bits survive in the code.
  const Case cases[] = {
      {[] {}, 0},
      {[] { throw VLPlugin_Exception(10100); }, 10100},
      {[] { throw VLPlugin_Exception(70000); }, static_cast<fmx::errcode>(70000)},  // cut to 16 bits
      {[] { throw std::bad_alloc(); }, 7},
      {[] { throw std::runtime_error("x"); }, -1},
      {[] { throw std::exception(); }, -1},
      {[] { throw 42; }, -1},
  };
  for (const auto& c : cases) {
    MapError(99, true);  // a previous call's code is cleared first
    const fmx::errcode answer = run_external(c.work);
    EXPECT_EQ(answer, c.last_error == 0 ? 0 : -1);
    EXPECT_EQ(g_last_error, c.last_error);
  }
  EXPECT_EQ(run_external([] { return fmx::errcode{12}; }), -1);
  EXPECT_EQ(g_last_error, 12);
  EXPECT_EQ(VLPlugin_Exception(3).what(), std::string("VLPlugin_Exception"));
}

TEST(RunExternal, AStatusStoredDuringTheCallWinsOverALaterException) {
  // The 23 is recorded before the throw, so mapping the exception's 10 finds a code already
  // present and leaves it.
  run_external([] {
    MapError(23);  // a library status published during the work
    throw VLPlugin_Exception(10);
  });
  EXPECT_EQ(g_last_error, 23);
}

TEST(CodeOf, TouchesNoThreadState) {
  MapError(10, true);
  EXPECT_EQ(code_of([] { throw std::bad_alloc(); }), 7);
  EXPECT_EQ(code_of([] { throw std::logic_error("x"); }), -1);
  EXPECT_EQ(code_of([] {}), 0);
  EXPECT_EQ(g_last_error, 10);
}

TEST(ThreadState, ANewThreadStartsClean) {
  MapError(77, true);
  g_text_encoding = "ISO-8859-1";
  // Starts at a value no correct run produces, so a thread body that never stored anything would
  // fail the check.
  fmx::errcode seen_error = -5;
  std::string seen_encoding;
  std::thread([&] {
    seen_error = g_last_error;
    seen_encoding = g_text_encoding;
  }).join();
  EXPECT_EQ(seen_error, 0);
  EXPECT_EQ(seen_encoding, "UTF-8");
  // Puts the main thread's encoding back, because later tests on this thread would otherwise start
  // with ISO-8859-1.
  g_text_encoding = "UTF-8";
}
