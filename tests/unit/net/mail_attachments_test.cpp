// Attachments of the next mail: copies of container data in a private folder of their own,
// files of the database left alone, everything of ours removed when the list is emptied.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include <boost/filesystem.hpp>

#include "../files/temp_tree.h"
#include "net/mail_addresses.h"
#include "net/mail_attachments.h"
#include "net/mail_functions.h"
#include "support/plugin_call.h"

namespace {

namespace fs = boost::filesystem;
using vltest::call;
using vltest::container;

vltest::Arg file_container(const std::string& name, const std::string& bytes) {
  return container({{"FNAM", name}, {"FILE", bytes}});
}

// TearDown runs before the members go, so the emptying call still has its session; the members
// then go in reverse order, the tree first.
class Attachments : public ::testing::Test {
 protected:
  // The call without arguments empties the list. The list belongs to the thread rather than to the
  // fixture, so entries left here would show up in the next test's counts.
  void TearDown() override { call(VL_SMTPAddAttachment, 402); }
  vltest::PluginSession session;
  TempTree tree;
};

TEST_F(Attachments, ContainerCopiesLiveInAPrivateFolderUntilTheListIsEmptied) {
  const fs::path own = tree.write("own.pdf", "database file");
  EXPECT_EQ(call(VL_SMTPAddAttachment, 402, {file_container("sub/dir/notes.txt", "first")}).last_error, 0);
  EXPECT_EQ(call(VL_SMTPAddAttachment, 402, {file_container("notes.txt", "second"), "text/plain"}).code, 0);
  EXPECT_EQ(call(VL_SMTPAddAttachment, 402, {vltest::text(own.string())}).code, 0);
  const auto list = g_smtp_attachments.list();
  ASSERT_EQ(list.size(), 3u);
  const fs::path copy = list[0].first;
  EXPECT_EQ(copy.filename(), "notes.txt");  // the last name component only
  EXPECT_EQ(list[1].first.filename(), "notes.txt");
  EXPECT_NE(list[1].first, copy);  // a second container of the name has its own copy
  EXPECT_EQ(TempTree::read(copy), "first");
  EXPECT_EQ(TempTree::read(list[1].first), "second");
  EXPECT_EQ(list[0].second, "application/octet-stream");
  EXPECT_EQ(list[1].second, "text/plain");
  EXPECT_EQ(list[2].first, own);
  const fs::path folder = copy.parent_path().parent_path();  // the list's private folder
  EXPECT_EQ(list[1].first.parent_path().parent_path(), folder);
  EXPECT_EQ(folder.parent_path().filename(), "SMTP_Attachments");
  EXPECT_EQ(folder.parent_path().parent_path().filename(), "Velmora");
  struct stat st {};
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  EXPECT_EQ(call(VL_SMTPAddAttachment, 402).code, 0);
  EXPECT_TRUE(g_smtp_attachments.list().empty());
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(list[1].first));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(TempTree::read(own), "database file");  // never ours to remove
}

TEST_F(Attachments, RefusedNamesAndContainersWithoutDataAddNothing) {
  // The explicit length 4 keeps the zero bytes in SIZE, where a plain literal would end at the
  // first one. The name "dir/" is refused since nothing follows its last slash.
  const struct {
    vltest::Arg value;
    fmx::errcode last_error;
  } cases[] = {
      {container({{"FNAM", "pic.png"}, {"SIZE", std::string("\0\1\0\1", 4)}}), 10},  // no data stream
      {file_container("", "x"), 22},
      {file_container("..", "x"), 22},
      {file_container("dir/", "x"), 22},
      {file_container("a\r\nX-Evil", "x"), kMailLineBreak},
  };
  for (const auto& c : cases) {
    const auto r = call(VL_SMTPAddAttachment, 402, {c.value});
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.last_error, c.last_error);
    EXPECT_TRUE(g_smtp_attachments.list().empty());
  }
  // The name is good here, so the refusal comes from the line break in the type.
  EXPECT_EQ(call(VL_SMTPAddAttachment, 402, {file_container("a.txt", "x"), "text/plain\r\nX-Evil: 1"}).last_error,
            kMailLineBreak);
  EXPECT_TRUE(g_smtp_attachments.list().empty());
}

TEST(AttachmentList, RefusesAFolderOthersCanWriteAndCleansUpAtThreadEnd) {
  TempTree tree;
  const fs::path shared = tree.root() / "shared";
  fs::create_directories(shared);
  // Set after creation, because the mode a new folder gets is cut by the umask.
  fs::permissions(shared, fs::perms(0777));
  VLSMTPContainerAttachments list;
  EXPECT_EQ(list.add("a.txt", {'x'}, "text/plain", shared), EACCES);
  EXPECT_TRUE(list.list().empty());

  fs::path written;
  // The thread gets its own g_smtp_attachments, destroyed as the thread ends; join() waits for
  // that, so the path can be read and the disk checked afterwards.
  std::thread([&] {
    ASSERT_EQ(g_smtp_attachments.add("b.txt", {'y'}, "text/plain", tree.root() / "ours"), 0);
    written = g_smtp_attachments.list().at(0).first;
    EXPECT_TRUE(fs::exists(written));
  }).join();
  // A failed assertion in the lambda leaves just the lambda, with the path still empty. An empty
  // path does not exist either, so the two checks below would pass without this one.
  EXPECT_FALSE(written.empty());
  EXPECT_FALSE(fs::exists(written));  // the thread's list went with the thread, calling no host
  EXPECT_FALSE(fs::exists(written.parent_path()));
}

}  // namespace
