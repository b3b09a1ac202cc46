// vlhost with the built plug-in as a newcomer meets it: error meanings, the function list,
// the version, and the traps the README warns of.
#include <unistd.h>

#include <algorithm>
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
      {"VL_PDFPageCount ( \"/etc/passwd\" )", "error: 12 (PoDoFo: NoPdfFile (the data is no PDF))"},
      {"VL_RegularExpression ( \"a\" ; \"(\" ; \"\" )",
       "error: -1 (the expression does not compile, or the match passed the engine's limits)"},
      {"VL_Base64_Decode_Deprecated ( \"Q\" )", "error: -1 (the text is not Base64)"},
      // 10 says more for the file functions than for the others.
      {"VL_WriteTextFileToContainer_Deprecated ( \"\" ; \"x\" )",
       "error: 10 (no file name given, or a container parameter holds no usable stream)"},
  };
  for (const auto& [expression, line] : cases) {
    const Outcome r = vlhost({expression});
    EXPECT_EQ(r.status, 1) << expression;
    EXPECT_EQ(r.err, line + "\n") << expression;
  }
  // Only the failed expression's SQL message is shown, and only beside 8310.
  const Outcome r = vlhost({"VL_FileMakerSQL ( \"SELECT x\" )", "VL_FileMakerSQL ( \"SELECT 1\" )",
                            "VL_NotImplemented"});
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
  write("even.txt", "ab\xE9" "d");
  r = vlhost({"VL_FileReadText ( " + lit("odd.txt") + " )", "VL_FileReadText ( " + lit("even.txt") + " )",
              "VL_SetTextEncoding ( \"ISO-8859-1\" )", "VL_FileReadText ( " + lit("odd.txt") + " )"});
  EXPECT_EQ(r.err, "error: 22 (invalid argument)\n");
  EXPECT_EQ(r.out, "\xE6\x89\xA1\xE6\x93\xA9\n0\ncaf\xC3\xA9!\n");  // read as UTF-16: garbage

  r = vlhost({"VL_RegularExpression ( \"a¶b\" ; \"^b$\" ; \"m\" )",
              "VL_RegularExpression ( \"a\" & Char ( 10 ) & \"b\" ; \"^b$\" ; \"m\" )"});
  EXPECT_EQ(r.out, "\nb\n") << r.err;  // lines end at LF only

  r = vlhost({"VL_FileWriteText ( \"bare.txt\" ; \"x\" )", "VL_FileWriteText ( \"./dotted.txt\" ; \"x\" )",
              "VL_FileReadText ( \"dotted.txt\" )"});
  EXPECT_EQ(r.err, "error: 22 (invalid argument)\n");
  EXPECT_EQ(r.out, "0\nx\n");
  EXPECT_FALSE(fs::exists(path("bare.txt")));

  write("zero.txt", std::string("a\0b", 3));
  r = vlhost({"Length ( VL_FileReadText ( " + lit("zero.txt") + " ) )",
              "VL_FileWriteText ( " + lit("cut.txt") + " ; VL_FileReadText ( " + lit("zero.txt") + " ) )"});
  EXPECT_EQ(r.out, "3\n0\n") << r.err;  // the text holds the zero; as a parameter it ends there
  EXPECT_EQ(read("cut.txt"), "a");

  // A delimiter of several bytes is used whole; a pattern that does not compile fails.
  write("accents.txt", "a\xC3\xA9" "b\xC3\xA9" "c");
  r = vlhost({"VL_FileReadText ( " + lit("accents.txt") + " ; 2 ; 2 ; \"\xC3\xA9\" )",
              "VL_RegularExpression ( \"a\" ; \"(\" ; \"\" )"});
  EXPECT_EQ(r.out, "b\xC3\xA9\n");
  EXPECT_EQ(r.err.rfind("error: -1 (", 0), 0u) << r.err;

  // Preferences live where the README says: $XDG_CONFIG_HOME/velmora/, else ~/.config/velmora/.
  const std::string set = "VL_PreferenceSet ( \"k\" ; \"v\" )";
  auto environment = vltest_process::environment_without({"HOME", "XDG_CONFIG_HOME"});
  environment.push_back("HOME=" + path("home"));
  EXPECT_EQ(vltest_process::vlhost({set}, environment).out, "1\n");
  EXPECT_EQ(read("home/.config/velmora/com.orvind.velmora.plugin-user.prefs"), "k=v\n");
  environment.push_back("XDG_CONFIG_HOME=" + path("config"));
  EXPECT_EQ(vltest_process::vlhost({set}, environment).out, "1\n");
  EXPECT_EQ(read("config/velmora/com.orvind.velmora.plugin-user.prefs"), "k=v\n");
}

// The call structure holds the interface version in 16 signed bits and the application type
// in 8 unsigned ones: values outside are refused, not cut.
TEST_F(CommandLine, InterfaceAndApplicationTypeMustFitTheirFields) {
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"--interface", "40000"}, "vlhost: --interface takes 0 to 32767, not 40000\n"},
      {{"--interface", "-1"}, "vlhost: --interface takes 0 to 32767, not -1\n"},
      {{"--interface", "99999999999999999999"}, "vlhost: --interface takes 0 to 32767, not 99999999999999999999\n"},
      {{"--app-type", "259"}, "vlhost: --app-type takes 0 to 255, not 259\n"},
      {{"--app-type", "x"}, "vlhost: --app-type needs a number from 0 to 255, not \"x\"\n"},
  };
  for (auto [arguments, line] : refused) {
    arguments.push_back("1");
    const Outcome r = vlhost(arguments);
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), line);
    EXPECT_EQ(r.out, "");
  }
  const Outcome r = vlhost({"--interface", "32767", "--app-type", "255", "--interface", "0", "1"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "1\n");
}

// On standard input a line that does not parse is reported with its line and the next is
// read; the exit status is the worst seen. EXPR arguments still stop at a syntax error.
TEST_F(CommandLine, StandardInputGoesOnAfterASyntaxError) {
  Outcome r = vltest_process::vlhost(
      {}, {}, "1\n\n\"a\" &\nVL_FileReadText ( \"/nonexistent/x\" )\nNoSuch ( 1 )\n\"b\"\n");
  EXPECT_EQ(r.out, "1\nb\n");
  EXPECT_EQ(r.err, "syntax error at line 3, position 6: value, text, name or \"(\" expected\n"
                   "error: 2 (no such file or directory)\n"
                   "unknown function at line 5, position 1: unknown function NoSuch\n");
  EXPECT_EQ(r.status, 2);
  r = vltest_process::vlhost({}, {}, "VL_FileReadText ( \"/nonexistent/x\" )\n2\n");
  EXPECT_EQ(r.out, "2\n");
  EXPECT_EQ(r.status, 1);
  r = vlhost({"1", "\"a\" &", "\"b\""});
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err, "syntax error at position 6: value, text, name or \"(\" expected\n");
  EXPECT_EQ(r.status, 2);
}

TEST_F(CommandLine, ScriptsThatFailOrNeverEndFailTheRun) {
  // A script that starts itself, and a ring of two that doubles at each turn.
  for (const std::vector<std::string>& scripts :
       {std::vector<std::string>{"--script", "S=VL_ScriptExecute ( \"S\" )"},
        std::vector<std::string>{"--script", "S=VL_ScriptExecute ( \"T\" )", "--script",
                                 "T=VL_ScriptExecute ( \"S\" ) & VL_ScriptExecute ( \"S\" )"}}) {
    auto arguments = scripts;
    arguments.insert(arguments.end(), {"VL_ScriptExecute ( \"S\" )", "\"next\""});
    const Outcome r = vlhost(arguments);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "0\nnext\n");
    const std::string stopped =
        "vlhost: scripts stopped after 10000 runs started by one expression (a script that starts itself?)\n";
    ASSERT_GE(r.err.size(), stopped.size());
    EXPECT_EQ(r.err.substr(r.err.size() - stopped.size()), stopped);
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 10001);
  }
  // A script run that fails fails the run; a script of another file is not started.
  Outcome r = vlhost({"--script", "S=VL_FileReadText ( \"/nonexistent/x\" )", "VL_ScriptExecute ( \"S\" )"});
  EXPECT_EQ(r.out, "0\n");
  EXPECT_EQ(r.err, "script S: error: 2 (no such file or directory)\n");
  EXPECT_EQ(r.status, 1);
  r = vlhost({"--script", "S=\"ran\"", "VL_ScriptExecute ( \"S\" ; \"Other\" )",
              "VL_ScriptExecute ( \"S\" ; \"untitled\" )"});
  EXPECT_EQ(r.out, "0\n");
  EXPECT_EQ(r.err, "error: 100 (the host has no open file of that name)\nscript S: ran\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(CommandLine, OutSaysWhyItCannotWrite) {
  fs::create_directories(path("locked"));
  const std::pair<std::string, std::string> cases[] = {
      {path("missing/a.gz"), "No such file or directory"},
      {path("locked"), "Is a directory"},
      {"/dev/full", "No space left on device"},
  };
  for (const auto& [file, reason] : cases) {
    const Outcome r = vlhost({"--out", file, "VL_Gzip ( \"some text\" ; \"a.gz\" )"});
    EXPECT_EQ(r.status, 1) << file;
    EXPECT_EQ(r.err, "vlhost: cannot write " + file + ": " + reason + "\n");
  }
}

// scripts/vlhost through scripts/build with cmake stood in for: the job count comes from
// CMAKE_BUILD_PARALLEL_LEVEL, and a log (standard error not a terminal) gets a line at each
// quarter of the progress, not one per percent.
TEST_F(CommandLine, TheBuildScriptTakesTheJobCountAndLogsAFewProgressLines) {
  const fs::path scripts = fs::path(VL_SOURCE_DIR) / "scripts";
  fs::create_directories(dir_ / "root" / "scripts");
  fs::create_directories(dir_ / "root" / "build" / "bin");
  fs::create_directories(dir_ / "bin");
  for (const char* name : {"vlhost", "build"})
    fs::copy_file(scripts / name, dir_ / "root" / "scripts" / name);
  const auto script = [&](const fs::path& file, const std::string& body) {
    std::ofstream(file.string()) << "#!/bin/sh\n" << body;
    fs::permissions(file, fs::perms::owner_all);
  };
  script(dir_ / "root" / "scripts" / "setup", "true\n");
  script(dir_ / "root" / "build" / "bin" / "vlhost", "echo \"ran $*\"\n");
  script(dir_ / "bin" / "cmake",
         "echo \"$*\" >> \"" + path("cmake-calls") + "\"\n"
         "[ \"$1\" = --build ] && for i in $(seq 1 100); do printf '[%3d%%] Building CXX object x%d.o\\n' $i $i; done\n"
         "true\n");
  const Outcome r = vltest_process::shell(
      "PATH=\"$1:$PATH\" CMAKE_BUILD_PARALLEL_LEVEL=3 \"$2\" 'VL_Version' 2>&1",
      {path("bin"), (dir_ / "root" / "scripts" / "vlhost").string()});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "vlhost: building … (the first build takes a few minutes; later ones rebuild only what changed)\n"
                   "  1%\n  25%\n  50%\n  75%\n  100%\nran VL_Version\n");
  EXPECT_EQ(read("cmake-calls"), "--preset default\n--build --preset default -j 3\n");
}

// The README's examples, run as written from a checkout's root, as this user and (when the
// test runs as root) as nobody: each succeeds and writes only where the README says.
TEST_F(CommandLine, TheReadmesExamplesRunAsWritten) {
  std::ifstream f(std::string(VL_SOURCE_DIR) + "/README.md");
  std::stringstream buffer;
  buffer << f.rdbuf();
  const std::string readme = buffer.str();
  const auto start = readme.find("```\n", readme.find("For example:"));
  ASSERT_NE(start, std::string::npos);
  const std::string examples = readme.substr(start + 4, readme.find("```", start + 4) - start - 4);
  fs::create_symlink(VL_BUILD_DIR, dir_ / "build");
  fs::permissions(dir_, fs::perms::all_all);
  // Each example's output, and what the folder of the last two holds afterwards.
  const std::string script = "set -e\ncd \"$1\"\n" + examples + "ls \"$d\"\nrm -r \"$d\"\n";
  const bool root = geteuid() == 0;
  for (const bool as_nobody : {false, true}) {
    if (as_nobody && !root) break;
    const Outcome r = as_nobody ? vltest_process::run({"setpriv", "--reuid=nobody", "--regid=nogroup",
                                                       "--clear-groups", "/bin/bash", "-c", script,
                                                       "bash", dir_.string()})
                                : vltest_process::run({"/bin/bash", "-c", script, "bash", dir_.string()});
    EXPECT_EQ(r.status, 0) << as_nobody << r.err;
    EXPECT_EQ(r.err, "script S: got p\n") << as_nobody;
    const std::string tail = "0 hi\n0\n1\ncontainer: a.gz FILE 29\na.gz\nt.db\n";
    ASSERT_GE(r.out.size(), tail.size()) << r.out;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << as_nobody;
  }
  EXPECT_FALSE(fs::exists("/Local"));
}

}  // namespace
