/*
 * Checks writing, reading, pattern counting and encoding selection for text files by calling the
 * plug-in functions as a host would and comparing both the results and the raw bytes. Host text is
 * UTF-8; writes convert it to the encoding held in the per-thread g_text_encoding, and reads
 * convert it back. The tests lay out or read files directly through the fixture's tree, so an
 * error made alike in both directions still shows. The fixture resets the encoding to UTF-8 before
 * each test, and a test that selects another must do so before the call that depends on it.
 */
#include "files/text_file_functions.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <iterator>
#include <thread>
#include <vector>

#include "core/encoding.h"
#include "core/errors.h"
#include "files/file_reading.h"
#include "plugin_fixture.h"

namespace fs = boost::filesystem;
using vltest::boolean;
using vltest::call;
using vltest::number;

// Adds encoding selection through the plug-in's own function, so the tests also cover how a name
// is accepted or refused rather than assigning g_text_encoding themselves.
class TextFileFunctions : public PluginFiles {
 protected:
  // Affects only the calling thread and lasts until the next successful selection. The tests
  // expect number 0 on success and EINVAL on a refused name.
  vltest::Result set_encoding(const std::string& name) {
    return call(VL_SetTextEncoding, 174, {vltest::text(name)});
  }
};

TEST_F(TextFileFunctions, WriteReplacesOrAppendsOnlyWhenAskedWithThreeParameters) {
  auto p = t / "f.txt";
  auto written = call(VL_FileWriteText, 111, {path(p), "one"});
  EXPECT_EQ(written.code, 0);
  EXPECT_EQ(written.number, 0);
  EXPECT_EQ(call(VL_FileWriteText, 111, {path(p), "two"}).code, 0);
  EXPECT_EQ(TempTree::read(p), "two");
  // The third parameter decides: true gives "two+3", while false below replaces the content just
  // as leaving the parameter out does.
  call(VL_FileWriteText, 111, {path(p), "+3", boolean(true)});
  EXPECT_EQ(TempTree::read(p), "two+3");
  call(VL_FileWriteText, 111, {path(p), "4", boolean(false)});
  EXPECT_EQ(TempTree::read(p), "4");
  // Neither "new" nor "folder" exists yet, so the write has to create both levels.
  call(VL_FileWriteText, 111, {path(t / "new/folder/g.txt"), "x"});
  EXPECT_EQ(TempTree::read(t / "new/folder/g.txt"), "x");
  // A name without a folder is refused, and the code comes back both as the last error and as the
  // numeric result.
  auto bare = call(VL_FileWriteText, 111, {"bare.txt", "x"});
  EXPECT_FAILS_WITH(bare, EINVAL);
  EXPECT_EQ(bare.number, EINVAL);
}

TEST_F(TextFileFunctions, WritesInTheSelectedEncodingWithoutBOM) {
  EXPECT_EQ(set_encoding("UTF-16LE").number, 0);
  call(VL_FileWriteText, 111, {path(t / "w.txt"), "abc"});
  // The explicit length 6 is needed because the text holds NUL bytes; built from the bare literal,
  // the string would end after "a". Six bytes for three characters also show that no mark was
  // written.
  EXPECT_EQ(TempTree::read(t / "w.txt"), std::string("a\0b\0c\0", 6));
  auto unknown = set_encoding("NO-SUCH-ENCODING");
  EXPECT_FAILS_WITH(unknown, EINVAL);
  EXPECT_EQ(unknown.number, EINVAL);
  // The refused name left UTF-16LE selected, so "d" takes two bytes, and they replace the earlier
  // six.
  call(VL_FileWriteText, 111, {path(t / "w.txt"), "d"});
  EXPECT_EQ(TempTree::read(t / "w.txt"), std::string("d\0", 2));
}

TEST_F(TextFileFunctions, TextTheEncodingCannotHoldFailsAndLeavesTheFile) {
  auto p = t.write("keep.txt", "before");
  set_encoding("ISO-8859-1");
  // ISO-8859-1 has no euro sign. Both modes must fail before the file is touched: a truncated file
  // or an appended "price: 5 " would differ from "before".
  for (bool append : {false, true}) {
    auto r = call(VL_FileWriteText, 111, {path(p), "price: 5 \xe2\x82\xac", boolean(append)});
    EXPECT_FAILS_WITH(r, EILSEQ);
    EXPECT_EQ(TempTree::read(p), "before");
  }
  // Establishes that the file is absent beforehand, so the check after the failed write shows that
  // the write did not create it.
  EXPECT_FALSE(fs::exists(t / "never.txt"));
  call(VL_FileWriteText, 111, {path(t / "never.txt"), "\xe2\x82\xac"});
  EXPECT_FALSE(fs::exists(t / "never.txt"));
}

TEST_F(TextFileFunctions, ReadGivesTextRangesAndExtracts) {
  auto digits = t.write("digits", "0123456789");
  EXPECT_EQ(call(VL_FileReadText, 110, {path(digits)}).text, "0123456789");
  // Positions count from 1 and both ends are included: the third to the fifth character of
  // "0123456789" is "234".
  EXPECT_EQ(call(VL_FileReadText, 110, {path(digits), number(3), number(5)}).text, "234");
  // With a start below 1 the second number counts from the end: 3 gives the last three characters,
  // "789".
  EXPECT_EQ(call(VL_FileReadText, 110, {path(digits), number(-5), number(3)}).text, "789");
  auto csv = t.write("csv", "a,b,c,d,");
  // Only the delimiter's first character counts.
  EXPECT_EQ(call(VL_FileReadText, 110, {path(csv), number(2), number(3), ",;"}).text, "b,c,");
  // The same rule in fields: the last two, with their closing commas kept.
  EXPECT_EQ(call(VL_FileReadText, 110, {path(csv), number(0), number(2), ","}).text, "c,d,");

  set_encoding("ISO-8859-1");
  auto latin = t.write("latin", "caf\xe9");
  // The single byte E9 on disk reaches the host as the two UTF-8 bytes C3 A9.
  EXPECT_EQ(call(VL_FileReadText, 110, {path(latin)}).text, "caf\xc3\xa9");

  auto missing = call(VL_FileReadText, 110, {path(t / "none")});
  EXPECT_FAILS_WITH(missing, 2);
  EXPECT_EQ(missing.text, "");
  // Opening a FIFO for reading normally blocks until a writer appears, and there is none here, so
  // a reader that simply opened it would hang the test instead of failing.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(call(VL_FileReadText, 110, {path(t / "fifo")}).code, -1);
}

// Whole files in UTF-8 go to the host as they were read; every other content reads as the
// whole-file reader converts it (UTF-16 after invalid UTF-8, then the raw bytes), and
// failures are those of the reader.
TEST_F(TextFileFunctions, WholeUTF8FilesReadAsTheReaderConvertsThem) {
  // The literals with NUL bytes carry explicit lengths. "\xff\xfe" stands apart from "A" because a
  // hex escape takes in every hex digit that follows. The bytes 41 DC 00 DC are unpaired
  // surrogates as little-endian UTF-16 but two valid characters as big-endian. The long content
  // puts a three-byte character after 100000 plain bytes.
  const std::string contents[] = {"caf\xc3\xa9\r\nline \xf0\x9f\x98\x80", std::string("a\0b", 3),
                                  std::string("\xff\xfe" "A\0", 4), std::string("\x41\xdc\x00\xdc", 4),
                                  "cut \xc3", std::string(100000, 'x') + "\xe6\x97\xa5"};
  for (const auto& content : contents) {
    auto file = t.write("whole.txt", content);
    const auto r = call(VL_FileReadText, 110, {path(file)});
    std::string expected;
    fmx::errcode raised = 0;
    try {
      expected = ReadFileAsUTF8(file);
    } catch (const VLPlugin_Exception& e) {
      raised = e.code();
    }
    // The reader's own error comes first. If it raised nothing but returned bytes that are not
    // UTF-8, the call is expected to fail with kInvalidUTF8; otherwise the last error is 0 and the
    // texts must match.
    const fmx::errcode last_error = raised != 0 ? raised : IsValidUTF8(expected) ? 0 : vl_code::kInvalidUTF8;
    EXPECT_EQ(r.last_error, last_error) << content.substr(0, 8);
    if (last_error == 0) {
      EXPECT_EQ(r.text, expected) << content.substr(0, 8);
    }
  }
  auto empty = call(VL_FileReadText, 110, {path(t.write("empty.txt", ""))});
  EXPECT_EQ(empty.code, 0);
  EXPECT_EQ(empty.native_type, 1);
  auto missing = call(VL_FileReadText, 110, {path(t / "none")});
  EXPECT_FAILS_WITH(missing, 2);
  EXPECT_EQ(missing.text, "");
  fs::create_directories(t / "folder");
  EXPECT_EQ(call(VL_FileReadText, 110, {path(t / "folder")}).code, -1);
}

TEST_F(TextFileFunctions, ADelimiterOfOneCharacterOfSeveralBytes) {
  auto p = t.write("accents", "a\xc3\xa9" "b\xc3\xa9" "c\xc3\xa9" "d");
  // The text is a, b, c and d separated by é, which is two bytes long. An end of 0 runs to the end
  // of the text, so 3,0 gives "céd"; with "éx" only the é separates. A delimiter that does not
  // occur leaves no second field, which is an empty result and not an error.
  struct Case {
    int from, to;
    const char* delimiter;
    const char* expected;
  } cases[] = {{2, 2, "\xc3\xa9", "b\xc3\xa9"},
               {0, 2, "\xc3\xa9", "c\xc3\xa9" "d"},
               {3, 0, "\xc3\xa9x", "c\xc3\xa9" "d"},
               {2, 2, "\xe2\x82\xac", ""}};
  for (const auto& c : cases) {
    auto r = call(VL_FileReadText, 110, {path(p), number(c.from), number(c.to), c.delimiter});
    EXPECT_EQ(r.code, 0) << c.from << "," << c.to;
    EXPECT_EQ(r.text, c.expected) << c.from << "," << c.to;
  }
}

// A byte-order mark stands only at the start of a file: appending writes none and keeps the
// order of the file's mark.
TEST_F(TextFileFunctions, AppendingInEncodingsWithAByteOrderMarkWritesNoSecondMark) {
  // An existing mark sets the byte order: after FE FF 00 61 the "b" is added as 00 62, while
  // content without a mark gets 62 00 and stays unmarked.
  struct Case {
    const char* encoding;
    std::string before, after;
  } cases[] = {
      {"UTF-16", "", std::string("\xFF\xFE" "a\0b\0", 6)},
      {"utf16", std::string("\xFF\xFE" "a\0", 4), std::string("\xFF\xFE" "a\0b\0", 6)},
      {"UTF-16", std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0a\0b", 6)},
      {"UTF-16", std::string("a\0", 2), std::string("a\0b\0", 4)},
      {"UTF-32", std::string("\0\0\xFE\xFF\0\0\0a", 8), std::string("\0\0\xFE\xFF\0\0\0a\0\0\0b", 12)},
      {"UNICODE", std::string("\xFE\xFF\0a", 4), std::string("\xFE\xFF\0a\0b", 6)},
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new name for each case keeps one case's bytes out of the next. As n is raised here, the
    // messages below print 1 for the file append0.
    auto p = t / ("append" + std::to_string(n++));
    if (!c.before.empty()) t.write(p.filename().string(), c.before);
    set_encoding(c.encoding);
    // With no starting content the file does not exist, so this first append creates it and writes
    // the mark; the second must add only "b".
    if (c.before.empty()) call(VL_FileWriteText, 111, {path(p), "a", boolean(true)});
    EXPECT_EQ(call(VL_FileWriteText, 111, {path(p), "b", boolean(true)}).code, 0);
    EXPECT_EQ(TempTree::read(p), c.after) << c.encoding << " " << n;
    // The mark must not show up in the text, and the content without one must read the same.
    EXPECT_EQ(call(VL_FileReadText, 110, {path(p)}).text, "ab") << c.encoding << " " << n;
  }
}

TEST_F(TextFileFunctions, ContainersAreReadLikeFiles) {
  auto box = vltest::container({{"FNAM", "d.txt"}, {"FILE", "0123456789"}});
  EXPECT_EQ(call(VL_FileReadText, 110, {box}).text, "0123456789");
  // A start greater than the end counts both from the end: the fifth character from last is 5 and
  // the second from last is 8, giving "5678".
  EXPECT_EQ(call(VL_FileReadText, 110, {box, number(5), number(2)}).text, "5678");
  // Asking for the last 11 of ten characters gives nothing, not the whole text.
  EXPECT_EQ(call(VL_FileReadText, 110, {box, number(0), number(11)}).text, "");
  auto csv = vltest::container({{"FNAM", "c.csv"}, {"FILE", "a,b,c,d,"}});
  // The "c" lies between the third and the second comma from the end, and comes without a closing
  // comma, unlike the forward range 2 to 3, which gives "b,c,".
  EXPECT_EQ(call(VL_FileReadText, 110, {csv, number(3), number(2), ","}).text, "c");
  EXPECT_EQ(call(VL_FileReadText, 110, {csv, number(0), number(0), ","}).text, "");
  EXPECT_EQ(temporary_files(), 0u);  // the extract's temporary file is gone

  // When the temporary copy cannot be written the call fails; it does not answer the whole
  // text as if it were the extract.
  setenv("TMPDIR", (t / "no-such-folder").c_str(), 1);
  // TearDown restores TMPDIR, so the unusable folder does not carry over into later tests.
  auto failed = call(VL_FileReadText, 110, {csv, number(3), number(2), ","});
  EXPECT_EQ(failed.code, -1);
  EXPECT_NE(failed.last_error, 0);
  EXPECT_EQ(failed.text, "");
}

TEST_F(TextFileFunctions, ContainerTextAppendsWithoutEncodingTwice) {
  set_encoding("ISO-8859-1");
  auto made = call(VL_WriteTextFileToContainer_Deprecated, 140, {"notes.txt", "caf\xc3\xa9"});
  EXPECT_EQ(made.code, 0);
  EXPECT_EQ(made.file_name, "notes.txt");
  ASSERT_EQ(made.streams.back().type, "FILE");
  EXPECT_EQ(made.streams.back().bytes, "caf\xe9");

  // The FILE stream already holds ISO-8859-1 bytes. Only the added text may be converted, turning
  // è into E8, while the existing E9 has to pass through unchanged.
  auto box = vltest::container({{"FNAM", "notes.txt"}, {"FILE", "caf\xe9"}});
  auto appended = call(VL_WriteTextFileToContainer_Deprecated, 140, {box, " cr\xc3\xa8me", boolean(true)});
  EXPECT_EQ(appended.code, 0);
  EXPECT_EQ(appended.streams.back().bytes, "caf\xe9 cr\xe8me");
  auto replaced = call(VL_WriteTextFileToContainer_Deprecated, 140, {box, "new"});
  EXPECT_EQ(replaced.streams.back().bytes, "new");

  auto nothing = call(VL_WriteTextFileToContainer_Deprecated, 140, {"n.txt", ""});
  EXPECT_EQ(nothing.code, 0);
  EXPECT_TRUE(nothing.streams.empty());
  EXPECT_FAILS_WITH(call(VL_WriteTextFileToContainer_Deprecated, 140, {"", "text"}), 10);
  EXPECT_FAILS_WITH(call(VL_WriteTextFileToContainer_Deprecated, 140, {"n.txt", "\xe2\x82\xac"}), EILSEQ);
}

TEST_F(TextFileFunctions, PatternCountsPerPatternOverAllFiles) {
  auto a = t.write("a.txt", "FOO foo");
  auto b = t.write("b.txt", "BARBAR aaaa");
  auto paths = a.string() + "\r" + b.string();
  // Case is ignored, so "Foo" counts twice in "FOO foo". Matches do not overlap: "aaaa" holds "aa"
  // twice, not three times. The closing return leaves a fourth, empty pattern, which counts 0.
  auto counts = call(VL_FilePatternCount, 178, {vltest::text(paths), "Foo\rbar\raa\r"});
  EXPECT_EQ(counts.code, 0);
  EXPECT_EQ(counts.text, "2\r2\r2\r0");
  EXPECT_EQ(call(VL_FilePatternCount, 178, {vltest::text(paths), ""}).text, "0");

  // The missing file makes the call fail, yet the text still carries the count from the files that
  // could be read.
  auto with_missing = call(VL_FilePatternCount, 178, {vltest::text(paths + "\r" + (t / "none").string() + "\r"), "foo"});
  EXPECT_FAILS_WITH(with_missing, 2);
  EXPECT_EQ(with_missing.text, "2");

  set_encoding("UTF-16LE");
  // In the raw bytes a NUL separates x from y, so a plain byte search for "xy" would find nothing.
  // Both "xY" and "xy" count.
  auto wide = t.write("w.txt", std::string("x\0Y\0x\0y\0", 8));
  EXPECT_EQ(call(VL_FilePatternCount, 178, {path(wide), "xy"}).text, "2");
}

// Threads writing and reading files at once, each in its own encoding (with the
// conversions and tables each thread keeps), read back what they wrote.
TEST_F(TextFileFunctions, ThreadsWriteAndReadInTheirOwnEncodings) {
  const char* const encodings[] = {"ISO-8859-1", "ISO-8859-7", "CP1252", "KOI8-R",
                                   "UTF-16LE",   "UTF-8",      "CP1251", "ISO-8859-5"};
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < std::size(encodings); ++i) {
    // The index is captured by value because the loop changes it while the threads run. The rest
    // is captured by reference and outlives them, as all are joined before the test ends.
    threads.emplace_back([&, i] {
      const std::string encoding = encodings[i];
      // Text each encoding holds: Latin, Greek or Cyrillic letters.
      const std::string text = encoding.find("8859-7") != std::string::npos ? "\xCE\xA9mega"
                               : encoding == "KOI8-R" || encoding.find("1251") != std::string::npos ||
                                         encoding.find("8859-5") != std::string::npos
                                   ? "\xD0\x96uk"
                                   : "caf\xC3\xA9";
      // The selection has to happen inside the worker: made in the test's thread, it would leave
      // the workers on their own default.
      if (call(VL_SetTextEncoding, 174, {vltest::text(encoding)}).code != 0) ++mismatches;
      const auto file = t / ("thread" + std::to_string(i) + ".txt");
      for (int round = 0; round < 200; ++round) {
        // The round number makes each line differ from the one before, so content left over from
        // an earlier round counts as a mismatch.
        const std::string line = text + std::to_string(round);
        if (call(VL_FileWriteText, 111, {path(file), vltest::text(line)}).code != 0) ++mismatches;
        if (call(VL_FileReadText, 110, {path(file)}).text != line) ++mismatches;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(mismatches.load(), 0);
}

TEST_F(TextFileFunctions, EncodingIsPerThreadAndKeptOnRefusal) {
  EXPECT_EQ(set_encoding("ISO-8859-1").code, 0);
  EXPECT_EQ(g_text_encoding, "ISO-8859-1");
  set_encoding("NO-SUCH-ENCODING");
  EXPECT_EQ(g_text_encoding, "ISO-8859-1");
  std::string other;
  // A new thread starts with UTF-8 and does not inherit ISO-8859-1 from its creator. Joining at
  // once makes it correct to read the copied value on the next line.
  std::thread([&] { other = g_text_encoding; }).join();
  EXPECT_EQ(other, "UTF-8");
}
