// vlhost with the built plug-in as a newcomer meets it: error meanings, the function list,
// the version, and the traps the README warns of.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "process/run_program.h"

namespace fs = boost::filesystem;

namespace {

using vltest_process::Outcome;

// Runs the built host as a child process and checks its standard output, standard error and exit
// status against expected text. Each test gets a folder of its own, and the host is started inside
// it. The helpers turn a bare file name into an absolute path or a quoted calculation literal, and
// move raw bytes in and out of the folder, so a test can prepare files before a run and inspect
// them afterwards. Expressions passed in one run share one process, so a setting made by one holds
// for those after it.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each % becomes a random hex digit, so runs at the same time do not share a folder.
    dir_ = fs::temp_directory_path() / fs::unique_path("vl-cli-%%%%%%%%");
    fs::create_directories(dir_);
  }
  // GoogleTest calls this after a failed ASSERT too, so the folder does not outlive the test.
  void TearDown() override { fs::remove_all(dir_); }

  // vlhost run in the test's folder, so that relative names land there.
  Outcome vlhost(const std::vector<std::string>& arguments) {
    // The folder goes first because the script takes it as $1; after the shift, "$@" is the host's
    // path and its arguments.
    std::vector<std::string> argv = {dir_.string(), vltest_process::vlhost_path()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // exec makes the status the host's own, and the quoted "$@" keeps an expression with blanks
    // and quotes as one argument.
    return vltest_process::shell("cd \"$1\" && shift && exec \"$@\"", argv);
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Escapes nothing, so a name must not contain a double quote.
  std::string lit(const std::string& name) const { return "\"" + path(name) + "\""; }
  void write(const std::string& name, const std::string& bytes) const {
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // the host starts.
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream f(path(name), std::ios::binary);
    std::stringstream s;
    // A missing file also ends up as an empty string; tests that care about the difference ask
    // fs::exists.
    s << f.rdbuf();
    return s.str();
  }

  fs::path dir_;
};

TEST_F(CommandLine, ErrorsShowTheirMeaningForTheFunctionCalled) {
  // The same number can need different words: 3 appears below once for a function that is not
  // available and once for an unknown script step.
  const std::pair<std::string, std::string> cases[] = {
      {"VL_FileReadText ( \"/nonexistent/x\" )", "error: 2 (no such file or directory)"},
      {"VL_FileListFolder ( \"/nonexistent\" )", "error: 2 (no such file or directory)"},
      {"VL_SetTextEncoding ( \"NO-SUCH-ENCODING\" )", "error: 22 (invalid argument)"},
      {"VL_NotImplemented", "error: 3 (the function is not available on this platform or host)"},
      {"VL_ScriptStepRemove ( 77 )",
       "error: 3 (no script step has that number, or the host has no script steps (interface below 57))"},
      {"VL_ScriptExecute ( \"Nope\" )", "error: 104 (the host knows no script of that name)"},
      {"VL_FileMakerSQL ( \"SELECT * FROM nope\" )", "error: 8310 (the SQL query failed: no such table: nope)"},
      {"VL_FileMakerSQL ( \"SELECT 1; SELECT 2\" )",
       "error: 8310 (the SQL query failed: only one statement is run per query)"},
      {"VL_ContainerIsCompressed ( \"text\" )", "error: 413 (the value is not a container, or holds no stream)"},
      {"VL_UnGzip ( \"not gzip\" )", "error: -3 (zlib: the data is not valid compressed data)"},
      // 10 says more for the file functions than for the others.
      {"VL_WriteTextFileToContainer_Deprecated ( \"\" ; \"x\" )",
       "error: 10 (no file name given, or a container parameter holds no usable stream)"},
  };
  for (const auto& [expression, line] : cases) {
    // One process per expression, so no error state carries over from the case before.
    const Outcome r = vlhost({expression});
    EXPECT_EQ(r.status, 1) << expression;
    EXPECT_EQ(r.err, line + "\n") << expression;
  }
  // Only the failed expression's SQL message is shown, and only beside 8310.
  const Outcome r = vlhost({"VL_FileMakerSQL ( \"SELECT x\" )", "VL_FileMakerSQL ( \"SELECT 1\" )",
                            "VL_NotImplemented"});
  // The query in the middle succeeds and adds no line. The last failure must not repeat the SQL
  // message of the first.
  EXPECT_EQ(r.err, "error: 8310 (the SQL query failed: no such column: x)\n"
                   "error: 3 (the function is not available on this platform or host)\n");
}

TEST_F(CommandLine, ListsDescriptionsAndSaysWhatIsNotAvailable) {
  const Outcome one = vlhost({"--list", "VL_FileMove"});
  EXPECT_EQ(one.status, 0) << one.err;
  // Six fields separated by tabs: number, name, signature, parameter range, visibility and
  // description.
  EXPECT_EQ(one.out, "118\tVL_FileMove\tVL_FileMove (from; to) \t2-2\tshown\t"
                     "Moves or renames a file or folder and gives the error number.\n");
  // Every function has a description; the ones VL_NotImplemented serves say so.
  for (const char* interface : {"57", "56"}) {
    std::istringstream all(vlhost({"--interface", interface, "--list"}).out);
    int lines = 0;
    for (std::string line; std::getline(all, line); ++lines) {
      std::vector<std::string> fields;
      std::istringstream in(line);
      // getline yields no field after a trailing tab, so a line with an empty description gives
      // five fields and fails the size check.
      for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
      ASSERT_EQ(fields.size(), 6u) << line;
      EXPECT_FALSE(fields[5].empty()) << line;
      // rfind with position 0 is a prefix test. On interface 56 the numbers that begin with 85,
      // such as 850 to 852, count as unavailable too.
      const bool unavailable = fields[1].rfind("VL_NotImplemented", 0) == 0 ||
                               (std::string(interface) == "56" && fields[0].rfind("85", 0) == 0);
      // Leaving off the first letter matches both "Not available" and "not available". The
      // comparison works both ways: an available function must not carry the words.
      EXPECT_EQ(unavailable, fields[5].find("ot available") != std::string::npos) << line;
    }
    // Without this an empty listing would pass, as the loop would check nothing.
    EXPECT_GT(lines, 90);
  }
  EXPECT_NE(vlhost({"--interface", "56", "--list", "VL_ScriptStepPerform"}).out.find(
                "Not available on this host: it answers error 3."),
            std::string::npos);
  const Outcome version = vlhost({"--version"});
  EXPECT_EQ(version.status, 0) << version.err;
  // The search for " (" starts at "plug-in" to step over the parenthesis in the host's own line;
  // what the plug-in's line adds in parentheses is not compared.
  EXPECT_EQ(version.out.substr(0, version.out.find(" (", version.out.find("plug-in"))),
            "vlhost 21.0.1 (interface version 57)\nplug-in 4.1.4");
}

// The traps the README lists, each as it happens.
TEST_F(CommandLine, TheReadmesTrapsHappenAsItSays) {
  write("from.txt", "new");
  write("to.txt", "old");
  Outcome r = vlhost({"VL_FileMove ( " + lit("from.txt") + " ; " + lit("to.txt") + " )"});
  EXPECT_EQ(r.out, "0\n") << r.err;
  EXPECT_EQ(read("to.txt"), "new");  // the target is replaced
  EXPECT_FALSE(fs::exists(path("from.txt")));

  write("odd.txt", "caf\xE9!");  // Latin-1, neither UTF-8 nor (at an odd length) UTF-16
  // The literal is split because "\xE9d" would be read as one longer hex escape.
  write("even.txt", "ab\xE9" "d");
  r = vlhost({"VL_FileReadText ( " + lit("odd.txt") + " )", "VL_FileReadText ( " + lit("even.txt") + " )",
              "VL_SetTextEncoding ( \"ISO-8859-1\" )", "VL_FileReadText ( " + lit("odd.txt") + " )"});
  EXPECT_EQ(r.err, "error: 22 (invalid argument)\n");
  // The four bytes 61 62 E9 64 pair up, low byte first, as U+6261 and U+64E9, which print as the
  // two UTF-8 sequences here. The five bytes of odd.txt cannot pair up and give error 22 until the
  // encoding is set.
  EXPECT_EQ(r.out, "\xE6\x89\xA1\xE6\x93\xA9\n0\ncaf\xC3\xA9!\n");  // read as UTF-16: garbage

  r = vlhost({"VL_RegularExpression ( \"a¶b\" ; \"^b$\" ; \"m\" )",
              "VL_RegularExpression ( \"a\" & Char ( 10 ) & \"b\" ; \"^b$\" ; \"m\" )"});
  EXPECT_EQ(r.out, "\nb\n") << r.err;  // lines end at LF only

  // Only the "./" form is accepted as a relative path; the bare name is refused and creates no
  // file.
  r = vlhost({"VL_FileWriteText ( \"bare.txt\" ; \"x\" )", "VL_FileWriteText ( \"./dotted.txt\" ; \"x\" )",
              "VL_FileReadText ( \"dotted.txt\" )"});
  EXPECT_EQ(r.err, "error: 22 (invalid argument)\n");
  EXPECT_EQ(r.out, "0\nx\n");
  EXPECT_FALSE(fs::exists(path("bare.txt")));

  // The explicit length keeps the zero byte; built from the literal alone, the string would end
  // after "a".
  write("zero.txt", std::string("a\0b", 3));
  r = vlhost({"Length ( VL_FileReadText ( " + lit("zero.txt") + " ) )",
              "VL_FileWriteText ( " + lit("cut.txt") + " ; VL_FileReadText ( " + lit("zero.txt") + " ) )"});
  EXPECT_EQ(r.out, "3\n0\n") << r.err;  // the text holds the zero; as a parameter it ends there
  EXPECT_EQ(read("cut.txt"), "a");
}

}  // namespace
