// File functions through the command line host, loading the built plug-in as a real host
// does: interplay with gzip, other encodings, hostile names, and a user who is not root.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

#include "process/run_program.h"

namespace fs = boost::filesystem;

namespace {

using vltest_process::Outcome;

// LANG and LC_ALL unset, as a bare service would have them.
vltest_process::Environment no_locale() { return vltest_process::environment_without({"LANG", "LC_ALL"}); }

// Tools run without the locale variables as well, so their messages and handling of bytes do not
// vary with the caller's settings.
Outcome run_tool(const std::vector<std::string>& argv) { return vltest_process::run(argv, no_locale()); }

Outcome vl(const std::vector<std::string>& arguments) { return vltest_process::vlhost(arguments, no_locale()); }

// Standard error merged into standard output in the order the host wrote them.
Outcome vl_merged(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {vltest_process::vlhost_path()};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return vltest_process::shell("\"$@\" 2>&1", argv, no_locale());
}

// Both streams, where the order between them does not matter.
std::string printed(const Outcome& r) { return r.out + r.err; }

// A calculation text literal for a path.
std::string lit(const fs::path& p) { return "\"" + p.string() + "\""; }

// Returns the bytes unchanged; a file that cannot be opened gives an empty string.
std::string read(const fs::path& p) {
  std::ifstream in(p.string(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a folder with a random name, so tests can leave links, pipes and restricted
// folders in it without meeting one another.
class FilesThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / fs::unique_path("vl-files-e2e-%%%%-%%%%");
    fs::create_directories(root);
  }
  void TearDown() override {
    // The overload with an error code does not throw, so a failed cleanup does not fail a test
    // that has passed.
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

}  // namespace

TEST_F(FilesThroughHost, ImportedFilesGzipAsTheGzipCommandExpects) {
  // The listing decides whether the test applies; a plug-in without the function skips it.
  if (printed(vl({"--list"})).find("VL_Gzip") == std::string::npos) GTEST_SKIP() << "VL_Gzip not registered";
  auto gz = root / "services.gz";
  auto made = vl({"--out", gz.string(), "VL_Gzip ( VL_FileImport ( \"/etc/services\" ) )"});
  ASSERT_EQ(made.status, 0) << printed(made);
  EXPECT_EQ(run_tool({"gzip", "-t", gz.string()}).status, 0);
  // Standard error is part of the comparison, so even a warning from zcat beside correct data
  // fails it.
  EXPECT_EQ(printed(run_tool({"zcat", gz.string()})), read("/etc/services"));
}

TEST_F(FilesThroughHost, TextRoundTripsInAnotherEncodingUnderANonAsciiName) {
  // The parent folder is not created here, so the write has to create it. The accents make both
  // the folder and the file name multi-byte in UTF-8.
  auto file = root / "d\xc3\xa9j\xc3\xa0 vu" / "caf\xc3\xa9.txt";
  auto run = vl({"VL_SetTextEncoding ( \"ISO-8859-1\" )",
                 "VL_FileWriteText ( " + lit(file) + " ; \"cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\" )",
                 "VL_FileReadText ( " + lit(file) + " )", "VL_FileSize ( " + lit(file) + " )",
                 "VL_FileListFolder ( " + lit(file.parent_path()) + " )"});
  EXPECT_EQ(run.status, 0) << printed(run);
  // The size is 12 because the text has twelve characters and ISO-8859-1 stores each in one byte;
  // as UTF-8 its three accented letters would make it 15.
  EXPECT_EQ(printed(run), "0\n0\ncr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\n12\n/caf\xc3\xa9.txt\n");
  // Reads the file without the plug-in, since a write and a read that shared the same mistake
  // would still agree with each other.
  EXPECT_EQ(read(file), "cr\xe8me br\xfbl\xe9" "e");
}

TEST_F(FilesThroughHost, HostileEntriesEndWithAnswers) {
  fs::create_directories(root / "tree/sub");
  std::ofstream((root / "tree/sub/a.txt").string()) << "abc";
  // The link leads back to its own ancestor, so a listing that followed it would descend without
  // end.
  fs::create_symlink(root / "tree", root / "tree/sub/up");
  // The target does not exist; VL_FileExists answers 0 for such a link.
  fs::create_symlink(root / "gone", root / "tree/dangling");
  // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever.
  ASSERT_EQ(mkfifo((root / "tree/fifo").c_str(), 0600), 0);
  auto tree = lit(root / "tree");
  auto run = vl_merged({"VL_FileListFolder ( " + tree + " ; 0 ; 1 )", "VL_FileExists ( " + lit(root / "tree/dangling") + " )",
                        "VL_FileCopy ( " + tree + " ; " + lit(root / "tree/sub/../copy") + " )",
                        "VL_FileReadText ( " + lit(root / "tree/fifo") + " )"});
  EXPECT_EQ(run.status, 1) << run.out;  // the pipe cannot be read as text
  EXPECT_NE(run.out.find("/sub/up\n"), std::string::npos) << run.out;
  // Only merged streams show this order: 0 for the dangling link, error 22 for the copy, then the
  // error for the pipe.
  EXPECT_NE(run.out.find("\n0\nerror: 22 (invalid argument)\nerror: "), std::string::npos) << run.out;
  // The copy is refused before its target folder is made.
  EXPECT_FALSE(fs::exists(root / "tree/copy"));
}

TEST_F(FilesThroughHost, PermissionDeniedForAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  fs::create_directories(root / "private");
  std::ofstream((root / "private/f").string()) << "x";
  // Others may pass through the root folder but not list it. The private folder below is closed to
  // them, so that is where access fails.
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exe);
  fs::permissions(root / "private", fs::perms::owner_all);
  // Clearing the supplementary groups matters, as groups inherited from root could still grant
  // access.
  auto as_nobody = run_tool({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                             vltest_process::vlhost_path(), "VL_FileExists ( " + lit(root / "private/f") + " )",
                             "VL_FileWriteText ( " + lit(root / "private/g") + " ; \"x\" )"});
  // Neither error 13 nor status 1 means that the host did not get as far as the file functions,
  // for example because the user switch failed, so there is nothing to judge.
  if (printed(as_nobody).find("error: 13") == std::string::npos && as_nobody.status != 1)
    GTEST_SKIP() << "cannot run the host as nobody: " << printed(as_nobody);
  EXPECT_NE(printed(as_nobody).find("error: 13"), std::string::npos) << printed(as_nobody);
  // Checked as root, which can see into the private folder.
  EXPECT_FALSE(fs::exists(root / "private/g"));
}
