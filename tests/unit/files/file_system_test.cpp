/*
 * Exercises the file system helpers on real files: writing, listing, copying, deleting, measuring,
 * temporary files and the decoding of path names. Most tests build a small tree in a TempTree, run
 * one helper and compare both its error number and what is left on disk. Helpers that throw are
 * run through code_of, so their failures compare as plain numbers, while write_to_file returns its
 * number directly. Links, loops, pipes and missing permissions get special attention, and two
 * tests switch to another user because root is not held back by permission bits.
 */
#include "files/file_system.h"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "core/errors.h"
#include "files/temporary_file.h"
#include "run_as_user.h"
#include "temp_tree.h"

namespace fs = boost::filesystem;

namespace {

std::vector<char> bytes(const std::string& s) { return {s.begin(), s.end()}; }

// Folder entries arrive in no promised order, so both sides of a comparison are sorted.
std::vector<std::wstring> sorted(std::vector<std::wstring> v) {
  std::sort(v.begin(), v.end());
  return v;
}

std::wstring wide(const fs::path& p) { return path_as_wide(p); }

// Four groups of four lower-case hexadecimal digits joined by '-'.
bool is_temporary_name(const std::string& name) {
  if (name.size() != 19) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // The dashes sit at positions 4, 9 and 14, each being 4 modulo 5; with 16 digits that makes 19
    // characters.
    bool dash = i % 5 == 4;
    char c = name[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Turns a throwing call into a number: the code of either exception type, or 0 when nothing was
// thrown. Exceptions of other types pass through and fail the test.
int code_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const fs::filesystem_error& e) {
    return e.code().value();
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
  return 0;
}

}  // namespace

TEST(WriteToFile, WritesReplacesAndAppends) {
  TempTree t;
  // Neither x nor y exists yet, so the first write has to create the folders above the file.
  auto deep = t / "x/y/z.txt";
  EXPECT_EQ(write_to_file(deep, bytes("one"), vl_files::kReplaceMode), 0);
  EXPECT_EQ(TempTree::read(deep), "one");
  EXPECT_EQ(write_to_file(deep, bytes("+two"), vl_files::kAppendMode), 0);
  EXPECT_EQ(TempTree::read(deep), "one+two");
  // Appending nothing leaves the text as it is, while replacing with nothing, further down, leaves
  // an existing file of size 0.
  EXPECT_EQ(write_to_file(deep, {}, vl_files::kAppendMode), 0);
  EXPECT_EQ(TempTree::read(deep), "one+two");
  EXPECT_EQ(write_to_file(deep, bytes("3"), vl_files::kTruncateMode), 0);
  EXPECT_EQ(TempTree::read(deep), "3");
  EXPECT_EQ(write_to_file(deep, {}, vl_files::kReplaceMode), 0);
  EXPECT_TRUE(fs::exists(deep));
  EXPECT_EQ(fs::file_size(deep), 0u);
  EXPECT_EQ(write_to_file(t / "new-in-append", bytes("a"), vl_files::kAppendMode), 0);
  EXPECT_EQ(TempTree::read(t / "new-in-append"), "a");
}

TEST(WriteToFile, RefusesPathsItCannotWrite) {
  TempTree t;
  t.write("plain", "keep");
  // A name without a folder is refused, and the next check makes sure that nothing appeared in the
  // working directory either.
  EXPECT_EQ(write_to_file("bare-name.txt", bytes("x"), vl_files::kReplaceMode), EINVAL);
  EXPECT_FALSE(fs::exists("bare-name.txt"));
  // The parent "plain" is a file, so it can neither hold the new one nor be replaced by a folder;
  // its text must survive.
  EXPECT_EQ(write_to_file(t / "plain/inside.txt", bytes("x"), vl_files::kReplaceMode), ENOTDIR);
  EXPECT_EQ(TempTree::read(t / "plain"), "keep");
  fs::create_directory(t / "folder");
  EXPECT_EQ(write_to_file(t / "folder", bytes("x"), vl_files::kReplaceMode), EISDIR);
  // A pipe nobody reads fails at once instead of blocking the caller.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(write_to_file(t / "fifo", bytes("x"), vl_files::kReplaceMode), ENXIO);
}

TEST(WriteToFile, ReadOnlyFolderGivesPermissionDenied) {
  TempTree t;
  fs::create_directory(t / "locked");
  // Others may enter and read both folders but not write. The other user can therefore reach
  // "locked", and only the missing write permission stops the new file.
  fs::permissions(t.root(), fs::perms::owner_all | fs::perms::others_exe | fs::perms::others_read);
  fs::permissions(t / "locked", fs::perms::owner_all | fs::perms::others_exe | fs::perms::others_read);
  int code = run_as_nobody(
      [&] { return write_to_file(t / "locked/f.txt", bytes("x"), vl_files::kReplaceMode); });
  // 255 stands for a failed change of user, in which case the result says nothing about
  // permissions.
  if (code == 255) GTEST_SKIP() << "cannot change to the nobody user";
  EXPECT_EQ(code, EACCES);
  EXPECT_FALSE(fs::exists(t / "locked/f.txt"));
}

// Gives each test a folder with seven direct entries: five that are not folders, among them a
// dangling link and a pipe, and the two folders sub and .cache. The link in sub leads back to the
// top, so a recursion that entered it blindly would not end by itself.
class Listing : public ::testing::Test {
 protected:
  void SetUp() override {
    t.write("a.txt", "0123456789");
    t.write("sub/b.txt", "b");
    t.write(".cache/c.txt", "12345");
    t.write("name\rwith return", "");
    t.write("caf\xc3\xa9.txt", "");
    fs::create_symlink(t.root(), t / "sub/up");           // a loop back to the listed folder
    fs::create_symlink(t / "missing", t / "dangling");     // a link to nothing
    ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  }
  std::vector<std::wstring> list(int64_t filter, bool recurse, bool hidden) {
    return sorted(*list_files_in_directory(t.root(), filter, recurse, hidden));
  }
  std::wstring w(const std::string& name) { return wide(t / name); }
  TempTree t;
};

TEST_F(Listing, FiltersByTypeAndStaysInOneFolderUnlessAsked) {
  // "Files" means whatever is not a folder, so the dangling link and the pipe are listed too.
  EXPECT_EQ(list(vl_files::kListFiles, false, true),
            sorted({w("a.txt"), w("name\rwith return"), w("caf\xc3\xa9.txt"), w("dangling"),
                    w("fifo")}));
  EXPECT_EQ(list(vl_files::kListFolders, false, true), sorted({w("sub"), w(".cache")}));
  EXPECT_EQ(list(vl_files::kListEverything, false, true).size(), 7u);
  // 3 is none of the known filters; it matches nothing and raises no error.
  EXPECT_TRUE(list(3, true, true).empty());
  EXPECT_EQ(w("caf\xc3\xa9.txt").back(), L't');
  // The two UTF-8 bytes of the accented letter must arrive as one wide character.
  EXPECT_NE(w("caf\xc3\xa9.txt").find(L"caf\u00e9"), std::wstring::npos);
}

TEST_F(Listing, RecursionEndsOnLinksThatLoopAndHidesOnlyHiddenLines) {
  auto folders = list(vl_files::kListFolders, true, false);
  // The link back up is a folder and is listed, but not entered again.
  EXPECT_EQ(folders, sorted({w("sub"), w("sub/up")}));
  auto files = list(vl_files::kListFiles, true, false);
  // Leaving out hidden entries drops a line only if its own name starts with a dot. .cache is
  // missing from the folders above, yet it is still entered and its c.txt is listed.
  EXPECT_NE(std::find(files.begin(), files.end(), w(".cache/c.txt")), files.end());
  EXPECT_NE(std::find(files.begin(), files.end(), w("sub/b.txt")), files.end());
  // The five from the top folder plus sub/b.txt and .cache/c.txt; files reached again through
  // sub/up would raise the count.
  EXPECT_EQ(files.size(), 7u);
}

TEST(ListingErrors, MissingFolderAndFileGiveTheirNumbers) {
  TempTree t;
  t.write("f", "");
  EXPECT_EQ(code_of([&] { list_files_in_directory(t / "none", 0, false, true); }), ENOENT);
  EXPECT_EQ(code_of([&] { list_files_in_directory(t / "f", 0, false, true); }), ENOTDIR);
}

TEST(StripFolderPrefix, RemovesExactlyTheFolderText) {
  // The cut is purely textual: "/a/b" turns "/a/b/c.txt" into "/c.txt", and "/a/b/" turns it into
  // "c.txt". Entries that do not start with the text stay whole, also "/a", which is shorter than
  // the prefix.
  VLPathList list{L"/a/b/c.txt", L"/a/b/sub/d.txt", L"/other/e.txt", L"/a"};
  auto plain = list;
  strip_folder_prefix(plain, L"/a/b");
  EXPECT_EQ(plain, (VLPathList{L"/c.txt", L"/sub/d.txt", L"/other/e.txt", L"/a"}));
  auto slash = list;
  strip_folder_prefix(slash, L"/a/b/");
  EXPECT_EQ(slash, (VLPathList{L"c.txt", L"sub/d.txt", L"/other/e.txt", L"/a"}));
  auto none = list;
  strip_folder_prefix(none, L"");
  EXPECT_EQ(none, list);
}

TEST(RecursiveCopy, CopiesTreesAndNeverOverwrites) {
  TempTree t;
  t.write("src/one.txt", "1");
  t.write("src/deep/two.txt", "22");
  t.write("target.txt", "old");
  EXPECT_TRUE(recursive_directory_copy(t / "src", t / "copy"));
  EXPECT_EQ(TempTree::read(t / "copy/one.txt"), "1");
  EXPECT_EQ(TempTree::read(t / "copy/deep/two.txt"), "22");

  EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "src/one.txt", t / "target.txt"); }), EEXIST);
  EXPECT_EQ(TempTree::read(t / "target.txt"), "old");
  fs::create_directory(t / "existing");
  // Even an empty folder counts as an existing target: the source is not merged into it, and it
  // stays empty.
  EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "src", t / "existing"); }), EEXIST);
  EXPECT_TRUE(fs::is_empty(t / "existing"));
  EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "none", t / "x"); }), ENOENT);
}

TEST(RecursiveCopy, RefusesToCopyAFolderIntoItself) {
  TempTree t;
  t.write("src/one.txt", "1");
  fs::create_symlink(t / "src", t / "alias");
  // The targets name a place inside the source in four ways: directly, as the source itself,
  // through a link and by way of "..". Comparing path texts alone would miss the link.
  for (auto target : {t / "src/inner", t / "src", t / "alias/inner", t / "src/../src/x/y"}) {
    EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "src", target); }), EINVAL) << target;
  }
  // Still one entry, one.txt: the refusal comes before anything is created.
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "src"), fs::directory_iterator()), 1);
  // A sibling whose name merely starts the same is no subtree.
  EXPECT_TRUE(recursive_directory_copy(t / "src", t / "src2"));
}

TEST(RecursiveCopy, RefusesATargetInsideAFolderTheSourceLinksTo) {
  // The copy follows folder links: a target below a linked folder would be copied into
  // itself again and again until the path grew too long.
  TempTree t;
  t.write("src/one.txt", "1");
  t.write("elsewhere/two.txt", "2");
  fs::create_symlink(t / "elsewhere", t / "src/link");
  // The target lies outside src by its path, but src/link leads to the folder that holds it, so
  // the linked folders have to be checked as well.
  EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "src", t / "elsewhere/copy"); }), EINVAL);
  EXPECT_FALSE(fs::exists(t / "elsewhere/copy"));
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "elsewhere"), fs::directory_iterator()), 1);
  // A linked folder beside the target is copied as usual.
  EXPECT_TRUE(recursive_directory_copy(t / "src", t / "copy"));
  EXPECT_EQ(TempTree::read(t / "copy/link/two.txt"), "2");
}

TEST(RecursiveCopy, EndsOnLoopsAndRefusesPipes) {
  TempTree t;
  t.write("src/one.txt", "1");
  // This link leads back to the folder being copied. It is recreated as a link, since following it
  // would never end.
  fs::create_symlink(t / "src", t / "src/again");
  EXPECT_TRUE(recursive_directory_copy(t / "src", t / "copy"));
  EXPECT_TRUE(fs::is_symlink(t / "copy/again"));
  EXPECT_EQ(TempTree::read(t / "copy/one.txt"), "1");

  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  // A pipe is refused with an error; opening it for reading would wait for a writer.
  EXPECT_EQ(code_of([&] { recursive_directory_copy(t / "fifo", t / "fifo-copy"); }), ENOSYS);
}

TEST(RecursiveCopy, ReadOnlyFoldersAndBrokenLinks) {
  TempTree t;
  t.write("src/inner/one.txt", "1");
  fs::create_symlink(t / "missing", t / "src/inner/broken");
  // The other user has to create "copy" in this folder, so it is opened to everyone.
  fs::permissions(t.root(), fs::perms::all_all);
  // Write permission goes only after the tree is filled, because an owner other than root could
  // not add files afterwards.
  fs::permissions(t / "src/inner", fs::perms::owner_read | fs::perms::owner_exe |
                                        fs::perms::group_read | fs::perms::group_exe |
                                        fs::perms::others_read | fs::perms::others_exe);
  fs::permissions(t / "src", fs::perms::all_all & ~(fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write));
  // As a user other than root: a read-only folder is only read-only once it is filled.
  int code = run_as_nobody([&] { return code_of([&] { recursive_directory_copy(t / "src", t / "copy"); }); });
  if (code == 255) GTEST_SKIP() << "cannot change to the nobody user";
  EXPECT_EQ(code, 0);
  EXPECT_EQ(TempTree::read(t / "copy/inner/one.txt"), "1");
  EXPECT_TRUE(fs::is_symlink(t / "copy/inner/broken"));
  // The link keeps its original target even though nothing exists there.
  EXPECT_EQ(fs::read_symlink(t / "copy/inner/broken"), t / "missing");
  // The copies end up read-only like their sources, although files had to be created in them
  // first.
  EXPECT_EQ(fs::status(t / "copy/inner").permissions(), fs::status(t / "src/inner").permissions());
  EXPECT_EQ(fs::status(t / "copy").permissions(), fs::status(t / "src").permissions());
}

// A folder swapped for a link to a folder outside while the delete works below it: the
// delete goes on in the folder it entered and removes nothing outside the folder given.
TEST(RemoveTree, NeverFollowsAFolderSwappedForALink) {
  TempTree t;
  // Many files keep the delete busy in the folder while the other thread makes the swap.
  const int files = 2000;
  fs::create_directories(t / "tree/d/sub");
  fs::create_directories(t / "outside/sub");
  for (int i = 0; i < files; ++i) {
    // Both folders hold the same names, f0 to f1999. After the swap tree/d/sub leads to
    // outside/sub, so a delete that looked up full paths again would hit these files.
    const auto name = "/sub/f" + std::to_string(i);
    std::ofstream((t / ("tree/d" + name)).string());
    std::ofstream((t / ("outside" + name)).string());
  }
  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch is set before the thread and the delete start. Otherwise the first deletion could go
  // unnoticed and the thread could wait forever.
  ASSERT_GE(inotify_add_watch(watch, (t / "tree/d/sub").c_str(), IN_DELETE), 0);
  std::thread swapper([&] {
    char event[4096];
    if (::read(watch, event, sizeof event) <= 0) return;  // the first file is gone
    ::rename((t / "tree/d").c_str(), (t / "aside").c_str());
    ::symlink((t / "outside").c_str(), (t / "tree/d").c_str());
  });
  code_of([&] { remove_tree(t / "tree"); });  // the race may fail the delete
  swapper.join();
  ::close(watch);
  // Compares the number of entries with the number created, so a single lost file fails the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(t / "outside/sub"), fs::directory_iterator()), files);
  // What the delete entered is emptied.
  EXPECT_TRUE(!fs::exists(t / "aside/sub") || fs::is_empty(t / "aside/sub"));
}

TEST(RemoveTree, RemovesFilesLinksAndFoldersAndNothingMissing) {
  TempTree t;
  t.write("d/sub/deeper/f", "x");
  t.write("d/g", "x");
  t.write("target/kept", "x");
  // One link lies inside the tree and one is itself the path to delete. Both times only the link
  // may go, which target/kept proves.
  fs::create_symlink(t / "target", t / "d/link");
  fs::create_symlink(t / "target", t / "top-link");
  ASSERT_EQ(mkfifo((t / "d/fifo").c_str(), 0600), 0);
  EXPECT_EQ(code_of([&] { remove_tree(t / "d"); }), 0);
  // symlink_status looks at the entry itself. A plain exists would follow a link and report on its
  // target instead.
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "d")));
  EXPECT_EQ(code_of([&] { remove_tree(t / "top-link"); }), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(t / "top-link")));
  EXPECT_TRUE(fs::exists(t / "target/kept"));
  // A missing path counts as already removed and gives no error.
  EXPECT_EQ(code_of([&] { remove_tree(t / "none"); }), 0);
  t.write("file", "x");
  EXPECT_EQ(code_of([&] { remove_tree(t / "file"); }), 0);
  EXPECT_FALSE(fs::exists(t / "file"));
}

TEST(FileOrDirectorySize, SumsFilesBelowAFolder) {
  TempTree t;
  t.write("d/ten.txt", "0123456789");
  t.write("d/sub/.hidden", "12345");
  EXPECT_EQ(file_or_directory_size(t / "d"), 15u);
  EXPECT_EQ(file_or_directory_size(t / "d/ten.txt"), 10u);
  // A link counts its own size, and a loop of folder links ends.
  fs::create_symlink("ten.txt", t / "d/link");
  fs::create_symlink(t / "d", t / "d/sub/loop");
  // 10 + 5 bytes of files plus 7 for the link, whose size is the length of its text "ten.txt". The
  // link back to the folder adds nothing.
  EXPECT_EQ(file_or_directory_size(t / "d"), 15u + 7u);
  EXPECT_EQ(code_of([&] { file_or_directory_size(t / "none"); }), ENOENT);
  // Pipes and sockets hold no bytes.
  ASSERT_EQ(mkfifo((t / "d/fifo").c_str(), 0600), 0);
  int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // sun_path is a short fixed array; snprintf never writes past it and ends the text with a zero.
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", (t / "d/sub/sock").c_str());
  // bind creates the socket's entry in the folder and closing the socket leaves it there, so the
  // sum below meets it.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(sock);
  EXPECT_EQ(file_or_directory_size(t / "d"), 15u + 7u);
}

TEST(TemporaryFiles, AreNewPrivateFilesRemovedWithTheirOwner) {
  // Copied out of the block because the object, and with it the file, is gone when the path is
  // checked at the end.
  fs::path kept;
  {
    TemporaryFile temp;
    kept = temp.path();
    EXPECT_TRUE(is_temporary_name(kept.filename().string())) << kept;
    EXPECT_EQ(kept.parent_path(), fs::temp_directory_path());
    // lstat does not follow links, so the regular-file check also rules out a link under that
    // name.
    struct stat st {};
    ASSERT_EQ(lstat(kept.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(PathAsWide, DecodesUTF8AndMarksStrayBytes) {
  // Each byte that belongs to no valid sequence gets a U+FFFD of its own: the cut-off "\xe2\x82"
  // gives two and the three-byte surrogate gives three. Valid text around a stray byte is kept, as
  // in "a\xff".
  struct Case {
    std::string bytes;
    std::wstring expected;
  } cases[] = {{"plain/a.txt", L"plain/a.txt"},
               {"caf\xc3\xa9", L"caf\u00e9"},
               {"\xf0\x9f\x98\x80!", L"\U0001F600!"},
               {"a\xff", L"a\uFFFD"},
               {"\xe2\x82", L"\uFFFD\uFFFD"},
               {"\xc0\xaf", L"\uFFFD\uFFFD"},         // an overlong "/"
               {"\xed\xa0\x80", L"\uFFFD\uFFFD\uFFFD"}};  // a surrogate
  for (const auto& c : cases) EXPECT_EQ(path_as_wide(c.bytes), c.expected) << c.bytes;
}
