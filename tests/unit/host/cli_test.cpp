// vlhost itself, run as a user runs it, against the test plug-in.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "process/run_program.h"

namespace {

namespace fs = std::filesystem;

using vltest_process::Outcome;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vlhost-cli-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  Outcome vlhost(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> arguments = {"--plugin", VL_HOST_TEST_PLUGIN};
    arguments.insert(arguments.end(), args.begin(), args.end());
    return vltest_process::vlhost(arguments, std::nullopt, input);
  }

  fs::path dir_;
};

TEST_F(Cli, PrintsResultsOnePerLine) {
  const Outcome r = vlhost({"TP_Add ( 1 ; 2 )", "\"a¶b\"", "TP_Echo ( 12.50 )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "3\na\nb\n12.50\n");
  EXPECT_EQ(vlhost({"--raw", "\"a¶b\""}).out, "a\rb\n");
}

TEST_F(Cli, ReadsStandardInputWithoutExpressions) {
  const Outcome r = vlhost({}, "1 + 1\n\n\"x\" & \"y\"\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "2\nxy\n");
}

TEST_F(Cli, FailedCallsPrintTheLastErrorAndGoOn) {
  const Outcome r = vlhost({"TP_Fail ( 42 )", "1"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "error: 1042\n");
  EXPECT_EQ(r.out, "1\n");
}

TEST_F(Cli, SyntaxErrorsAndUnknownFunctionsStopWithTheirPosition) {
  Outcome r = vlhost({"1", "2 +", "3"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "1\n");
  EXPECT_EQ(r.err.rfind("syntax error at position 4", 0), 0u) << r.err;
  r = vlhost({"Nope ( 1 )"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err.rfind("unknown function at position 1", 0), 0u) << r.err;
  EXPECT_EQ(vlhost({"--bogus"}).status, 2);
}

TEST_F(Cli, ListsRegisteredFunctions) {
  const Outcome r = vlhost({"--list"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("2\tTP_Add\tTP_Add ( x )\t2-2\tshown\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("3\tTP_Number\tTP_Number ( x )\t0-0\thidden\n"), std::string::npos);
  EXPECT_NE(r.out.find("6\tTP_SQL\tTP_SQL ( x )\t1-*\tshown\n"), std::string::npos);
}

TEST_F(Cli, ContainersPrintNameTypeSizeAndWriteTheirBytes) {
  const std::string out = (dir_ / "pic.bin").string();
  const Outcome r = vlhost({"--out", out, "TP_Container ( \"pic.png\" ; \"abcd\" ; \"PNGf\" ; 4 ; 3 )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "container: pic.png PNGf 4 4x3\n");
  EXPECT_EQ(slurp(out), "abcd");
  EXPECT_EQ(vlhost({"TP_Container ( \"a.txt\" ; \"xy\" )"}).out, "container: a.txt FILE 2\n");
}

TEST_F(Cli, DatabaseFileScriptsAndInitOptions) {
  const std::string db = (dir_ / "Orders.sqlite").string();
  ASSERT_EQ(vlhost({"--db", db, "TP_SQL ( \"CREATE TABLE t (v)\" )"}).status, 0);
  const Outcome r = vlhost({"--db", db, "--script", "Add=TP_SQL ( \"INSERT INTO t VALUES (?)\" ; \"\" ; Get ( ScriptParameter ) )",
                        "TP_Script ( \"Add\" ; \"p\" )", "TP_SQL ( \"SELECT v FROM t\" )",
                        "Get ( FileName )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "\np\nOrders\n");
  // The plain registration form below interface 56 still lists every function.
  EXPECT_NE(vlhost({"--interface", "55", "--list"}).out.find("TP_Echo"), std::string::npos);
}

}  // namespace
