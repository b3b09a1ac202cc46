// Archives through the command line host and the built plug-in: what VL_Zip writes passes
// Info-ZIP's own test, and a corrupt entry ends the extraction with 10200.
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "process/run_program.h"

namespace fs = boost::filesystem;

namespace {

class ArchivesThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / fs::unique_path("vl-archive-e2e-%%%%-%%%%");
    fs::create_directories(root_ / "in/sub");
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

std::string lit(const fs::path& p) { return "\"" + p.string() + "\""; }

}  // namespace

TEST_F(ArchivesThroughHost, ZipPassesUnzipTestAndACorruptEntryAnswers10200) {
  { std::ofstream(root_ / "in/sub/a.txt") << std::string(5000, 'x'); }
  auto zipped = vltest_process::vlhost({"VL_Zip ( " + lit(root_ / "in") + " )"});
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  EXPECT_EQ(zipped.out, "0\n");
  EXPECT_EQ(vltest_process::run({"unzip", "-tq", (root_ / "in.zip").string()}).status, 0);

  // The stored CRC of the only file entry no longer matches its data.
  auto patched = vltest_process::run(
      {"/usr/bin/python3", "-c",
       "import sys\nb = bytearray(open(sys.argv[1], 'rb').read())\n"
       "o = b.find(b'in/sub/a.txt') - 30\nb[o + 14] ^= 0xff\nopen(sys.argv[1], 'wb').write(b)\n",
       (root_ / "in.zip").string()});
  ASSERT_EQ(patched.status, 0) << patched.err;
  auto unzipped = vltest_process::vlhost({"VL_Unzip ( " + lit(root_ / "in.zip") + " ; " + lit(root_ / "out") + " )"});
  EXPECT_EQ(unzipped.status, 1);
  EXPECT_NE(unzipped.err.find("error: 10200"), std::string::npos) << unzipped.err;
  EXPECT_TRUE(fs::is_directory(root_ / "out/in/sub"));
  EXPECT_FALSE(fs::exists(root_ / "out/in/sub/a.txt"));
}

// Packed by the host under New York's time zone: the MS-DOS time is New York's, the
// extended timestamp UTC, so unzip shows each zone its own time of the file, and the name
// stays whole.
TEST_F(ArchivesThroughHost, ZipTimesAreLocalWithATimestampInUtc) {
  const fs::path file = root_ / "in/café.txt";
  { std::ofstream(file) << "noon in New York"; }
  fs::last_write_time(file, 1709658000);  // 2024-03-05 17:00 UTC, 12:00 in New York
  auto in_zone = [](const std::string& zone) {
    auto environment = vltest_process::environment_without({"TZ"});
    environment.push_back("TZ=" + zone);
    return environment;
  };
  auto zipped = vltest_process::vlhost({"VL_Zip ( " + lit(file) + " )"}, in_zone("America/New_York"));
  ASSERT_EQ(zipped.status, 0) << zipped.err;
  const std::string archive = (root_ / "in/café.txt.zip").string();
  struct Case {
    const char* zone;
    const char* shown;
  } cases[] = {{"America/New_York", "2024-03-05 12:00   café.txt\n"}, {"UTC", "2024-03-05 17:00   café.txt\n"}};
  for (const auto& c : cases) {
    const auto listed = vltest_process::run({"unzip", "-l", archive}, in_zone(c.zone));
    EXPECT_NE(listed.out.find(c.shown), std::string::npos) << c.zone << "\n" << listed.out;
  }
  // Python's zipfile reads the MS-DOS time alone.
  const auto dos = vltest_process::run({"/usr/bin/python3", "-c",
                                        "import sys, zipfile\nprint(zipfile.ZipFile(sys.argv[1]).infolist()[0].date_time)",
                                        archive});
  EXPECT_EQ(dos.out, "(2024, 3, 5, 12, 0, 0)\n");
}
