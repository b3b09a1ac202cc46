// The built plug-in as a host loads it: its dynamic symbols, and vlhost's answers.
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process/run_program.h"

namespace {

using vltest_process::Outcome;

// Examines the built library from two sides: nm reads its dynamic symbol table, and the host loads
// it and prints answers that are compared as text. Host runs go through a wrapper that passes an
// empty environment, so the caller's locale settings have no part in the results. Listings are
// turned into a map from function number to line, which lets a test look up a number whatever the
// order of the output.
const std::string kPlugin = std::string(VL_BUILD_DIR) + "/lib/libvelmora.so";

// No locale, as CI runs.
Outcome vlhost(const std::vector<std::string>& arguments) {
  return vltest_process::vlhost(arguments, vltest_process::Environment{});
}

// "--list" lines by number.
std::map<int, std::string> listing(const std::vector<std::string>& arguments) {
  std::map<int, std::string> lines;
  std::istringstream in(vlhost(arguments).out);
  for (std::string line; std::getline(in, line);) {
    std::smatch m;
    // Takes the leading number as the key, so "118", a tab and a name is stored under 118. Lines
    // that do not start with a number are skipped, and a repeated number keeps its last line.
    if (std::regex_search(line, m, std::regex(R"(^\s*(\d+)\b)"))) lines[std::stoi(m[1])] = line;
  }
  return lines;
}

}  // namespace

TEST(Plugin, ExportsOnlyItsEntryPoint) {
  // The -D option reads the dynamic table, the one a loader uses, so internal symbols do not
  // appear here.
  const Outcome nm = vltest_process::run({"nm", "-D", "--defined-only", kPlugin});
  ASSERT_EQ(nm.status, 0) << nm.err;
  std::istringstream in(nm.out);
  std::vector<std::string> symbols;
  for (std::string line; std::getline(in, line);) {
    std::istringstream fields(line);
    std::string address, type, name;
    // A defined symbol prints as address, type and name; a line with fewer fields leaves name
    // empty and is passed over.
    fields >> address >> type >> name;
    if (!name.empty()) symbols.push_back(name);
  }
  // Comparing the whole list makes any additional export a failure, not just a missing entry
  // point.
  EXPECT_EQ(symbols, std::vector<std::string>{"FMExternCallProc"});
  // Every FM_ function stays for the host to provide.
  const Outcome undefined =
      vltest_process::shell("nm -D --undefined-only \"$1\" | grep -c ' FM_'", {kPlugin});
  // grep -c prints a number even when nothing matches, so stoi gets 0 and the comparison fails
  // normally.
  EXPECT_GT(std::stoi(undefined.out), 10);
}

TEST(Vlhost, PrintsTheVersionAndConstantsByTheirNames) {
  const Outcome version = vlhost({"VL_Version"});
  EXPECT_EQ(version.status, 0) << version.err;
  EXPECT_EQ(version.out, "4.1.4\n");
  EXPECT_EQ(vlhost({"VL_VersionAutoUpdate"}).out, "04010404\n");

  const std::map<std::string, int> constants = {
      {"VL_FileType_All", 0},  {"VL_FileType_Files", 1}, {"VL_FileType_Folders", 2},
      {"VL_Constant_1", 1},    {"VL_Constant_2", 2},     {"VL_Constant_3", 3},
      {"VL_Digest_MD5", 1},    {"VL_Digest_SHA256", 2},  {"VL_Digest_MDC2", 4},
      {"VL_Digest_SHA0", 6},   {"VL_Digest_SHA1", 7},    {"VL_Digest_SHA224", 8},
      {"VL_Digest_SHA384", 9}, {"VL_Digest_SHA512", 10}, {"VL_Encoding_Hex", 1},
      {"VL_Encoding_Base64", 2}};
  std::vector<std::string> expressions;
  std::string expected;
  // The map iterates in name order, and expressions and expected answers grow in the same pass, so
  // line n of the output belongs to expression n.
  for (const auto& [name, value] : constants) {
    expressions.push_back(name);
    expected += std::to_string(value) + "\n";
  }
  const Outcome all = vlhost(expressions);
  EXPECT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out, expected);
}

TEST(Vlhost, ReportsTheLastErrorOfAFailedCall) {
  const Outcome unavailable = vlhost({"VL_NotImplemented", "VL_Version"});
  // One failure decides the exit status, though the expression after it still runs and prints its
  // answer.
  EXPECT_EQ(unavailable.status, 1);
  EXPECT_EQ(unavailable.err, "error: 3 (the function is not available on this platform or host)\n");
  EXPECT_EQ(unavailable.out, "4.1.4\n");
}

TEST(Vlhost, ListsEveryRegisteredNumberWithNameAndRange) {
  const auto lines = listing({"--list"});
  for (int number : {102, 103, 153, 155, 137, 3000, 2010, 4002, 220, 221, 222, 159})
    ASSERT_TRUE(lines.count(number)) << number;
  EXPECT_NE(lines.at(102).find("VL_Version"), std::string::npos);
  EXPECT_NE(lines.at(155).find("VL_GetLastDDLError"), std::string::npos);
  EXPECT_NE(lines.at(159).find("VL_Pause"), std::string::npos);
  EXPECT_NE(lines.at(104).find("hidden"), std::string::npos);
  EXPECT_EQ(lines.at(102).find("hidden"), std::string::npos);
}

TEST(Vlhost, ScriptStepNumbersAreHiddenOnOlderHosts) {
  const auto old_host = listing({"--interface", "56", "--list"});
  for (int number : {850, 851, 852}) {
    // An older host still lists the script step numbers; they are marked hidden, not left out.
    ASSERT_TRUE(old_host.count(number)) << number;
    EXPECT_NE(old_host.at(number).find("hidden"), std::string::npos) << old_host.at(number);
  }
  const auto current = listing({"--list"});
  for (int number : {850, 851, 852}) {
    // The numbers may be absent on the current host; the check applies only to those that are
    // listed.
    if (current.count(number)) {
      EXPECT_EQ(current.at(number).find("hidden"), std::string::npos) << current.at(number);
    }
  }
}

TEST(DebugReportThroughHost, RegisteredShowsThePreviousCodeAndNoPassword) {
  // The report has to be the last expression: it shows the options and the error left by the calls
  // before it in the same process.
  const Outcome r = vlhost({"--raw", "VL_CurlSetOption ( \"CURLOPT_PASSWORD\" ; \"s3cretpw\" )",
                            "VL_HTTP_SetProxy ( \"p\" ; \"1\" ; \"u\" ; \"pr0xypw\" )",
                            "VL_CurlSetOption ( \"CURLOPT_NO_SUCH\" ; 1 )", "VL_DebugInformation"});
  // The whole output is searched, so a password echoed anywhere fails the test, not only one in
  // its own field.
  EXPECT_EQ(r.out.find("s3cretpw"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("pr0xypw"), std::string::npos) << r.out;
  // The masks match the lengths of the values set above: eight stars here and seven for the proxy.
  EXPECT_NE(r.out.find("   \"CURLOPT_PASSWORD\": \"********\"\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("   \"Password\": \"*******\",\n"), std::string::npos) << r.out;
  // The code comes from an earlier call; asking for the report has not reset it before it is
  // printed.
  EXPECT_NE(r.out.find(" \"Last Error\": 11,\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(" \"Date\": \""), std::string::npos) << r.out;
}
