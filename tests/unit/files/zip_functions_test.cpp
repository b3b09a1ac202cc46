#include "files/zip_functions.h"

#include <fcntl.h>
#include <sys/stat.h>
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

bool archive_tests_clean(const fs::path& archive) {
  return peer::tool({"unzip", "-tqq", archive.string()}).status == 0;
}

// The readers that refuse the archive (none: every one reads it whole, data and CRCs):
// Info-ZIP's unzip, Python's zipfile and, where installed and asked for, 7-Zip (which opens
// no archive that begins with anything but an entry).
std::string readers_refusing(const fs::path& archive, bool with_7z = true) {
  std::string refusing;
  if (peer::tool({"unzip", "-tqq", archive.string()}).status != 0) refusing += "unzip ";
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
  if (!fs::exists(folder)) return 0;
  return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder),
                                                fs::recursive_directory_iterator()));
}

}  // namespace

class ZipFunctions : public PluginFiles {
 protected:
  vltest::Result zip(const std::vector<fs::path>& paths, const std::string& archive = "") {
    std::string list;
    for (const auto& p : paths) list += (list.empty() ? "" : "\r") + p.string();
    return call(VL_Zip, 171, {vltest::text(list), vltest::text(archive)});
  }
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
  EXPECT_EQ(entries_of(t / "d/alpha.txt.zip"), "alpha.txt\nzeta.txt\n");
  EXPECT_TRUE(archive_tests_clean(t / "d/alpha.txt.zip"));

  // A shared key: the later path wins, the archive is still written, the code is 12.
  auto first = t.write("x/Read.me", "from x");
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
  ASSERT_EQ(::mkfifo((t / "p/docs/pipe").c_str(), 0600), 0);

  // A trailing separator is stripped before the key and the default name are made.
  auto r = zip({fs::path((t / "p/docs").string() + "/")});
  EXPECT_EQ(r.code, 0);
  const fs::path archive = t / "p/docs.zip";
  ASSERT_TRUE(fs::exists(archive));
  EXPECT_TRUE(archive_tests_clean(archive));
  const std::string names = entries_of(archive);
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
  EXPECT_EQ(std::count(names.begin(), names.end(), '\n'), 4) << names;

  auto self = zip({t / "p/docs/a.txt"}, (t / "p/docs/a.txt").string());
  EXPECT_FAILS_WITH(self, EINVAL);
  EXPECT_EQ(TempTree::read(t / "p/docs/a.txt"), "a");
}

TEST_F(ZipFunctions, AFailedCallLeavesAnExistingArchiveAsItWas) {
  auto a = t.write("a.txt", "a");
  auto archive = t.write("kept.zip", "old bytes");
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
  EXPECT_EQ(entries_below(t.root()), 2u);  // no temporary file left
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

  // Written to a pipe, the sizes follow the data and stand only in the central directory.
  ASSERT_EQ(peer::tool({"sh", "-c", "printf streamed | zip -q - - > \"$0\"", (t / "streamed.zip").string()}).status, 0);
  EXPECT_EQ(unzip(t / "streamed.zip", (t / "piped").string()).code, 0);
  EXPECT_EQ(TempTree::read(t / "piped/-"), "streamed");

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
    ASSERT_EQ(peer::python_zip(archive, {{"first.txt", "fine"}, {name, "bad"}}).status, 0);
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
    std::string patch;  // offsets of the second entry's local header: 'b' follows 'a.txt'
  } cases[] = {
      {"crc", "o = b.find(b'PK\\x03\\x04', 4); b[o + 14] ^= 0xff"},
      {"declared size", "o = b.find(b'PK\\x03\\x04', 4); struct.pack_into('<I', b, o + 22, 10)"},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(peer::python_zip(t / "bad.zip", {{"a.txt", "first"}, {"b.txt", body}, {"c.txt", "x"}}, c.patch).status, 0);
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
  for (const char* name : {"a.txt", "dir/", "dir/sub/file", "./a", "a..b", "..a/b", "dir/.../x"})
    EXPECT_TRUE(is_safe_entry_name(name)) << name;
  for (const char* name : {"", "/a", "..", "../a", "a/..", "a/../b", "a\\b", "c:a", "a//../b"})
    EXPECT_FALSE(is_safe_entry_name(name)) << name;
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
    zip.add_folder("far/", 1709634031);
    zip.add_file("far/one", 1709634031, 1000, zeros(1000));
    zip.add_file("far/two", 1709634031, 0, zeros(0));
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
    zip.add_file("was large", 1709634031, 5 * k4GiB, zeros(3000));
    zip.add_file("small", 1709634031, 10, zeros(10));
    zip.finish();
  }
  expect_zero_entries(archive, {{"small", 10}, {"was large", 3000}});
  const std::string bytes = TempTree::read(archive);
  EXPECT_EQ(bytes.substr(18, 8), std::string(8, '\xff'));  // sizes in the Zip64 extra field
  EXPECT_EQ(bytes.substr(30 + 9, 4), std::string("\x01\x00\x10\x00", 4));
}
