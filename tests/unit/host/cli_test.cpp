// vlhost itself, run as a user runs it, against the test plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process/run_program.h"

namespace {

namespace fs = std::filesystem;

using vltest_process::Outcome;

// Reads in binary so the bytes compare exactly. A file that cannot be opened gives an empty
// string, so output that was not written shows up as a mismatch in the comparison.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Each test gets a directory of its own, made before it and removed with all its contents after
// it, and the helper vlhost() that runs the program with the test plug-in already named.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side apart, and the test's name keeps
    // the tests of one process apart.
    dir_ = fs::temp_directory_path() /
           ("vlhost-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Puts --plugin and its path ahead of the caller's arguments and passes input as the program's
  // standard input. The call inside needs its namespace: a bare vlhost would name this member
  // function.
  Outcome vlhost(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> arguments = {"--plugin", VL_HOST_TEST_PLUGIN};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return vltest_process::vlhost(arguments, std::nullopt, input);
  }

  fs::path dir_;
};

// The ¶ in a literal is a return. It prints as a line feed by default and stays \r with --raw,
// while the end of the result is \n both ways. 12.50 keeps its final zero.
TEST_F(Cli, PrintsResultsOnePerLine) {
  const Outcome r = vlhost({"TP_Add ( 1 ; 2 )", "\"a¶b\"", "TP_Echo ( 12.50 )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\na\nb\n12.50\n");
  EXPECT_EQ(vlhost({"--raw", "\"a¶b\""}).out, "a\rb\n");
}

// A text longer than the pieces it is printed in: a character across a piece's end and
// returns anywhere come out as in a short text.
TEST_F(Cli, LongTextsPrintWhole) {
  // literal is the calculation's text, with ¶ for a return; printed is the same text as --raw
  // should give it.
  std::string literal, printed;
  for (int i = 0; i < 5; ++i) {
    // The first round holds 32767 + 2 + 1 = 32770 UTF-16 units and each later one 32765 + 2 + 1 =
    // 32768. The emoji therefore start at units 32767, 65535, 98303 and so on, each one short of a
    // multiple of 32768, so their two halves lie on either side of it. A different letter per
    // round makes a lost or swapped piece visible.
    const std::string filler(32767 - (i == 0 ? 0 : 2), 'a' + i);
    literal += filler + "\xF0\x9F\x98\x80\xC2\xB6";  // U+1F600 across the first piece's end, then a return
    printed += filler + "\xF0\x9F\x98\x80\r";
  }
  std::string lines = printed;
  std::replace(lines.begin(), lines.end(), '\r', '\n');
  // On standard input: one argument may not be that long.
  EXPECT_EQ(vlhost({}, "\"" + literal + "\"\n").out, lines + "\n");
  EXPECT_EQ(vlhost({"--raw"}, "\"" + literal + "\"\n").out, printed + "\n");
}

// The blank line in the middle is skipped: it gives neither an empty output line nor an error.
TEST_F(Cli, ReadsStandardInputWithoutExpressions) {
  const Outcome r = vlhost({}, "1 + 1\n\n\"x\" & \"y\"\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2\nxy\n");
}

// A failing call costs only its own result. The error goes to standard error, the next expression
// still prints, and the status is 1, apart from the 2 that stands for input that ends the run.
TEST_F(Cli, FailedCallsPrintTheLastErrorAndGoOn) {
  const Outcome r = vlhost({"TP_Fail ( 42 )", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: 1042\n");
  EXPECT_EQ(r.out, "1\n");
}

TEST_F(Cli, SyntaxErrorsAndUnknownFunctionsStopWithTheirPosition) {
  // Positions count from 1, and "2 +" has three characters, so 4 is the place just past its end.
  // The first expression has already printed by then, and the third is not reached.
  Outcome r = vlhost({"1", "2 +", "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "1\n");
  // rfind with start 0 can match only at the beginning, so this checks how the message starts and
  // leaves its remaining words free.
  EXPECT_EQ(r.err.rfind("syntax error at position 4", 0), 0u) << r.err;
  r = vlhost({"Nope ( 1 )"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("unknown function at position 1", 0), 0u) << r.err;
  EXPECT_EQ(vlhost({"--bogus"}).status, 2);
}

TEST_F(Cli, ListsRegisteredFunctions) {
  const Outcome r = vlhost({"--list"});
  EXPECT_EQ(r.status, 0);
  // The fields are separated by tabs, and the fourth is the range of argument counts: 2-2 for
  // exactly two, 1-* for one or more. Searching for single lines lets the plug-in register more
  // functions without breaking the test.
  EXPECT_NE(r.out.find("2\tTP_Add\tTP_Add ( x )\t2-2\tshown\tA test function.\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3\tTP_Number\tTP_Number ( x )\t0-0\thidden\tA test function.\n"), std::string::npos);
  EXPECT_NE(r.out.find("6\tTP_SQL\tTP_SQL ( x )\t1-*\tshown\tA test function.\n"), std::string::npos);
  // One function by its name, in any case; a name that is not registered is a usage error.
  const Outcome one = vlhost({"--list", "tp_add", "1"});
  EXPECT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.out, "2\tTP_Add\tTP_Add ( x )\t2-2\tshown\tA test function.\n1\n");
  const Outcome none = vlhost({"--list", "TP_Nope"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err, "vlhost: no function is registered as TP_Nope\n");
}

TEST_F(Cli, ContainersPrintNameTypeSizeAndWriteTheirBytes) {
  const std::string out = (dir_ / "pic.bin").string();
  // The 4 after PNGf is the length of "abcd" in bytes; 4x3 comes from the last two arguments.
  // Without a type the container is shown as FILE, and without a width and height the last field
  // is left out, as the second run shows.
  const Outcome r = vlhost({"--out", out, "TP_Container ( \"pic.png\" ; \"abcd\" ; \"PNGf\" ; 4 ; 3 )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "container: pic.png PNGf 4 4x3\n");
  EXPECT_EQ(slurp(out), "abcd");
  EXPECT_EQ(vlhost({"TP_Container ( \"a.txt\" ; \"xy\" )"}).out, "container: a.txt FILE 2\n");
}

TEST_F(Cli, OutTakesExactlyOneContainerResult) {
  const std::string out = (dir_ / "out.bin").string();
  const std::string first = "TP_Container ( \"a.txt\" ; \"first\" )";
  // A result is printed before --out refuses it, so out still holds the text, the number or the
  // second container. The refusal then ends the run: in the second case the container behind the
  // number does not appear, and in the third the closing "1" does not.
  struct Case {
    std::vector<std::string> expressions;
    std::string out, err;
  } cases[] = {
      {{"\"text\""}, "text\n", "vlhost: --out " + out + " needs a container result; this one is text, nothing is written\n"},
      {{"TP_Add ( 1 ; 2 )", first}, "3\n", "vlhost: --out " + out + " needs a container result; this one is a number, nothing is written\n"},
      {{first, "TP_Container ( \"b.txt\" ; \"second\" )", "1"}, "container: a.txt FILE 5\ncontainer: b.txt FILE 6\n",
       "vlhost: --out " + out + " already holds an earlier container result; give one container expression per --out\n"},
  };
  for (const auto& c : cases) {
    // Each case must start without the file, or a container written by an earlier one could change
    // the outcome.
    std::filesystem::remove(out);
    std::vector<std::string> args = {"--out", out};
    args.insert(args.end(), c.expressions.begin(), c.expressions.end());
    const Outcome r = vlhost(args);
    EXPECT_EQ(r.status, 2) << c.expressions[0];
    EXPECT_EQ(r.out, c.out) << c.expressions[0];
    EXPECT_EQ(r.err, c.err) << c.expressions[0];
  }
  // Reads what the last case left behind, so the case with two containers has to stay at the end
  // of the table.
  EXPECT_EQ(slurp(out), "first");  // the second container did not replace the first
}

TEST_F(Cli, HelpAndVersion) {
  // These runs go round the fixture's helper, which would add the real plug-in's path.
  for (const char* option : {"--help", "-h"}) {
    // Help needs no plug-in.
    const Outcome r = vltest_process::vlhost({"--plugin", "/nonexistent.so", option});
    EXPECT_EQ(r.status, 0) << option;
    for (const char* word : {"--plugin PATH", "--interface N", "--app-type N", "--db FILE", "--out FILE",
                             "--raw", "--list [NAME]", "--script NAME=CALC", "--version",
                             "standard input", "Exit status", "docs/errors.md"})
      EXPECT_NE(r.out.find(word), std::string::npos) << option << " lacks " << word;
  }
  // Unlike help, the version text includes the plug-in's own name and path, so this run needs one
  // that loads.
  const Outcome v = vlhost({"--version", "--interface", "56"});
  EXPECT_EQ(v.status, 0) << v.err;
  EXPECT_EQ(v.out, std::string("vlhost 21.0.1 (interface version 56)\nplug-in Test plug-in (") +
                       VL_HOST_TEST_PLUGIN + ")\n");
  const Outcome bad = vlhost({"--bogus"});
  EXPECT_EQ(bad.status, 2);
  // The message must be followed directly by the usage text; what comes after its first words is
  // left open.
  EXPECT_NE(bad.err.find("unknown option --bogus\nusage: vlhost"), std::string::npos) << bad.err;
}

TEST_F(Cli, ScriptBodiesAreCheckedBeforeAnythingRunsAndReportWhatTheyDo) {
  // In the first three cases the body is faulty and out is empty, although "ran" is a valid
  // expression: the bodies are checked before the first expression is evaluated. Positions count
  // from the character after "S=", so "1 +" fails at 4, just past its three characters.
  struct Case {
    std::string script;
    int status;
    std::string out, err;
  } cases[] = {
      {"S=1 +", 2, "", "vlhost: --script S: syntax error at position 4: value, text, name or \"(\" expected\n"},
      {"S=Nope ( 1 )", 2, "", "vlhost: --script S: unknown function at position 1: unknown function Nope\n"},
      {"S=If ( 1 )", 2, "", "vlhost: --script S: syntax error at position 1: too few arguments for If\n"},
      {"S=\"got \" & Get ( ScriptParameter )", 0, "\nran\n", "script S: got p\n"},
      {"S=\"a¶b\"", 0, "\nran\n", "script S: a\nb\n"},
      {"S=TP_Fail ( 42 )", 1, "\nran\n", "script S: error: 1042\n"},  // a failed run fails vlhost
  };
  for (const auto& c : cases) {
    // TP_Script itself gives an empty result, which is the empty first line in out. What the body
    // produces goes to standard error behind "script S: ", and only its first line carries that
    // prefix.
    const Outcome r = vlhost({"--script", c.script, "TP_Script ( \"S\" ; \"p\" )", "\"ran\""});
    EXPECT_EQ(r.status, c.status) << c.script;
    EXPECT_EQ(r.out, c.out) << c.script;
    EXPECT_EQ(r.err, c.err) << c.script;
  }
}

// The host's own functions, each case one line of one run (--raw keeps returns apart from
// the line ends).
TEST_F(Cli, HostFunctionsFollowTheHostsRules) {
  // Char and Code give each character five decimal digits: 9800065 splits into 98 and 00065, which
  // read from the low end are "A" and "b". Counts and positions outside the text are clipped
  // rather than refused, and a fraction is cut off, so Middle from 2.9 starts at the second
  // character. List leaves out empty values.
  const std::pair<const char*, const char*> cases[] = {
      {"If ( 1 ; \"yes\" ; \"no\" )", "yes"},
      {"If ( \"\" ; \"yes\" ; \"no\" )", "no"},
      {"If ( 0 ; \"yes\" )", ""},
      {"If ( 1 ; \"only this\" ; TP_Fail ( 5 ) )", "only this"},  // the other branch never runs
      {"Case ( 0 ; \"a\" ; 1 ; \"b\" ; TP_Fail ( 5 ) )", "b"},
      {"Case ( 0 ; \"a\" ; 0 ; \"b\" ; \"default\" )", "default"},
      {"Case ( 0 ; \"a\" )", ""},
      {"Let ( x = 2 ; x * x )", "4"},
      {"Let ( [ x = 2 ; y = x + 1 ] ; x & y )", "23"},
      {"Let ( x = 1 ; Let ( x = x + 1 ; x ) & x )", "21"},  // inner x hides outer x
      {"Let ( tp_add = 5 ; tp_add & TP_Add ( 1 ; 1 ) )", "52"},
      {"Length ( \"a¶b\" )", "3"},
      {"Length ( 12.50 )", "5"},
      {"Length ( \"😀x\" )", "2"},  // a character beyond U+FFFF is one
      {"Length ( \"\" )", "0"},
      {"Left ( \"abcdef\" ; 2 )", "ab"},
      {"Left ( \"abc\" ; 9 )", "abc"},
      {"Left ( \"abc\" ; -1 )", ""},
      {"Left ( \"😀x\" ; 1 )", "😀"},
      {"Right ( \"abcdef\" ; 2 )", "ef"},
      {"Right ( \"abc\" ; 0 )", ""},
      {"Right ( \"x😀\" ; 1 )", "😀"},
      {"Middle ( \"abcdef\" ; 2 ; 3 )", "bcd"},
      {"Middle ( \"abcdef\" ; 5 ; 9 )", "ef"},
      {"Middle ( \"abcdef\" ; 0 ; 2 )", "a"},  // positions 0 and 1: only 1 exists
      {"Middle ( \"abcdef\" ; 7 ; 1 )", ""},
      {"Middle ( \"abc\" ; 2.9 ; 1 )", "b"},
      {"Substitute ( \"a-b-c\" ; \"-\" ; \"+\" )", "a+b+c"},
      {"Substitute ( \"aAa\" ; \"a\" ; \"x\" )", "xAx"},  // case matters
      {"Substitute ( \"abc\" ; [ \"a\" ; \"b\" ] ; [ \"b\" ; \"c\" ] )", "ccc"},  // in turn
      {"Substitute ( \"abc\" ; \"\" ; \"x\" )", "abc"},
      {"Substitute ( \"a¶b\" ; \"¶\" ; \", \" )", "a, b"},
      {"Char ( 65 )", "A"},
      {"Char ( 9800065 )", "Ab"},
      {"Char ( 0 )", ""},
      {"Char ( 6600065 )", "AB"},  // the first character is the lowest group
      {"Code ( \"A\" )", "65"},
      {"Code ( \"Abc\" )", "990009800065"},
      {"Code ( \"\" )", ""},
      {"Char ( Code ( \"wörds😀 in a longer text¶\" ) )", "wörds😀 in a longer text\r"},
      {"List ( \"a\" ; \"\" ; 3 ; TP_Echo ( \"z\" ) )", "a\r3\rz"},
      {"List ( \"\" )", ""},
      {"IF ( length ( \"ab\" ) = 2 ; \"names in any case\" )", "names in any case"},
  };
  std::string input, expected;
  for (const auto& [expression, result] : cases) {
    // A line of standard input is one expression, so a case may not hold a line feed; a return is
    // written as ¶ inside the literal.
    input += std::string(expression) + "\n";
    expected += std::string(result) + "\n";
  }
  const Outcome r = vlhost({"--raw"}, input);
  // Stops here on failure, because one missing or extra output line would shift all the
  // comparisons below.
  ASSERT_EQ(r.status, 0) << r.err;
  std::istringstream got(r.out);
  for (const auto& [expression, result] : cases) {
    std::string line;
    std::getline(got, line);
    EXPECT_EQ(line, result) << expression;
  }
}

TEST_F(Cli, HostFunctionsCheckTheirArguments) {
  // A wrong number of arguments is reported at the function's name, a wrong token at the token
  // itself. In the Substitute case with a one-item bracket, the "]" is the 26th character, where
  // the ";" before the replacement should stand. "List" alone fails at 5, just past its four
  // letters.
  const std::pair<const char*, const char*> cases[] = {
      {"If ( 1 )", "syntax error at position 1: too few arguments for If"},
      {"If ( 1 ; 2 ; 3 ; 4 )", "syntax error at position 1: too many arguments for If"},
      {"Length ( \"a\" ; \"b\" )", "syntax error at position 1: too many arguments for Length"},
      {"Middle ( \"a\" ; 1 )", "syntax error at position 1: too few arguments for Middle"},
      {"Substitute ( \"a\" ; \"b\" )", "syntax error at position 1: too few arguments for Substitute"},
      {"Substitute ( \"a\" ; \"b\" ; \"c\" ; \"d\" )", "syntax error at position 1: too many arguments for Substitute"},
      {"Substitute ( \"a\" ; [ \"b\" ] )", "syntax error at position 26: \";\" expected"},
      {"Let ( x ; 1 )", "syntax error at position 9: \"=\" expected"},
      {"Let ( [ x = 1 ; y = 2 ; x )", "syntax error at position 27: \"=\" expected"},
      {"Let ( [ x = 1 ) ; x )", "syntax error at position 15: \"]\" expected"},
      {"Let ( x = 1 ; x ) & x", "unknown function at position 21: unknown function x"},  // out of reach
      {"List", "syntax error at position 5: \"(\" expected"},
      {"[ 1 ]", "syntax error at position 1: value, text, name or \"(\" expected"},
  };
  for (const auto& [expression, message] : cases) {
    // A syntax error ends the run, so these cases cannot share one as the results above do.
    const Outcome r = vlhost({expression});
    EXPECT_EQ(r.status, 2) << expression;
    EXPECT_EQ(r.err, std::string(message) + "\n") << expression;
  }
}

TEST_F(Cli, DatabaseFileScriptsAndInitOptions) {
  // The file's name without its extension is what Get ( FileName ) answers in the last expression.
  const std::string db = (dir_ / "Orders.sqlite").string();
  // The table is made in a run of its own, so the next run finds it only if it was really stored
  // in the file.
  ASSERT_EQ(vlhost({"--db", db, "TP_SQL ( \"CREATE TABLE t (v)\" )"}).status, 0);
  // The script's body runs between two expressions: TP_Script prints an empty line, and the SELECT
  // after it already sees the inserted "p".
  const Outcome r = vlhost({"--db", db, "--script", "Add=TP_SQL ( \"INSERT INTO t VALUES (?)\" ; \"\" ; Get ( ScriptParameter ) )",
                        "TP_Script ( \"Add\" ; \"p\" )", "TP_SQL ( \"SELECT v FROM t\" )",
                        "Get ( FileName )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\np\nOrders\n");
  // The plain registration form below interface 56 still lists every function.
  EXPECT_NE(vlhost({"--interface", "55", "--list"}).out.find("TP_Echo"), std::string::npos);
}

}  // namespace
