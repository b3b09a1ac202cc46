#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "host_fixture.h"
#include "vlhost/environment.h"
#include "vlhost/evaluator.h"

namespace {

// Folds success and failure into one text, so a table row and an error code can be checked in the
// same way.
std::string run(const std::string& calc) {
  const auto e = vlhost::evaluate(calc);
  return e.status == vlhost::EvalStatus::kOk ? e.value.text() : "code " + std::to_string(e.code);
}

TEST_F(LoadedPlugin, SqlJoinsRowsAndColumnsAndBindsParameters) {
  ASSERT_EQ(run("TP_SQL ( \"CREATE TABLE t (a, b)\" )"), "");
  // The empty second argument stands for the current file, and the values after it are bound to
  // the question marks in order. The quote in x'y needs no escaping because it never becomes part
  // of the statement.
  ASSERT_EQ(run("TP_SQL ( \"INSERT INTO t VALUES (?, ?), (?, NULL)\" ; \"\" ; 1 ; \"x'y\" ; "
                "2.5 )"),
            "");
  // Columns are joined with "|" and rows with a carriage return. NULL gives an empty text, hence
  // the bar at the end of the second row.
  EXPECT_EQ(run("TP_SQL ( \"SELECT a, b FROM t ORDER BY a\" )"), "1|x'y\r2.5|");
  EXPECT_EQ(run("TP_SQL ( \"SELECT count(*) FROM t WHERE b = ?\" ; \"\" ; \"x'y\" )"), "1");
  EXPECT_EQ(run("TP_SQL ( \"SELECT a FROM t WHERE 0\" )"), "");
  // The current file's name is the current file; other names have their own database.
  EXPECT_EQ(run("TP_SQL ( \"SELECT count(*) FROM t\" ; Get ( FileName ) )"), "2");
  // The table was created in the current file's database, so this one does not know it.
  EXPECT_EQ(run("TP_SQL ( \"SELECT count(*) FROM t\" ; \"Other\" )"),
            "code " + std::to_string(vlhost::kSqlError));
  EXPECT_EQ(run("TP_SQL ( \"SELEKT\" )"), "code " + std::to_string(vlhost::kSqlError));
}

TEST_F(LoadedPlugin, SqlOnADatabaseFile) {
  // The process id keeps test runs at the same time from sharing a file.
  const auto path = std::filesystem::temp_directory_path() /
                    ("vlhost-sql-" + std::to_string(::getpid()) + ".sqlite");
  vlhost::open_current_database(path.string());
  // A semicolon at the end is accepted, as no second statement follows it.
  EXPECT_EQ(run("TP_SQL ( \"CREATE TABLE k (v);\" )"), "");
  EXPECT_EQ(run("TP_SQL ( \"INSERT INTO k VALUES (7)\" )"), "");
  // One statement per call: a second one is refused, not dropped unseen.
  EXPECT_EQ(run("TP_SQL ( \"INSERT INTO k VALUES (8); INSERT INTO k VALUES (9)\" )"),
            "code " + std::to_string(vlhost::kSqlError));
  // Reopening shows that the row reached the file. The single 7 also proves that the first insert
  // of the refused pair did not run.
  vlhost::close_databases();
  vlhost::open_current_database(path.string());
  EXPECT_EQ(run("TP_SQL ( \"SELECT v FROM k\" )"), "7");
  vlhost::close_databases();
  std::filesystem::remove(path);
}

TEST_F(LoadedPlugin, ScriptsAreRecordedAndKnownOnesRun) {
  // The body creates its table before it inserts the parameter, so the log exists only once the
  // script has run.
  vlhost::define_script("Log", "TP_SQL ( \"CREATE TABLE log (p)\" ) & TP_SQL ( \"INSERT INTO "
                               "log VALUES (?)\" ; \"\" ; Get ( ScriptParameter ) )");
  EXPECT_EQ(run("TP_Script ( \"Log\" ; \"hello\" )"), "");
  // The body waits until the calculation that started it is done.
  EXPECT_NE(run("TP_SQL ( \"SELECT p FROM log\" )"), "hello");
  vlhost::run_started_scripts();
  EXPECT_EQ(run("TP_SQL ( \"SELECT p FROM log\" )"), "hello");
  // The start fails, yet it is recorded below with its answer.
  EXPECT_EQ(run("TP_Script ( \"Missing\" )"), "code " + std::to_string(vlhost::kUnknownScript));
  const auto runs = vlhost::started_scripts();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].script, "Log");
  EXPECT_EQ(runs[0].control, 3);
  EXPECT_EQ(runs[0].parameter, "hello");
  EXPECT_EQ(runs[0].answer, 0);
  EXPECT_EQ(runs[1].answer, vlhost::kUnknownScript);
}

// Only the current file's scripts start (its name in any case); a script that starts itself
// ends after the run limit, and the rest of its queue is dropped.
TEST_F(LoadedPlugin, ScriptsOfAnotherFileAreMissingAndLoopsEnd) {
  vlhost::define_script("Again", "TP_Script ( \"Again\" )");
  EXPECT_EQ(vlhost::start_script("Other", "Again", 3, ""), vlhost::kFileMissing);
  EXPECT_EQ(vlhost::start_script("UNTITLED", "Again", 3, ""), 0);
  EXPECT_FALSE(vlhost::run_started_scripts());
  EXPECT_EQ(vlhost::started_scripts().size(), 2u + vlhost::kMaxScriptRuns);
  EXPECT_TRUE(vlhost::run_started_scripts());
}

}  // namespace
