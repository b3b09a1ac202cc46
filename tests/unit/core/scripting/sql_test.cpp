#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/host_bridge.h"
#include "core/scripting/script_functions.h"
#include "core/scripting/sql_command.h"
#include "core/thread_state.h"
#include "core/version_functions.h"
#include "support/plugin_call.h"
#include "vlhost/sql.h"

namespace {

using vltest::call;

TEST(IsDdlQuery, OnlyTheWordAtPositionZeroCounts) {
  struct Case {
    std::u16string start;
    bool ddl;
  } cases[] = {
      {u"CREATE TABLE t (a)", true}, {u"create table", true}, {u"AlTeR TABLE", true},
      {u"drop table t", true},       {u"CREATED", true},      {u" CREATE TABLE", false},
      {u"/* x */ DROP", false},      {u"SELECT 'DROP'", false}, {u"DRO", false},
      {u"", false},                  {u"\tALTER", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_ddl_query(c.start), c.ddl) << std::string(c.start.begin(), c.start.end());
}

class FileMakerSQL : public ::testing::Test {
 protected:
  void SetUp() override {
    vlhost::close_databases();
    // Nothing pending from an earlier test.
    session_.host().idle(0);
  }
  void TearDown() override { vlhost::close_databases(); }

  void idle(uint8_t level = 0) { session_.host().idle(level); }
  static fmx::errcode last_ddl_error() { return call(VL_GetLastError, 155).number; }
  static bool table_exists(const std::string& name, const std::string& file = "") {
    std::vector<vltest::Arg> args{
        vltest::text("SELECT count(*) FROM sqlite_master WHERE name = '" + name + "'")};
    if (!file.empty()) args.insert(args.end(), {"\t", "\r", vltest::text(file)});
    return call(VL_FileMakerSQL, 151, args).text == "1";
  }

  vltest::PluginSession session_;
};

TEST_F(FileMakerSQL, AnswersRowsAndColumnsWithTheGivenSeparators) {
  const char* query = "SELECT 1, 'a' UNION ALL SELECT 2, NULL";
  auto r = call(VL_FileMakerSQL, 151, {query});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "1\ta\r2\t");
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {query, ";"}).text, "1;a\r2;");
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {query, ";", "|"}).text, "1;a|2;");
  // Only the first unit of a separator counts; an empty one is the unit 0.
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {query, ",,", "||"}).text, "1,a|2,");
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {query, ""}).text, std::string("1\0a\r2\0", 6));
}

TEST_F(FileMakerSQL, AFailingQueryAnswersTheHostCode) {
  auto r = call(VL_FileMakerSQL, 151, {"SELECT * FROM missing"});
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, vlhost::kSqlError);
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {"SELECT 1"}).last_error, 0);
}

TEST_F(FileMakerSQL, StructureChangesWaitForIdle) {
  auto r = call(VL_FileMakerSQL, 151, {"create table t (a)"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, "");
  EXPECT_FALSE(table_exists("t"));
  idle(fmx::kIdleUnsafe);  // nothing runs at this level
  EXPECT_FALSE(table_exists("t"));
  idle();
  EXPECT_TRUE(table_exists("t"));
  idle();  // nothing left to run

  // Its error is the last DDL error of the idle thread, until the next call clears it.
  call(VL_FileMakerSQL, 151, {"CREATE TABLE t (a)"});
  idle();
  EXPECT_EQ(last_ddl_error(), vlhost::kSqlError);
  EXPECT_EQ(last_ddl_error(), vlhost::kSqlError);
  call(VL_FileMakerSQL, 151, {"SELECT 1"});
  EXPECT_EQ(last_ddl_error(), 0);
}

TEST_F(FileMakerSQL, OnlyTheNewestDeferredCommandRuns) {
  call(VL_FileMakerSQL, 151, {"CREATE TABLE first (a)"});
  call(VL_FileMakerSQL, 151, {"CREATE TABLE second (a)"});
  idle();
  EXPECT_FALSE(table_exists("first"));
  EXPECT_TRUE(table_exists("second"));
}

TEST_F(FileMakerSQL, OnlyALeadingWordMakesAQueryDdl) {
  // A leading blank runs at once, through the host.
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {" CREATE TABLE now (a)"}).code, 0);
  EXPECT_TRUE(table_exists("now"));
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {"SELECT 'DROP'"}).text, "DROP");
}

TEST_F(FileMakerSQL, TheFileNameIsTheFourthParameter) {
  call(VL_FileMakerSQL, 151, {"CREATE TABLE here (a)"});
  idle();
  EXPECT_TRUE(table_exists("here"));
  EXPECT_FALSE(table_exists("here", "Other"));
  // With three parameters the current file is used.
  EXPECT_EQ(call(VL_FileMakerSQL, 151, {"SELECT count(*) FROM here", "\t", "\r"}).text, "0");
}

TEST_F(FileMakerSQL, CommandsDeferredFromManyThreadsRunOrVanishOnce) {
  // Run under the sanitizers: a command run twice or lost shows as a double free or leak.
  std::atomic<bool> done{false};
  std::thread idler([&] {
    while (!done) idle();
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([t] {
      auto environment = current_environment();
      for (int i = 0; i < 200; ++i) {
        auto query = make_text("CREATE TABLE t" + std::to_string(t) + "_" + std::to_string(i) +
                               " (a)");
        auto file = make_text("");
        VLSQLCommand(*query, *file).execute(*environment);
      }
    });
  }
  for (auto& w : writers) w.join();
  done = true;
  idler.join();
  idle();
  EXPECT_EQ(g_ddl_command.load(), nullptr);
}

TEST(VLSQLCommand, SeparatorsAndTheDeferredCopy) {
  vltest::PluginSession session;
  auto query = make_text("CREATE TABLE x (a)");
  auto file = make_text("");
  VLSQLCommand command(*query, *file);
  EXPECT_EQ(command.column_separator(), 9);
  EXPECT_EQ(command.row_separator(), 13);
  EXPECT_TRUE(command.is_ddl_command());
  command.set_column_separator(*make_text(";"));
  command.execute(*current_environment());
  EXPECT_FALSE(command.deferred());
  VLSQLCommand* pending = g_ddl_command.load();
  ASSERT_NE(pending, nullptr);
  EXPECT_TRUE(pending->deferred());
  EXPECT_EQ(pending->column_separator(), 9);  // the copy has the default separators
  EXPECT_EQ(pending->get_text_result()->GetSize(), 0u);
  session.host().idle(0);
  EXPECT_EQ(g_ddl_command.load(), nullptr);
  vlhost::close_databases();
}

}  // namespace
