/*
 * Packs and unpacks real archives through the plug-in functions and uses other zip tools as the
 * second opinion. What VL_Zip writes is listed and tested by Info-ZIP, and what VL_Unzip reads
 * comes from Info-ZIP or from a Python helper that can store odd names and patch bytes. Besides
 * the codes, the tests look at what is on disk afterwards, since a refused or failed call must not
 * leave stray or half-written files.
 */
#include "files/zip_functions.h"

#include <unistd.h>

#include <cerrno>

#include "files/unzip_archive.h"
#include "files/zip_archive.h"
#include "peer_tools.h"
#include "plugin_fixture.h"

namespace fs = boost::filesystem;
using vltest::call;

namespace {

// The archive's entry names in archive order, as Info-ZIP lists them.
std::string entries_of(const fs::path& archive) {
  return peer::tool({"zipinfo", "-1", archive.string()}).out;
}

// With -t, unzip unpacks every entry in memory and compares its checksum; status 0 means that it
// found no error.
bool archive_tests_clean(const fs::path& archive) {
  return peer::tool({"unzip", "-tqq", archive.string()}).status == 0;
}

std::size_t entries_below(const fs::path& folder) {
  // The iterator would throw on a folder that does not exist, and some tests expect just that.
  // Folders are counted as well as files, at every depth.
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder),
                                                fs::recursive_directory_iterator()));
}

}  // namespace

class ZipFunctions : public PluginFiles {
 protected:
  // Paths are joined by returns with none at the end, because a trailing return would add an empty
  // path. An empty archive name asks for the default one.
  vltest::Result zip(const std::vector<fs::path>& paths, const std::string& archive = "") {
    std::string list;
    for (const auto& p : paths) list += (list.empty() ? "" : "\r") + p.string();
    return call(VL_Zip, 171, {vltest::text(list), vltest::text(archive)});
  }
  // An empty folder means unpacking beside the archive.
  vltest::Result unzip(const fs::path& archive, const std::string& folder = "") {
    return call(VL_Unzip, 170, {path(archive), vltest::text(folder)});
  }
};

TEST_F(ZipFunctions, EntriesFollowTheLowerCasedLastComponents) {
  auto zeta = t.write("d/zeta.txt", "z");
  auto alpha = t.write("d/alpha.txt", "a");
  auto r = zip({zeta, alpha});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.number, 0);
  // The default name comes from the path that sorts first, not the one passed first: alpha.txt
  // gives alpha.txt.zip although zeta.txt led the list.
  EXPECT_EQ(entries_of(t / "d/alpha.txt.zip"), "alpha.txt\nzeta.txt\n");
  EXPECT_TRUE(archive_tests_clean(t / "d/alpha.txt.zip"));

  // A shared key: the later path wins, the archive is still written, the code is 12.
  auto first = t.write("x/Read.me", "from x");
  // Both names become "read.me" in lower case, so they share a key although their spelling and
  // folders differ.
  auto later = t.write("y/read.ME", "from y");
  auto dup = zip({first, later}, (t / "dup.zip").string());
  EXPECT_FAILS_WITH(dup, vl_code::kZipDuplicateKey);
  EXPECT_EQ(dup.number, 12);
  EXPECT_EQ(entries_of(t / "dup.zip"), "read.ME\n");
  EXPECT_EQ(peer::tool({"unzip", "-p", (t / "dup.zip").string()}).out, "from y");
}

TEST_F(ZipFunctions, FoldersArePackedWholeFollowingLinksWithoutLoops) {
  t.write("p/docs/sub/f.txt", "deep");
  fs::create_directory(t / "p/docs/empty");
  fs::create_directory_symlink("..", t / "p/docs/sub/up");  // back to a folder being packed
  fs::create_directory(t / "outside");
  t.write("outside/linked.txt", "through a link");
  fs::create_directory_symlink(t / "outside", t / "p/docs/out");
  // Neither a file nor a folder; reading it would wait for a writer. It has to be passed over
  // without failing the call.
  ASSERT_EQ(::mkfifo((t / "p/docs/pipe").c_str(), 0600), 0);

  // A trailing separator is stripped before the key and the default name are made.
  auto r = zip({fs::path((t / "p/docs").string() + "/")});
  EXPECT_EQ(r.code, 0);
  const fs::path archive = t / "p/docs.zip";
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_TRUE(archive_tests_clean(archive));
  const std::string names = entries_of(archive);
  // The line end in each name ties the match to the end of an entry; a bare "docs/" would be found
  // in all of them. Folders are entries of their own, which is how the empty one survives, and the
  // link back up is kept as a folder with nothing in it.
  for (const char* name : {"docs/\n", "docs/sub/\n", "docs/sub/f.txt\n", "docs/empty/\n",
                           "docs/out/linked.txt\n", "docs/sub/up/\n"})
    EXPECT_NE(names.find(name), std::string::npos) << name;
  EXPECT_EQ(names.find("docs/sub/up/sub"), std::string::npos);
  EXPECT_EQ(names.find("pipe"), std::string::npos);
}

TEST_F(ZipFunctions, TheArchiveIsNeverPackedIntoItself) {
  t.write("p/docs/a.txt", "a");
  // An earlier archive in the packed folder is replaced, not packed.
  t.write("p/docs/inner.zip", "an older archive");
  auto r = zip({t / "p/docs"}, (t / "p/docs/inner.zip").string());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(entries_of(t / "p/docs/inner.zip"), "docs/\ndocs/a.txt\n");
  // Nothing but the archive is left beside it.
  EXPECT_EQ(entries_below(t / "p/docs"), 2u);

  // The default name of the first path lies inside the other, packed folder.
  auto inside = zip({t / "p/docs/a.txt", t / "p/docs"});
  EXPECT_EQ(inside.code, 0);
  const std::string names = entries_of(t / "p/docs/a.txt.zip");
  EXPECT_EQ(names.find("a.txt.zip"), std::string::npos) << names;
  EXPECT_EQ(names.find(".vl-"), std::string::npos) << names;  // nor the file being written
  // The four are a.txt from the first path, then docs/, docs/a.txt and docs/inner.zip from the
  // folder. The earlier archive is now ordinary content, because this call writes another one.
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 4) << names;

  // Here the archive would overwrite its own source, so the call is refused and the source keeps
  // its content.
  auto self = zip({t / "p/docs/a.txt"}, (t / "p/docs/a.txt").string());
  EXPECT_FAILS_WITH(self, EINVAL);
  EXPECT_EQ(TempTree::read(t / "p/docs/a.txt"), "a");
}

TEST_F(ZipFunctions, AFailedCallLeavesAnExistingArchiveAsItWas) {
  auto a = t.write("a.txt", "a");
  auto archive = t.write("kept.zip", "old bytes");
  // In the first two cases a good path comes first, so packing could already have begun when the
  // bad one is met.
  struct Case {
    std::string list;
    fmx::errcode code;
  } cases[] = {
      {a.string() + "\r" + (t / "missing").string(), 2},
      {a.string() + "\r", -1},  // the empty path
      {"", 2},
  };
  for (const auto& c : cases) {
    auto r = call(VL_Zip, 171, {vltest::text(c.list), path(archive)});
    EXPECT_FAILS_WITH(r, c.code);
    EXPECT_EQ(TempTree::read(archive), "old bytes");
  }
  // The two are a.txt and kept.zip.
  EXPECT_EQ(entries_below(t.root()), 2u);  // no temporary file left
  // Packing does not create the archive's folder, whereas unpacking creates its target.
  EXPECT_FAILS_WITH(zip({a}, (t / "no/such/folder.zip").string()), ENOENT);
}

TEST_F(ZipFunctions, ArchivesOfInfoZipUnpackWhole) {
  t.write("src/top.txt", "top");
  t.write("src/sub/deeper/leaf.bin", std::string("\0\1\2\3", 4));
  fs::create_directory(t / "src/hollow");
  // The folder is handed to the shell as $0, so its path needs no quoting inside the script. The
  // archive goes one level up, outside the tree being packed.
  ASSERT_EQ(peer::tool({"sh", "-c", "cd \"$0\" && zip -qr9 ../made.zip .", (t / "src").string()}).status, 0);

  auto r = unzip(t / "made.zip", (t / "out/new").string());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.number, 0);
  // A recursive diff with status 0 covers names, contents and the empty folder hollow at once.
  EXPECT_EQ(peer::tool({"diff", "-r", (t / "src").string(), (t / "out/new").string()}).status, 0);

  // No target: beside the archive; an existing file is replaced.
  t.write("top.txt", "old");
  EXPECT_EQ(unzip(t / "made.zip").code, 0);
  EXPECT_EQ(TempTree::read(t / "top.txt"), "top");
  EXPECT_EQ(TempTree::read(t / "sub/deeper/leaf.bin"), std::string("\0\1\2\3", 4));

  // Written to a pipe, the sizes follow the data and stand only in the central directory.
  ASSERT_EQ(peer::tool({"sh", "-c", "printf streamed | zip -q - - > \"$0\"", (t / "streamed.zip").string()}).status, 0);
  EXPECT_EQ(unzip(t / "streamed.zip", (t / "piped").string()).code, 0);
  // An entry packed from standard input is named "-".
  EXPECT_EQ(TempTree::read(t / "piped/-"), "streamed");

  auto missing = unzip(t / "none.zip", (t / "never").string());
  EXPECT_FAILS_WITH(missing, 2);
  EXPECT_EQ(missing.number, 2);
  // The archive is looked at before the target folder is made.
  EXPECT_FALSE(fs::exists(t / "never"));
}

TEST_F(ZipFunctions, HostileNamesAreRefusedBeforeAnythingIsWritten) {
  const char* names[] = {"../evil.txt", "/tmp/abs.txt", "a\\..\\evil.txt", "C:evil.txt",
                         "dir/../../evil/", "ok/../../evil.txt", ".."};
  for (const char* name : names) {
    const fs::path archive = t / "hostile.zip";
    // A harmless entry comes first: if names were checked one at a time while unpacking, first.txt
    // would already be on disk when the second is refused.
    ASSERT_EQ(peer::python_zip(archive, {{"first.txt", "fine"}, {name, "bad"}}).status, 0);
    // The target lies one level below the folder that is counted, so "../evil.txt" would land in
    // target and be noticed there.
    auto r = unzip(archive, (t / "target/inner").string());
    EXPECT_FAILS_WITH(r, vl_code::kZipEntryFailed);
    EXPECT_EQ(entries_below(t / "target"), 0u) << name;
    EXPECT_FALSE(fs::exists(t / "evil.txt"));
    EXPECT_FALSE(fs::exists(t / "evil"));
  }
}

TEST_F(ZipFunctions, NothingIsWrittenThroughLinksInTheTarget) {
  fs::create_directories(t / "target");
  fs::create_directories(t / "elsewhere");
  auto outside = t.write("elsewhere/f.txt", "outside");
  fs::create_directory_symlink(t / "elsewhere", t / "target/sub");
  fs::create_symlink(outside, t / "target/leaf.txt");
  ASSERT_EQ(::link(outside.c_str(), (t / "target/hard.txt").c_str()), 0);

  // The first name passes through a linked folder, the second is itself a link; written through,
  // both would end in elsewhere/f.txt.
  for (const char* name : {"sub/f.txt", "leaf.txt"}) {
    ASSERT_EQ(peer::python_zip(t / "a.zip", {{name, "inside"}}).status, 0);
    SCOPED_TRACE(name);
    EXPECT_FAILS_WITH(unzip(t / "a.zip", (t / "target").string()), vl_code::kZipEntryFailed);
    EXPECT_EQ(TempTree::read(outside), "outside");
  }
  // A hard link is replaced by a new file, the file it shared stays.
  ASSERT_EQ(peer::python_zip(t / "a.zip", {{"hard.txt", "inside"}}).status, 0);
  EXPECT_EQ(unzip(t / "a.zip", (t / "target").string()).code, 0);
  EXPECT_EQ(TempTree::read(t / "target/hard.txt"), "inside");
  EXPECT_EQ(TempTree::read(outside), "outside");
}

TEST_F(ZipFunctions, CorruptAndInflatingEntriesEndWithNoPartialFile) {
  const std::string body(100000, 'A');  // one argument holds at most 128 KiB
  struct Case {
    const char* what;
    // Searching from offset 4 skips the signature of the first header and finds the second. In a
    // local header the checksum stands at offset 14 and the unpacked size at 22, so the second
    // patch declares 10 bytes for an entry that inflates to 100000.
    std::string patch;  // offsets of the second entry's local header: 'b' follows 'a.txt'
  } cases[] = {
      {"crc", "o = b.find(b'PK\\x03\\x04', 4); b[o + 14] ^= 0xff"},
      {"declared size", "o = b.find(b'PK\\x03\\x04', 4); struct.pack_into('<I', b, o + 22, 10)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(peer::python_zip(t / "bad.zip", {{"a.txt", "first"}, {"b.txt", body}, {"c.txt", "x"}}, c.patch).status, 0);
    // Without this, a.txt from the previous case could satisfy the check below.
    fs::remove_all(t / "out");
    SCOPED_TRACE(c.what);
    EXPECT_FAILS_WITH(unzip(t / "bad.zip", (t / "out").string()), vl_code::kZipEntryFailed);
    EXPECT_EQ(TempTree::read(t / "out/a.txt"), "first");  // entries before it stay
    EXPECT_FALSE(fs::exists(t / "out/b.txt")) << c.what;
    EXPECT_FALSE(fs::exists(t / "out/c.txt")) << c.what;
  }
  t.write("garbage.zip", "this is no archive at all");
  EXPECT_FAILS_WITH(unzip(t / "garbage.zip", (t / "g").string()), -1);
}

TEST(ZipEntryNames, SafeNamesStayInsideTheTarget) {
  // Two dots matter only as a whole component, so "a..b", "..a/b" and "..." are ordinary names.
  for (const char* name : {"a.txt", "dir/", "dir/sub/file", "./a", "a..b", "..a/b", "dir/.../x"})
    EXPECT_TRUE(is_safe_entry_name(name)) << name;
  // A ".." component is refused wherever it stands, even in "a/../b", which would resolve to a
  // place inside the target. Backslashes and colons are refused because on Windows they separate
  // folders and name drives.
  for (const char* name : {"", "/a", "..", "../a", "a/..", "a/../b", "a\\b", "c:a", "a//../b"})
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
  // The length keeps the zero byte in the name; a C function would see only "a".
  EXPECT_FALSE(is_safe_entry_name(std::string("a\0b", 3)));
}
