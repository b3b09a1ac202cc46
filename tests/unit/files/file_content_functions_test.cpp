/*
 * Calls the field export and file import functions through call() and compares the reported code
 * and text with what is really on disk or in the returned streams. Exports go to a given path or,
 * when none is given, to a new file in the temporary folder. Imports come back as a container
 * whose last stream holds the content, plain or compressed.
 */
#include "files/file_content_functions.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "core/zlib_stream.h"
#include "plugin_fixture.h"

namespace fs = boost::filesystem;
using vltest::call;

class FileContentFunctions : public PluginFiles {};

TEST_F(FileContentFunctions, ExportWritesTheValueWhereAsked) {
  auto box = vltest::container({{"FNAM", "a.bin"}, {"FILE", std::string("\0\1\2", 3)}});
  auto target = t / "out/a.bin";
  auto r = call(VL_ExportFieldContents, 176, {box, path(target)});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.text, target.string());
  EXPECT_EQ(TempTree::read(target), std::string("\0\1\2", 3));

  auto text = call(VL_ExportFieldContents, 176, {"caf\xc3\xa9", path(t / "text.txt")});
  EXPECT_EQ(TempTree::read(t / "text.txt"), "caf\xc3\xa9");

  // An empty path differs from no path: it is refused with EINVAL, while leaving the argument out
  // asks for a temporary file.
  auto empty_path = call(VL_ExportFieldContents, 176, {box, ""});
  EXPECT_FAILS_WITH(empty_path, EINVAL);
  EXPECT_EQ(empty_path.text, "");
}

// A link put in place of the temporary file as soon as it is made: the content goes into the
// file that was created, never through the link.
TEST_F(FileContentFunctions, ALinkPlantedForTheTemporaryFileIsNotFollowed) {
  auto victim = t.write("victim.txt", "precious");
  int watch = inotify_init1(IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  // The watch must stand before the export starts, or the creation event could be missed and the
  // planter would stay blocked in read().
  ASSERT_GE(inotify_add_watch(watch, tmp_folder().c_str(), IN_CREATE), 0);
  std::thread planter([&] {
    alignas(inotify_event) char events[4096];
    if (::read(watch, events, sizeof events) <= 0) return;
    auto* event = reinterpret_cast<inotify_event*>(events);
    auto created = tmp_folder() / event->name;
    ::unlink(created.c_str());
    ::symlink(victim.c_str(), created.c_str());
  });
  auto r = call(VL_ExportFieldContents, 176, {"hello"});
  planter.join();
  ::close(watch);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(TempTree::read(victim), "precious");
}

TEST_F(FileContentFunctions, ExportWithoutPathMakesAPrivateTemporaryFile) {
  auto r = call(VL_ExportFieldContents, 176, {"hello"});
  EXPECT_EQ(r.code, 0);
  fs::path written(r.text);
  EXPECT_EQ(written.parent_path(), tmp_folder());
  EXPECT_EQ(written.filename().string().size(), 19u);
  EXPECT_EQ(TempTree::read(written), "hello");
  struct stat st {};
  // lstat looks at the entry itself, so a link standing there would show its own mode instead of
  // its target's.
  ASSERT_EQ(lstat(written.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  setenv("TMPDIR", (t / "no-such-folder").c_str(), 1);
  auto no_folder = call(VL_ExportFieldContents, 176, {"hello"});
  EXPECT_FAILS_WITH(no_folder, -1);
}

TEST_F(FileContentFunctions, ImportReadsFilesIntoContainers) {
  // The length is given because a zero byte would end the literal early: two lines of 7 bytes, the
  // zero and 6 letters make 21.
  std::string content("line 1\nline 2\n\0binary", 21);
  auto source = t.write("data.bin", content);
  auto plain = call(VL_FileImport, 177, {path(source)});
  EXPECT_EQ(plain.code, 0);
  EXPECT_EQ(plain.file_name, "data.bin");
  ASSERT_EQ(plain.streams.back().type, "FILE");
  EXPECT_EQ(plain.streams.back().bytes, content);

  auto packed = call(VL_FileImport, 177, {path(source), vltest::boolean(true)});
  ASSERT_EQ(packed.streams.back().type, "ZLIB");
  const auto& gz = packed.streams.back().bytes;
  auto inflated = UncompressContainerStream(std::vector<char>(gz.begin(), gz.end()));
  EXPECT_EQ(std::string(inflated.begin(), inflated.end()), content);

  // 2 is ENOENT, passed on from the system; the pipe and the folder below exist, and give -1
  // instead.
  EXPECT_FAILS_WITH(call(VL_FileImport, 177, {path(t / "none")}), 2);
  EXPECT_EQ(call(VL_FileImport, 177, {path(t / "none")}).streams.size(), 0u);
  // A pipe or a folder is refused at once; nothing waits for a writer.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(call(VL_FileImport, 177, {path(t / "fifo")}).code, -1);
  EXPECT_EQ(call(VL_FileImport, 177, {path(t.root())}).code, -1);
}
