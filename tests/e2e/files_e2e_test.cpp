// File functions through the command line host, loading the built plug-in as a real host
// does: interplay with gzip, other encodings, hostile names, and a user who is not root.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>
#include <gtest/gtest.h>

namespace fs = boost::filesystem;

namespace {

struct Run {
  int status = -1;
  std::string out;
};

std::string quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a shell command line (LANG and LC_ALL unset, as a bare service would have them).
Run shell(const std::string& command) {
  Run run;
  std::string line = "env -u LANG -u LC_ALL " + command + " 2>&1";
  FILE* pipe = popen(line.c_str(), "r");
  if (!pipe) return run;
  std::array<char, 4096> buffer{};
  for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) run.out.append(buffer.data(), n);
  int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::string vlhost() { return std::string(VL_BUILD_DIR) + "/bin/vlhost"; }

Run vl(const std::vector<std::string>& expressions, const std::string& options = "") {
  std::string command = vlhost() + " " + options;
  for (const auto& e : expressions) command += " " + quoted(e);
  return shell(command);
}

// A calculation text literal for a path.
std::string lit(const fs::path& p) { return "\"" + p.string() + "\""; }

std::string read(const fs::path& p) {
  std::ifstream in(p.string(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class FilesThroughHost : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / fs::unique_path("vl-files-e2e-%%%%-%%%%");
    fs::create_directories(root);
  }
  void TearDown() override {
    boost::system::error_code ignored;
    fs::remove_all(root, ignored);
  }
  fs::path root;
};

}  // namespace

TEST_F(FilesThroughHost, ImportedFilesGzipAsTheGzipCommandExpects) {
  if (vl({}, "--list").out.find("VL_Gzip") == std::string::npos) GTEST_SKIP() << "VL_Gzip not registered";
  auto gz = root / "services.gz";
  auto made = vl({"VL_Gzip ( VL_FileImport ( \"/etc/services\" ) )"}, "--out " + quoted(gz.string()));
  ASSERT_EQ(made.status, 0) << made.out;
  EXPECT_EQ(shell("gzip -t " + quoted(gz.string())).status, 0);
  EXPECT_EQ(shell("zcat " + quoted(gz.string())).out, read("/etc/services"));
}

TEST_F(FilesThroughHost, TextRoundTripsInAnotherEncodingUnderANonAsciiName) {
  auto file = root / "d\xc3\xa9j\xc3\xa0 vu" / "caf\xc3\xa9.txt";
  auto run = vl({"VL_SetTextEncoding ( \"ISO-8859-1\" )",
                 "VL_FileWriteText ( " + lit(file) + " ; \"cr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\" )",
                 "VL_FileReadText ( " + lit(file) + " )", "VL_FileSize ( " + lit(file) + " )",
                 "VL_FileListFolder ( " + lit(file.parent_path()) + " )"});
  EXPECT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out, "0\n0\ncr\xc3\xa8me br\xc3\xbbl\xc3\xa9" "e\n12\n/caf\xc3\xa9.txt\n");
  EXPECT_EQ(read(file), "cr\xe8me br\xfbl\xe9" "e");
}

TEST_F(FilesThroughHost, HostileEntriesEndWithAnswers) {
  fs::create_directories(root / "tree/sub");
  std::ofstream((root / "tree/sub/a.txt").string()) << "abc";
  fs::create_symlink(root / "tree", root / "tree/sub/up");
  fs::create_symlink(root / "gone", root / "tree/dangling");
  ASSERT_EQ(mkfifo((root / "tree/fifo").c_str(), 0600), 0);
  auto tree = lit(root / "tree");
  auto run = vl({"VL_FileListFolder ( " + tree + " ; 0 ; 1 )", "VL_FileExists ( " + lit(root / "tree/dangling") + " )",
                 "VL_FileCopy ( " + tree + " ; " + lit(root / "tree/sub/../copy") + " )",
                 "VL_FileReadText ( " + lit(root / "tree/fifo") + " )"});
  EXPECT_EQ(run.status, 1) << run.out;  // the pipe cannot be read as text
  EXPECT_NE(run.out.find("/sub/up\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n0\nerror: 22\nerror: "), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(root / "tree/copy"));
}

TEST_F(FilesThroughHost, PermissionDeniedForAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to switch users";
  fs::create_directories(root / "private");
  std::ofstream((root / "private/f").string()) << "x";
  fs::permissions(root, fs::perms::owner_all | fs::perms::others_exe);
  fs::permissions(root / "private", fs::perms::owner_all);
  auto as_nobody = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
  auto run = shell(std::string(as_nobody) + vlhost() + " " + quoted("VL_FileExists ( " + lit(root / "private/f") + " )") +
                   " " + quoted("VL_FileWriteText ( " + lit(root / "private/g") + " ; \"x\" )"));
  if (run.out.find("error: 13") == std::string::npos && run.status != 1)
    GTEST_SKIP() << "cannot run the host as nobody: " << run.out;
  EXPECT_NE(run.out.find("error: 13"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(root / "private/g"));
}
