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
