/*
 * Runs the plug-in's create, move, delete, copy, exists, list, size and time functions on real
 * files. Each test builds a small tree under `t`, sends paths through call() and compares the
 * answer with what is then on disk. A failure is a code of -1 with an errno in last_error, and the
 * copy and move tests expect the same errno as the returned number. gtest builds a new fixture for
 * each test, so the tests need no order among themselves.
 */
#include "files/folder_functions.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "core/time_conversions.h"
#include "plugin_fixture.h"
#include "run_as_user.h"

namespace fs = boost::filesystem;
using vltest::boolean;
using vltest::call;
using vltest::number;

namespace {

// Cuts a listing at its carriage returns. The lines come back sorted because a folder walk
// promises no order, so expected values must be written in byte order: ".cache" before "sub"
// before "top.txt".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  // Without this, an empty listing would come out as one empty line instead of none.
  if (text.empty()) return out;
  std::size_t start = 0;
  for (auto cut = text.find('\r'); cut != std::string::npos; cut = text.find('\r', start)) {
    out.push_back(text.substr(start, cut - start));
    start = cut + 1;
  }
  out.push_back(text.substr(start));
  std::sort(out.begin(), out.end());
  return out;
}

using Lines = std::vector<std::string>;

}  // namespace

class FolderFunctions : public PluginFiles {};

TEST_F(FolderFunctions, CreateDeleteAndMoveAnswerErrorNumbers) {
  auto deep = t / "a/b/c";
  // Neither "a" nor "a/b" is there yet, so success means the missing parents were made too.
  auto made = call(VL_FolderCreate, 107, {path(deep)});
  EXPECT_EQ(made.code, 0);
  EXPECT_EQ(made.number, 0);
  EXPECT_TRUE(fs::is_directory(deep));
  EXPECT_EQ(call(VL_FolderCreate, 107, {path(deep)}).number, 0);  // an existing folder

  t.write("a/b/c/file", "x");
  auto moved = call(VL_FileMove, 118, {path(t / "a/b/c/file"), path(t / "a/moved")});
  EXPECT_EQ(moved.number, 0);
  EXPECT_EQ(TempTree::read(t / "a/moved"), "x");
  auto missing = call(VL_FileMove, 118, {path(t / "none"), path(t / "x")});
  EXPECT_FAILS_WITH(missing, ENOENT);
  EXPECT_EQ(missing.number, ENOENT);

  // The folder still holds "b/c" and "moved", so this delete has to work recursively. Deleting it
  // a second time is a success as well, not ENOENT.
  EXPECT_EQ(call(VL_FileDelete, 108, {path(t / "a")}).number, 0);
  EXPECT_FALSE(fs::exists(t / "a"));
  auto again = call(VL_FileDelete, 108, {path(t / "a")});
  EXPECT_EQ(again.code, 0);
  EXPECT_EQ(again.number, 0);
}

TEST_F(FolderFunctions, APathHoldingAZeroCharacterIsRefused) {
  // The system cuts such a path at the zero: the call would work on a folder above the
  // one named.
  t.write("victim/keep.txt", "x");
  // The count of 6 covers the zero, the slash and "gone". Without it the string would be built up
  // to the zero and the test would send a plain path.
  const std::string cut = (t / "victim").string() + std::string("\0/gone", 6);
  for (auto* function : {VL_FileDelete, VL_FolderCreate, VL_FileExists, VL_FileSize}) {
    auto answer = call(function, 108, {vltest::text(cut)});
    EXPECT_FAILS_WITH(answer, EINVAL);
  }
  EXPECT_FAILS_WITH(call(VL_FileMove, 118, {vltest::text(cut), path(t / "moved")}), EINVAL);
  // Had the delete stopped at the zero, it would have removed "victim" with this file in it.
  EXPECT_EQ(TempTree::read(t / "victim/keep.txt"), "x");
}

TEST_F(FolderFunctions, CopyNeverOverwritesNorCopiesIntoItself) {
  t.write("src/one.txt", "1");
  t.write("target.txt", "old");
  auto onto_file = call(VL_FileCopy, 119, {path(t / "src/one.txt"), path(t / "target.txt")});
  EXPECT_FAILS_WITH(onto_file, EEXIST);
  EXPECT_EQ(onto_file.number, EEXIST);
  EXPECT_EQ(TempTree::read(t / "target.txt"), "old");
  fs::create_directory(t / "existing");
  // An existing folder is refused like an existing file: the source is neither merged into it nor
  // placed below it.
  EXPECT_EQ(call(VL_FileCopy, 119, {path(t / "src"), path(t / "existing")}).number, EEXIST);
  EXPECT_TRUE(fs::is_empty(t / "existing"));
  // The target lies inside the source, reached by a detour through "..". A recursive copy there
  // could meet its own output.
  auto into_itself = call(VL_FileCopy, 119, {path(t / "src"), path(t / "src/../src/inner")});
  EXPECT_FAILS_WITH(into_itself, EINVAL);
  EXPECT_FALSE(fs::exists(t / "src/inner"));
  EXPECT_EQ(call(VL_FileCopy, 119, {path(t / "src"), path(t / "copy")}).number, 0);
  EXPECT_EQ(TempTree::read(t / "copy/one.txt"), "1");
}

TEST_F(FolderFunctions, ExistsFollowsLinksAndReportsUnreadableParents) {
  t.write("file", "");
  fs::create_symlink(t / "file", t / "good-link");
  fs::create_symlink(t / "gone", t / "dangling");
  t.write("name\rwith return", "");
  // A dangling link counts as absent because the link is followed. "file/below" asks for something
  // under a plain file and gives 0 without an error, and a carriage return in a name does not
  // split the path.
  struct Case {
    fs::path p;
    double expected;
  } cases[] = {{t / "file", 1}, {t / "good-link", 1}, {t / "dangling", 0}, {t / "none", 0},
               {t / "file/below", 0}, {t / "name\rwith return", 1}, {t.root(), 1}};
  for (const auto& c : cases) {
    auto r = call(VL_FileExists, 109, {path(c.p)});
    EXPECT_EQ(r.code, 0) << c.p;
    EXPECT_EQ(r.number, c.expected) << c.p;
  }
  EXPECT_EQ(call(VL_FileExists, 109, {""}).number, 0);

  t.write("private/inside", "");
  // Other users may pass through the root but not through "private", so the lookup fails at the
  // inner folder and not before it.
  fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_exe);
  fs::permissions(t / "private", fs::perms::owner_all);
  // Just the error number crosses back, as the child's exit status. A failed expectation inside
  // the child would not reach this process.
  int last_error = run_as_nobody([&] { return call(VL_FileExists, 109, {path(t / "private/inside")}).last_error; });
  if (last_error == 255) GTEST_SKIP() << "cannot change to the nobody user";
  EXPECT_EQ(last_error, EACCES);
}

TEST_F(FolderFunctions, ListingStripsExactlyTheFolderText) {
  t.write("b/c.txt", "");
  auto folder = (t / "b").string();
  EXPECT_EQ(call(VL_FileListFolder, 121, {vltest::text(folder)}).text, "/c.txt");
  EXPECT_EQ(call(VL_FileListFolder, 121, {vltest::text(folder + "/")}).text, "c.txt");
  // Full paths put in a slash where the given text lacks one, so both spellings give the same
  // line.
  for (auto given : {folder, folder + "/"}) {
    auto full = call(VL_FileListFolder, 121, {vltest::text(given), number(1), boolean(false), boolean(true)});
    EXPECT_EQ(full.text, given + (given.back() == '/' ? "" : "/") + "c.txt");
  }
  // A folder given through ".." lists what it leads to, under the text given.
  auto dotted = (t / "b/../b").string();
  EXPECT_EQ(call(VL_FileListFolder, 121, {vltest::text(dotted)}).text, "/c.txt");
  EXPECT_EQ(call(VL_FileListFolder, 121, {vltest::text(folder), number(3)}).text, "");
}

TEST_F(FolderFunctions, ListingFiltersRecursesAndHidesHiddenLines) {
  t.write("top.txt", "");
  t.write(".cache/c.txt", "");
  t.write("sub/caf\xc3\xa9.txt", "");
  // This link leads back to the root. A walk that followed it would go round in circles.
  fs::create_symlink(t.root(), t / "sub/up");
  auto root = t.root().string() + "/";
  auto all = [&](int filter, bool recurse, bool hidden) {
    return lines(call(VL_FileListFolder, 121,
                      {vltest::text(root), number(filter), boolean(recurse), boolean(false), boolean(hidden)})
                     .text);
  };
  EXPECT_EQ(all(1, false, true), Lines{"top.txt"});
  EXPECT_EQ(all(2, false, true), (Lines{".cache", "sub"}));
  // A line is hidden by the last part of its path: ".cache" goes, while ".cache/c.txt" stays.
  EXPECT_EQ(all(1, true, false), (Lines{".cache/c.txt", "sub/caf\xc3\xa9.txt", "top.txt"}));
  EXPECT_EQ(all(2, true, false), (Lines{"sub", "sub/up"}));
  // The six are ".cache", ".cache/c.txt", "sub", the accented file, "sub/up" and "top.txt". The
  // link is listed but not entered.
  EXPECT_EQ(all(0, true, true).size(), 6u);
  // "sub" also holds the link "up", so leaving out the filter lists files alone.
  EXPECT_EQ(call(VL_FileListFolder, 121, {path(t / "sub")}).text, "/caf\xc3\xa9.txt");

  auto missing = call(VL_FileListFolder, 121, {path(t / "none")});
  EXPECT_FAILS_WITH(missing, ENOENT);
  EXPECT_EQ(missing.text, "");
}

TEST_F(FolderFunctions, SizeAndModificationTime) {
  t.write("d/ten.txt", "0123456789");
  t.write("d/sub/.hidden", "12345");
  fs::create_symlink(t / "d", t / "d/sub/loop");
  auto size = call(VL_FileSize, 126, {path(t / "d")});
  EXPECT_EQ(size.code, 0);
  // 10 + 5: the hidden file counts, and the link back to "d" adds nothing.
  EXPECT_EQ(size.number, 15);
  EXPECT_EQ(call(VL_FileSize, 126, {path(t / "d/ten.txt")}).number, 10);
  EXPECT_FAILS_WITH(call(VL_FileSize, 126, {path(t / "none")}), ENOENT);

  std::time_t when = 1700000000;
  fs::last_write_time(t / "d/ten.txt", when);
  auto stamp = call(VL_FileModificationTimestamp, 127, {path(t / "d/ten.txt")});
  EXPECT_EQ(stamp.code, 0);
  EXPECT_EQ(stamp.number, static_cast<double>(std_time_to_timestamp(when)));
  EXPECT_FAILS_WITH(call(VL_FileModificationTimestamp, 127, {path(t / "none")}), ENOENT);
}
