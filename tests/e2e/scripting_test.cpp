// Scripts, SQL, script steps and JavaScript through the command line and the built plug-in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "process/run_program.h"

namespace {

namespace fs = boost::filesystem;

using vltest_process::vlhost;

// Drives SQL, scripts, script steps and JavaScript through the host and compares both output
// streams. Answers appear on standard output, while errors and the lines of started scripts appear
// on standard error, so the two are checked apart. Much depends on timing: deferred table creation
// and started scripts run after the expression that asked for them, and before later expressions
// rely on them. The database tests use a randomly named file and remove it at their end.
TEST(ScriptingThroughVlhost, SqlReachesTheDatabaseFile) {
  const fs::path db = fs::temp_directory_path() / fs::unique_path("vl-e2e-%%%%%%%%.db");
  // A leading blank keeps the CREATE from being deferred to an idle message.
  auto r = vlhost({"--db", db.string(), "VL_FileMakerSQL ( \" CREATE TABLE t (a, b)\" )",
                   "VL_FileMakerSQL ( \"INSERT INTO t VALUES (1, 'x'), (2, NULL)\" )"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = vlhost({"--db", db.string(), "VL_FileMakerSQL ( \"SELECT * FROM t\" ; \",\" )",
              "VL_FileMakerSQL ( \"SELECT 1\" )", "VL_FileMakerSQL ( \"SELECT nothing FROM t\" )"});
  EXPECT_EQ(r.out, "1,x\n2,\n1\n");
  EXPECT_EQ(r.err, "error: 8310 (the SQL query failed: near \"nothing\": syntax error)\n");
  EXPECT_EQ(r.status, 1);
  fs::remove(db);
}

TEST(ScriptingThroughVlhost, DeferredDdlRunsAtTheIdleAfterItsExpression) {
  const fs::path db = fs::temp_directory_path() / fs::unique_path("vl-e2e-%%%%%%%%.db");
  auto r = vlhost({"--db", db.string(), "VL_FileMakerSQL ( \"CREATE TABLE t (a)\" )",
                   "VL_GetLastError ( )", "VL_FileMakerSQL ( \"INSERT INTO t VALUES (7)\" )",
                   "VL_FileMakerSQL ( \"SELECT a FROM t\" )"});
  // The deferred CREATE answers empty text with error 0. The INSERT two expressions later finds
  // the table, so the idle came in between.
  EXPECT_EQ(r.out, "\n0\n\n7\n");
  EXPECT_EQ(r.status, 0) << r.err;
  fs::remove(db);
}

TEST(ScriptingThroughVlhost, ScriptsStartWithTheirParameter) {
  // The text before the first "=" names the script and the rest is the calculation it runs.
  auto r = vlhost({"--script", "S=\"got \" & Get ( ScriptParameter )",
                   "VL_ScriptExecute ( \"S\" ; \"\" ; \"p\" )", "VL_ScriptExecute ( \"Nope\" )"});
  EXPECT_EQ(r.out, "0\n");
  EXPECT_EQ(r.err, "script S: got p\nerror: 104 (the host knows no script of that name)\n");
  EXPECT_EQ(r.status, 1);
}

// A started script runs once the expression that started it is done, as a real host runs
// it; what fails inside it, or inside a calculation a script evaluates, fails neither the
// call that started it nor the JavaScript that evaluated it (the failed script run still
// makes the exit status 1).
TEST(ScriptingThroughVlhost, NestedFailuresAreNotTheCallersAndScriptsRunAfterTheExpression) {
  auto r = vlhost({"--script", "S=VL_FileReadText ( \"/nonexistent\" )", "--script",
                   "T=\"ran \" & Get ( ScriptParameter )",
                   "VL_ScriptExecute ( \"S\" ; \"\" ; \"p\" )",
                   "VL_ScriptExecute ( \"T\" ; \"\" ; \"1\" ) & VL_ScriptExecute ( \"T\" ; \"\" ; \"2\" )",
                   "VL_EvaluateJavaScript ( \"VL_Evaluate_FileMaker_Calculation('VL_FileReadText "
                   "( \\\"/nonexistent\\\" )'); 'finished'\" )"});
  EXPECT_EQ(r.out, "0\n00\nfinished\n");
  EXPECT_EQ(r.err, "script S: error: 2 (no such file or directory)\nscript T: ran 1\nscript T: ran 2\n");
  EXPECT_EQ(r.status, 1);
}

TEST(ScriptingThroughVlhost, JavaScriptAnswersTextAndReachesTheHost) {
  auto r = vlhost({"--script", "S=1",
                   "VL_EvaluateJavaScript ( \"1+2\" )",
                   "VL_EvaluateJavaScript ( \"throw new Error('x')\" )",
                   "VL_EvaluateJavaScript ( \"VL_Evaluate_FileMaker_Calculation('2 * 21') + "
                   "VL_ScriptExecute('S', '', '')\" )",
                   "VL_EvaluateJavaScript ( \"'\\\\uD83D\\\\uDE00'\" )"});
  // A thrown error comes back as text and the status stays 0. "420" is 42 and 0 joined, so the
  // evaluated calculation reaches JavaScript as text, not as a number. The surrogate pair D83D
  // DE00 becomes the single character U+1F600, four bytes in UTF-8.
  EXPECT_EQ(r.out, "3\nError: x\n420\n\xF0\x9F\x98\x80\n");
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(ScriptingThroughVlhost, ScriptStepsAndVariables) {
  auto r = vlhost({"VL_ScriptStepInstall ( \"Double\" ; \"\" ; 852 ; \"\" ; \"###0### * 2\" )",
                   "VL_ScriptStepPerform ( 2.25 )",
                   "VL_ExtractScriptVariables ( \"$a & \\\"$b\\\" & $c & $a\" )"});
  EXPECT_EQ(r.out, "\n4.5\n$a\n$c\n");
  EXPECT_EQ(r.status, 0) << r.err;
  // A step whose calculation fails answers what failed inside it.
  r = vlhost({"VL_ScriptStepInstall ( \"Read\" ; \"\" ; 852 ; \"\" ; \"VL_FileReadText ( ###0### )\" )",
              "VL_ScriptStepPerform ( \"\\\"/nonexistent/x\\\"\" )"});
  EXPECT_EQ(r.err, "error: 2\n");  // the step's meanings do not know the inner function's
  r = vlhost({"--interface", "56", "VL_ScriptStepRemove ( 1 )"});
  EXPECT_EQ(r.err.rfind("error: 3 (", 0), 0u) << r.err;
}

}  // namespace
