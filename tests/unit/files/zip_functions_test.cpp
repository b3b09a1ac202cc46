#include "files/zip_functions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "files/file_descriptor.h"
#include "files/unzip_archive.h"
#include "files/zip_archive.h"
#include "files/zip_reader.h"
#include "files/zip_writer.h"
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

// The readers that refuse the archive (none: every one reads it whole, data and CRCs):
// Info-ZIP's unzip and zip, Python's zipfile and, where installed and asked for, 7-Zip
// (which opens no archive that begins with anything but an entry).
std::string readers_refusing(const fs::path& archive, bool with_7z = true) {
  std::string refusing;
  if (peer::tool({"unzip", "-tqq", archive.string()}).status != 0) refusing += "unzip ";
  if (peer::tool({"zip", "-T", archive.string()}).status != 0) refusing += "zip ";
  const auto python = peer::tool({"/usr/bin/python3", "-c",
                                  "import sys, zipfile\n"
                                  "z = zipfile.ZipFile(sys.argv[1])\n"
                                  "sys.exit(z.testzip() is not None)\n",
                                  archive.string()});
  if (python.status != 0) refusing += "python ";
  if (with_7z && fs::exists("/usr/bin/7z") && peer::tool({"7z", "t", "-bd", archive.string()}).status != 0)
    refusing += "7z ";
  return refusing;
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
  ASSERT_EQ(peer::tool({"sh", "-c", "cd \"$0\" && zip -qr9 ../made.zip .", (t / "src").string()}).status, 0);

  auto r = unzip(t / "made.zip", (t / "out/new").string());
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.number, 0);
  EXPECT_EQ(peer::tool({"diff", "-r", (t / "src").string(), (t / "out/new").string()}).status, 0);

  // No target: beside the archive; an existing file is replaced.
  t.write("top.txt", "old");
  EXPECT_EQ(unzip(t / "made.zip").code, 0);
  EXPECT_EQ(TempTree::read(t / "top.txt"), "top");
  EXPECT_EQ(TempTree::read(t / "sub/deeper/leaf.bin"), std::string("\0\1\2\3", 4));

  // Standard input packed as "-" (into a file: zip seeks back to write the sizes).
  ASSERT_EQ(peer::tool({"sh", "-c", "printf streamed | zip -q - - > \"$0\"", (t / "streamed.zip").string()}).status, 0);
  EXPECT_EQ(unzip(t / "streamed.zip", (t / "piped").string()).code, 0);
  EXPECT_EQ(TempTree::read(t / "piped/-"), "streamed");
  // Through a real pipe every entry's sizes follow its data (flag bit 3), so each local
  // header says nothing of where its data ends: entries one after another are no overlap.
  ASSERT_EQ(peer::tool({"sh", "-c", "cd \"$0\" && zip -qr - . | cat > ../described.zip", (t / "src").string()}).status, 0);
  const std::string described = TempTree::read(t / "described.zip");
  ASSERT_GT(described.size(), 8u);
  ASSERT_NE(described[6] & 0x08, 0);
  EXPECT_EQ(unzip(t / "described.zip", (t / "described").string()).code, 0);
  EXPECT_EQ(peer::tool({"diff", "-r", (t / "src").string(), (t / "described").string()}).status, 0);

  auto missing = unzip(t / "none.zip", (t / "never").string());
  EXPECT_FAILS_WITH(missing, 2);
  EXPECT_EQ(missing.number, 2);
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

  for (const char* name : {"sub/f.txt", "leaf.txt"}) {
    ASSERT_EQ(peer::python_zip(t / "a.zip", {{"earlier.txt", "written"}, {name, "inside"}}).status, 0);
    SCOPED_TRACE(name);
    fs::remove(t / "target/earlier.txt");
    EXPECT_FAILS_WITH(unzip(t / "a.zip", (t / "target").string()), vl_code::kZipEntryFailed);
    EXPECT_EQ(TempTree::read(outside), "outside");
    EXPECT_EQ(TempTree::read(t / "target/earlier.txt"), "written");  // entries before it stay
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

// Names with bytes of 0x80 and above, from every archiver at hand and from VL_Zip, in an
// archive and a target whose own paths are not ASCII either.
TEST_F(ZipFunctions, NonAsciiNamesUnpackFromEveryArchiver) {
  t.write("src/café.txt", "crème");
  t.write("src/dossier ü/naïve 日本.txt", "brûlée");
  struct Case {
    const char* maker;
    std::string script;  // run in src/ with the archive's path as "$0"
  } cases[] = {
      {"zip", "zip -qr \"$0\" ."},
      {"7z", "7z a -bd -bso0 -tzip \"$0\" ."},
      {"python", "/usr/bin/python3 -c \"import sys, zipfile, os\n"
                 "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                 "    for d, _, fs in os.walk('.'):\n"
                 "        for f in fs: z.write(os.path.join(d, f))\" \"$0\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maker);
    const fs::path archive = t / (std::string("é ") + c.maker + ".zip");
    ASSERT_EQ(peer::tool({"sh", "-c", "cd \"$1\" && " + c.script, archive.string(), (t / "src").string()}).status, 0);
    const fs::path out = t / "ö" / c.maker;
    EXPECT_EQ(unzip(archive, out.string()).code, 0);
    EXPECT_EQ(TempTree::read(out / "café.txt"), "crème");
    EXPECT_EQ(TempTree::read(out / "dossier ü/naïve 日本.txt"), "brûlée");
  }
  ASSERT_EQ(zip({t / "src/café.txt", t / "src/dossier ü"}, (t / "é vl.zip").string()).code, 0);
  EXPECT_EQ(unzip(t / "é vl.zip", (t / "ö/vl").string()).code, 0);
  EXPECT_EQ(TempTree::read(t / "ö/vl/café.txt"), "crème");
  EXPECT_EQ(TempTree::read(t / "ö/vl/dossier ü/naïve 日本.txt"), "brûlée");
}

namespace {

// Python statements that rewrite the archive `b` (one stored entry "a.txt") so that 50 directory entries share its one local header.
constexpr const char* kSharedLocalHeader =
    "c = b.find(b'PK\\x01\\x02'); e = b.find(b'PK\\x05\\x06')\n"
    "record = bytes(b[c:e]); tail = bytearray(b[e:])\n"
    "struct.pack_into('<HHI', tail, 8, 50, 50, len(record) * 50)\n"
    "b = b[:c] + record * 50 + tail";

// Python statements that make the first of two stored entries ("a.txt", "b.txt") hold the
// second's local header and data as its own data, sizes and CRC to match.
constexpr const char* kDataHoldsTheNextHeader =
    "import zlib\n"
    "start = 30 + struct.unpack_from('<H', b, 26)[0]\n"
    "c = b.find(b'PK\\x01\\x02'); data = bytes(b[start:c])\n"
    "for at in (14, c + 16):\n"
    "    struct.pack_into('<III', b, at, zlib.crc32(data), len(data), len(data))";

}  // namespace

TEST_F(ZipFunctions, OverlappingEntriesAreRefusedBeforeAnythingIsWritten) {
  const std::string body(20000, 'z');
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> entries;
    const char* patch;
  } cases[] = {
      {"one local header for 50 entries", {{"a.txt", body}}, kSharedLocalHeader},
      {"data that holds the next entry", {{"a.txt", body}, {"b.txt", body}}, kDataHoldsTheNextHeader},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path archive = t / "bomb.zip";
    ASSERT_EQ(peer::python_zip(archive, c.entries, c.patch, "zipfile.ZIP_STORED").status, 0);
    // Info-ZIP reads each entry alone and finds its data whole, then refuses the overlap.
    const auto tested = peer::tool({"unzip", "-t", archive.string()});
    EXPECT_NE(tested.status, 0);
    EXPECT_NE((tested.out + tested.err).find("overlapped components"), std::string::npos) << tested.out;
    EXPECT_FAILS_WITH(unzip(archive, (t / "out").string()), -1);
    EXPECT_FALSE(fs::exists(t / "out"));
  }
}

namespace {

// An archive of one stored entry whose directory and local header declare `size` bytes (in
// Zip64 fields) over the 3 bytes "new".
void write_declared_size_archive(const fs::path& archive, const std::string& name, uint64_t size) {
  ASSERT_EQ(peer::tool({"/usr/bin/python3", "-c",
                        "import sys, struct, zlib\n"
                        "path, name, size = sys.argv[1], sys.argv[2].encode(), int(sys.argv[3])\n"
                        "data = b'new'; crc = zlib.crc32(data)\n"
                        "extra = struct.pack('<HHQQ', 1, 16, size, len(data))\n"
                        "local = struct.pack('<IHHHIIIIHH', 0x04034b50, 45, 0, 0, 0x21, crc, 0xffffffff, 0xffffffff,"
                        " len(name), len(extra)) + name + extra\n"
                        "central = struct.pack('<IHHHHIIIIHHHHHII', 0x02014b50, 45, 45, 0, 0, 0x21, crc, 0xffffffff,"
                        " 0xffffffff, len(name), len(extra), 0, 0, 0, 0, 0) + name + extra\n"
                        "at = len(local) + len(data)\n"
                        "end = struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, 1, 1, len(central), at, 0)\n"
                        "open(path, 'wb').write(local + data + central + end)\n",
                        archive.string(), name, std::to_string(size)})
                .status,
            0);
}

}  // namespace

// The old file stays whole, with its mode, and nothing is left beside it.
TEST_F(ZipFunctions, AFailingEntryLeavesTheFileItWouldReplace) {
  const auto notes = t.write("out/notes.txt", "the old notes");
  ASSERT_EQ(::chmod(notes.c_str(), 0640), 0);
  ASSERT_EQ(peer::python_zip(t / "crc.zip", {{"first.txt", "first"}, {"notes.txt", "new notes"}},
                             "o = b.find(b'PK\\x03\\x04', 4); b[o + 14] ^= 0xff")
                .status,
            0);
  write_declared_size_archive(t / "huge.zip", "notes.txt", uint64_t{1} << 60);
  struct Case {
    fs::path archive;
    fmx::errcode code;
  } cases[] = {{t / "crc.zip", vl_code::kZipEntryFailed}, {t / "huge.zip", ENOSPC}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive.string());
    EXPECT_FAILS_WITH(unzip(c.archive, (t / "out").string()), c.code);
    EXPECT_EQ(TempTree::read(notes), "the old notes");
    EXPECT_EQ(fs::status(notes).permissions() & fs::all_all, fs::perms(0640));
    fs::remove(t / "out/first.txt");
    EXPECT_EQ(entries_below(t / "out"), 1u);
  }
  // A good entry takes the old file's place.
  ASSERT_EQ(peer::python_zip(t / "good.zip", {{"notes.txt", "new notes"}}).status, 0);
  EXPECT_EQ(unzip(t / "good.zip", (t / "out").string()).code, 0);
  EXPECT_EQ(TempTree::read(notes), "new notes");
  EXPECT_EQ(entries_below(t / "out"), 1u);
}

// As Info-ZIP writes on Unix: made by Unix, the file's mode, an extended timestamp in UTC,
// and the names shown as they are by Debian's unzip and zipinfo.
TEST_F(ZipFunctions, ArchivesAreMadeByUnixWithModesAndTimestamps) {
  auto cafe = t.write("p/café.txt", std::string(3000, 'c'));
  auto locked = t.write("p/locked.txt", "");
  ASSERT_EQ(::chmod(cafe.c_str(), 0640), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0444), 0);
  ASSERT_EQ(::chmod((t / "p").c_str(), 0750), 0);
  for (const auto& p : {cafe, locked, t / "p"}) fs::last_write_time(p, 1709654400);  // 2024-03-05 16:00 UTC
  ASSERT_EQ(zip({t / "p"}, (t / "a.zip").string()).code, 0);
  EXPECT_EQ(readers_refusing(t / "a.zip"), "");
  // system, external attributes, extended timestamp of the local and the central header.
  const auto listing = peer::tool({"/usr/bin/python3", "-c",
                                   "import sys, zipfile, struct\n"
                                   "z = zipfile.ZipFile(sys.argv[1]); b = open(sys.argv[1], 'rb').read()\n"
                                   "for i in z.infolist():\n"
                                   "    n, e = struct.unpack_from('<HH', b, i.header_offset + 26)\n"
                                   "    local = b[i.header_offset + 30 + n:i.header_offset + 30 + n + e]\n"
                                   "    print(i.filename, i.create_system, oct(i.external_attr >> 16), i.external_attr & 0xffff,"
                                   " i.extra.hex(), local.hex())\n",
                                   (t / "a.zip").string()});
  EXPECT_EQ(listing.out,
            "p/ 3 0o40750 16 55540500018041e765 55540500018041e765\n"
            "p/café.txt 3 0o100640 0 55540500018041e765 55540500018041e765\n"
            "p/locked.txt 3 0o100444 1 55540500018041e765 55540500018041e765\n");
  const auto unzip_list = peer::tool({"unzip", "-l", (t / "a.zip").string()});
  EXPECT_NE(unzip_list.out.find("2024-03-05 16:00   p/café.txt\n"), std::string::npos) << unzip_list.out;
  const auto zipinfo = peer::tool({"zipinfo", (t / "a.zip").string()});
  EXPECT_NE(zipinfo.out.find("-rw-r-----  2.0 unx     3000 bx defX 24-Mar-05 16:00 p/café.txt\n"), std::string::npos)
      << zipinfo.out;
  // VL_Unzip reads its own archive back.
  ASSERT_EQ(unzip(t / "a.zip", (t / "out").string()).code, 0);
  EXPECT_EQ(peer::tool({"diff", "-r", (t / "p").string(), (t / "out/p").string()}).status, 0);
}

// A link in the archive's place is followed: the file it names gets the archive, the link
// stays. What is no regular file is never replaced.
TEST_F(ZipFunctions, AnArchivePathThatIsALinkKeepsTheLink) {
  auto a = t.write("a.txt", "a");
  auto real = t.write("elsewhere/real.zip", "older");
  fs::create_symlink(real, t / "link.zip");
  fs::create_symlink("link.zip", t / "chain.zip");
  fs::create_symlink("elsewhere/new.zip", t / "dangling.zip");
  for (const char* name : {"link.zip", "chain.zip", "dangling.zip"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(zip({a}, (t / name).string()).code, 0);
    EXPECT_TRUE(fs::is_symlink(t / name));
    EXPECT_EQ(entries_of(t / name), "a.txt\n");
  }
  EXPECT_EQ(entries_of(real), "a.txt\n");
  EXPECT_EQ(entries_of(t / "elsewhere/new.zip"), "a.txt\n");
  EXPECT_EQ(entries_below(t / "elsewhere"), 2u);

  fs::create_symlink("loop2.zip", t / "loop1.zip");
  fs::create_symlink("loop1.zip", t / "loop2.zip");
  ASSERT_EQ(::mkfifo((t / "pipe.zip").c_str(), 0600), 0);
  ASSERT_EQ(::mknod((t / "null.zip").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  fs::create_directory(t / "folder.zip");
  fs::create_symlink("pipe.zip", t / "to-pipe.zip");
  struct Case {
    const char* name;
    fmx::errcode code;
    fs::file_type type;
  } cases[] = {{"loop1.zip", ELOOP, fs::symlink_file},
               {"pipe.zip", EINVAL, fs::fifo_file},
               {"to-pipe.zip", EINVAL, fs::symlink_file},
               {"null.zip", EINVAL, fs::character_file},
               {"folder.zip", EISDIR, fs::directory_file}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FAILS_WITH(zip({a}, (t / c.name).string()), c.code);
    EXPECT_EQ(fs::symlink_status(t / c.name).type(), c.type);
  }
  EXPECT_EQ(fs::status(t / "pipe.zip").type(), fs::fifo_file);
  EXPECT_TRUE(fs::is_empty(t / "folder.zip"));
  // Nothing left beside them: the files and links above, the input.
  EXPECT_EQ(entries_below(t.root()), 13u);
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

TEST_F(ZipFunctions, EntriesKeepTheirKindLevelAndTime) {
  auto file = t.write("p/docs/sub/f.txt", std::string(5000, 'x'));
  auto empty = t.write("p/docs/empty.txt", "");
  struct Stamp {
    fs::path path;
    std::time_t time;
  } stamps[] = {{file, 1709634031}, {empty, 1262304000}, {t / "p/docs/sub", 946684800}, {t / "p/docs", 1577836800}};
  for (const auto& s : stamps) fs::last_write_time(s.path, s.time);
  ASSERT_EQ(zip({t / "p/docs"}, (t / "a.zip").string()).code, 0);
  // name, method, maximum-level flag, time in UTC (two-second steps), in archive order.
  const auto listing = peer::tool({"/usr/bin/python3", "-c",
                                   "import sys, zipfile\n"
                                   "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                   "    print(i.filename, i.compress_type, i.flag_bits & 6, '%d-%02d-%02d %02d:%02d:%02d' % i.date_time)\n",
                                   (t / "a.zip").string()});
  // Listed by name, byte by byte, whatever order the folder's walk gave.
  EXPECT_EQ(listing.out,
            "docs/ 0 0 2020-01-01 00:00:00\n"
            "docs/empty.txt 0 0 2010-01-01 00:00:00\n"
            "docs/sub/ 0 0 2000-01-01 00:00:00\n"
            "docs/sub/f.txt 8 2 2024-03-05 10:20:30\n");
  EXPECT_EQ(readers_refusing(t / "a.zip"), "");
}

TEST_F(ZipFunctions, ADamagedArchiveAnswersMinusOneAndWritesNothing) {
  const std::string body(5000, 'b');
  // Python statements on the archive's bytes `b`.
  struct Case {
    const char* what;
    const char* patch;
  } cases[] = {
      {"cut inside the central directory", "b = b[:b.find(b'PK\\x01\\x02') + 30]"},
      {"cut before the end record", "b = b[:b.find(b'PK\\x05\\x06')]"},
      {"cut inside the last entry", "b = b[:b.rfind(b'PK\\x03\\x04') + 40]"},
      {"a local header's signature", "o = b.find(b'PK\\x03\\x04', 4); b[o + 2] = 0"},
      {"a local header naming another entry", "o = b.find(b'PK\\x03\\x04', 4); b[o + 30] = ord('x')"},
      {"a local header's name length", "o = b.find(b'PK\\x03\\x04', 4); b[o + 26] += 1"},
      {"a local header's method", "o = b.find(b'PK\\x03\\x04', 4); b[o + 8] = 0"},
      {"an entry's offset", "o = b.find(b'PK\\x01\\x02', 0); o = b.find(b'PK\\x01\\x02', o + 4); b[o + 42] += 3"},
      {"a compressed size past the directory", "o = b.find(b'PK\\x01\\x02'); struct.pack_into('<I', b, o + 20, 1 << 20)"},
      {"the entry count", "o = b.find(b'PK\\x05\\x06'); b[o + 10] += 1; b[o + 8] += 1"},
      {"a Zip64 count without its record", "o = b.find(b'PK\\x05\\x06'); struct.pack_into('<HH', b, o + 8, 0xffff, 0xffff)"},
      {"a second disk", "o = b.find(b'PK\\x05\\x06'); b[o + 4] = 1"},
      {"a central header's signature", "o = b.find(b'PK\\x01\\x02'); b[o + 3] = 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(peer::python_zip(t / "bad.zip", {{"a.txt", "first"}, {"b.txt", body}, {"c.txt", "x"}}, c.patch).status, 0);
    EXPECT_NE(readers_refusing(t / "bad.zip"), "");
    fs::remove_all(t / "out");
    EXPECT_FAILS_WITH(unzip(t / "bad.zip", (t / "out/inner").string()), -1);
    EXPECT_FALSE(fs::exists(t / "out"));
  }
  // The same archive undamaged, and one with bytes before it (a self-extractor's), unpack.
  ASSERT_EQ(peer::python_zip(t / "good.zip", {{"a.txt", "first"}, {"b.txt", body}}, "b = b'#!stub\\n' * 10 + b").status, 0);
  EXPECT_EQ(unzip(t / "good.zip", (t / "good").string()).code, 0);
  EXPECT_EQ(TempTree::read(t / "good/b.txt"), body);
  ASSERT_EQ(peer::python_zip(t / "empty.zip", {}).status, 0);
  EXPECT_EQ(unzip(t / "empty.zip", (t / "none").string()).code, 0);
}

TEST_F(ZipFunctions, WhatIsNoRegularFileIsRefusedAtOnce) {
  ASSERT_EQ(::mkfifo((t / "pipe.zip").c_str(), 0600), 0);
  fs::create_directory(t / "folder.zip");
  struct Case {
    fs::path archive;
    fmx::errcode code;
  } cases[] = {{t / "pipe.zip", EINVAL}, {"/dev/zero", EINVAL}, {t / "folder.zip", EISDIR}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archive.string());
    auto r = unzip(c.archive, (t / "out").string());
    EXPECT_FAILS_WITH(r, c.code);
    EXPECT_FALSE(fs::exists(t / "out"));
  }
}

TEST_F(ZipFunctions, MoreThan65535EntriesGetZip64) {
  // The top folder, 256 folders of 256 files and one more file: 65,794 entries.
  for (int d = 0; d < 256; ++d) {
    const fs::path folder = t / "many" / ("d" + std::to_string(d));
    fs::create_directories(folder);
    for (int f = 0; f < 256; ++f)
      FileDescriptor(::open((folder / std::to_string(f)).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  }
  t.write("many/d7/last", "content");
  ASSERT_EQ(zip({t / "many"}, (t / "many.zip").string()).code, 0);
  EXPECT_EQ(readers_refusing(t / "many.zip"), "");
  const auto count = peer::tool({"/usr/bin/python3", "-c",
                                 "import sys, zipfile\nn = zipfile.ZipFile(sys.argv[1]).namelist()\n"
                                 "print(len(n), n == sorted(n))",
                                 (t / "many.zip").string()});
  EXPECT_EQ(count.out, "65794 True\n");  // listed by name
  ASSERT_EQ(unzip(t / "many.zip", (t / "out").string()).code, 0);
  EXPECT_EQ(entries_below(t / "out"), 65794u);
  EXPECT_EQ(TempTree::read(t / "out/many/d7/last"), "content");
}

namespace {

// Whether the readers, and read_zip_directory with ZipEntryReader, find the entries with
// the sizes given (all zero bytes).
void expect_zero_entries(const fs::path& archive, const std::vector<std::pair<std::string, uint64_t>>& expected,
                         bool with_7z = true) {
  EXPECT_EQ(readers_refusing(archive, with_7z), "");
  FileDescriptor in(::open(archive.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st {};
  ASSERT_EQ(::fstat(in.get(), &st), 0);
  const auto entries = read_zip_directory(in.get(), static_cast<uint64_t>(st.st_size));
  ASSERT_EQ(entries.size(), expected.size());
  ZipEntryReader reader(in.get());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(entries[i].name, expected[i].first);
    EXPECT_TRUE(entries[i].local_agrees);
    uint64_t total = 0;
    bool all_zero = true;
    reader.read(entries[i], [&](const char* bytes, std::size_t n) {
      total += n;
      all_zero = all_zero && std::all_of(bytes, bytes + n, [](char c) { return c == 0; });
    });
    EXPECT_EQ(total, expected[i].second) << expected[i].first;
    EXPECT_TRUE(all_zero);
  }
}

ZipWriter::Source zeros(uint64_t count) {
  return [count](char* room, std::size_t size) mutable -> std::size_t {
    const std::size_t n = static_cast<std::size_t>(std::min<uint64_t>(size, count));
    std::memset(room, 0, n);
    count -= n;
    return n;
  };
}

constexpr uint64_t k4GiB = uint64_t{1} << 32;

}  // namespace

// The archive starts past 4 GiB in a sparse file, so its entries' offsets and its central
// directory's need Zip64 while the file holds a few bytes.
TEST(ZipWriterZip64, OffsetsPast4GiB) {
  TempTree t;
  const fs::path archive = t / "far.zip";
  {
    FileDescriptor out(::open(archive.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::lseek(out.get(), static_cast<off_t>(k4GiB + 12345), SEEK_SET), static_cast<off_t>(k4GiB + 12345));
    ZipWriter zip(out.get());
    zip.add_folder("far/", 1709634031, S_IFDIR | 0755);
    zip.add_file("far/one", 1709634031, S_IFREG | 0644, 1000, zeros(1000));
    zip.add_file("far/two", 1709634031, S_IFREG | 0644, 0, zeros(0));
    zip.finish();
  }
  expect_zero_entries(archive, {{"far/", 0}, {"far/one", 1000}, {"far/two", 0}}, false);
}

// A file large enough to need Zip64 sizes gets them in its local header before its data is
// read (the sizes cannot be known before); a file that turns out smaller keeps them there.
// bench/zip64_large_entry.sh packs and reads a real 4 GiB + 1 entry, which takes a minute.
TEST(ZipWriterZip64, ALargeFilesHeaderHoldsZip64Sizes) {
  TempTree t;
  const fs::path archive = t / "large.zip";
  {
    FileDescriptor out(::open(archive.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ZipWriter zip(out.get());
    zip.add_file("was large", 1709634031, S_IFREG | 0644, 5 * k4GiB, zeros(3000));
    zip.add_file("small", 1709634031, S_IFREG | 0644, 10, zeros(10));
    zip.finish();
  }
  expect_zero_entries(archive, {{"small", 10}, {"was large", 3000}});
  const std::string bytes = TempTree::read(archive);
  EXPECT_EQ(bytes.substr(18, 8), std::string(8, '\xff'));  // sizes in the Zip64 extra field
  EXPECT_EQ(bytes.substr(30 + 9, 4), std::string("\x01\x00\x10\x00", 4));
}
