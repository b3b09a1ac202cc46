// The XML file tools: well-formedness checks, stripping elements (checked against xmllint),
// splitting file elements into files inside the document's folder only, and removing
// invalid UTF-16 units.
#include <boost/filesystem/operations.hpp>

#include "text/xml/xml_file_functions.h"
#include "text/xml/xml_file_tools.h"
#include "xml_fixture.h"

using vltest::call;
using vltest::text;

namespace {
// Passes a path as the text argument the file functions expect.
vltest::Arg path(const boost::filesystem::path& p) { return text(p.string()); }
}  // namespace

class XMLParseTest : public XMLTest {};

// One argument serves for both XML text and a file path. Leading spaces or a line break before the
// first tag do not turn the text into a path.
TEST_F(XMLParseTest, TextOrFile) {
  EXPECT_EQ(call(VL_XMLParse, 211, {text(" \n<a/>")}).text, "");
  const auto broken = call(VL_XMLParse, 211, {text("  <a><b></a>")});
  EXPECT_EQ(broken.code, 0);
  // Searching with rfind from position 0 tests whether the text begins with the given words.
  // Errors in a text are reported under the name "XML", those in a file under its path.
  EXPECT_EQ(broken.text.rfind("XML at line 1 ", 0), 0u) << broken.text;
  const auto file = t.write("ok.xml", "<?xml version=\"1.0\"?>\n<a/>\n");
  EXPECT_EQ(call(VL_XMLParse, 211, {path(file)}).text, "");
  const auto bad_file = t.write("bad.xml", "<a>\n");
  EXPECT_EQ(call(VL_XMLParse, 211, {path(bad_file)}).text.rfind(bad_file.string() + " at line", 0),
            0u);
  // An empty argument is treated like a path that does not exist, and is not reported as a badly
  // formed document.
  for (const char* missing : {"", "/no/such/file.xml"}) {
    const auto r = call(VL_XMLParse, 211, {text(missing)});
    EXPECT_EQ(r.code, -1);
    EXPECT_EQ(r.last_error, 2);
  }
  EXPECT_NE(call(VL_XMLParse, 211, {text(xml_attacks::billion_laughs())}).text.find("entity text"),
            std::string::npos);
}

class StripNodesTest : public XMLTest {};

TEST_F(StripNodesTest, NamedElementsCommentsAndIndentationGo) {
  // Hyphens and colons separate names just as spaces, commas and tabs do, so "a:b" gives two names
  // and not one prefixed name.
  EXPECT_EQ(SplitElementNames("my-item, a:b\tc"),
            (std::vector<std::string>{"my", "item", "a", "b", "c"}));
  // The result drops the named elements with everything inside them, and also the top comment, the
  // processing instruction and the blanks between elements. The double space inside "mixed  text"
  // and the CDATA section stay, since they are content.
  const auto in = t.write("in.xml",
                          "<?xml version=\"1.0\"?>\n<!-- top -->\n<r xmlns:p=\"urn:p\" k=\"v&amp;\">\n"
                          "  <note>n<b>x</b></note><comment/><keep p:a=\"1\">mixed  text <i>it</i>"
                          "</keep>\n  <?pi x?>\n  <x><![CDATA[<raw>]]><note/></x>\n</r>\n");
  const auto out = t / "out.xml";
  const auto r = call(VL_XMLStripNodes, 210, {path(in), path(out), text("comment note")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.number, 0);
  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r xmlns:p=\"urn:p\" k=\"v&amp;\"><keep "
      "p:a=\"1\">mixed  text <i>it</i></keep><x><![CDATA[<raw>]]></x></r>\n";
  EXPECT_EQ(TempTree::read(out), expected);
  // The copy holds what the reference reader sees in it.
  EXPECT_EQ(tool_output({"xmllint", "--stream", "--noout", out.string()}), "");
}

TEST_F(StripNodesTest, AMissingInputWritesNothing) {
  const auto out = t / "out.xml";
  const auto r = call(VL_XMLStripNodes, 210, {path(t / "missing.xml"), path(out), text("a")});
  EXPECT_EQ(r.number, 2);
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, 2);
  // A document that breaks off: its code, and still no output.
  const auto broken = t.write("broken.xml", "<r><a>x</a><b>");
  // The fault shows only at the end of the input, after elements have already been read. The
  // output must still not exist, not even in part.
  const auto b = call(VL_XMLStripNodes, 210, {path(broken), path(out), text("a")});
  EXPECT_NE(b.number, 0);
  EXPECT_EQ(b.code, -1);
  EXPECT_FALSE(boost::filesystem::exists(out));
  // One entry, the input itself, shows that no temporary file stays behind.
  EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(t.root()),
                          boost::filesystem::directory_iterator()),
            1);
}

class SplitFilesTest : public XMLTest {};

TEST_F(SplitFilesTest, TargetPaths) {
  // The type replaces the last extension of the name: "report.txt" with "csv" gives "report.csv",
  // and an empty type just removes it, as in "a.b.c" to "a.b". A dot in a folder name does not
  // count, while ".hidden" is all extension. A leading slash still ends up below the document's
  // folder.
  const struct {
    std::string name, type, expected;
  } cases[] = {
      {"report.txt", "csv", "/data/report.csv"}, {"notes", "xml", "/data/notes.xml"},
      {"/lead", "txt", "/data/lead.txt"},       {"a.b.c", "", "/data/a.b"},
      {".hidden", "txt", "/data/.txt"},         {"x", ".md", "/data/x.md"},
      {"dir.d/file", "txt", "/data/dir.d/file.txt"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SplitTargetPath("/data/in.xml", c.name, c.type).string(), c.expected) << c.name;
}

TEST_F(SplitFilesTest, WritesEachFileElementAppendingOrOverwriting) {
  const auto xml = t.write(
      "split.xml",
      "<files xmlns:velmora=\"urn:velmora\" xmlns:Velmora=\"urn:velmora\"><Velmora:File name=\"a.txt\" type=\"txt\">one <b>two</b></Velmora:File>"
      "<velmora:file name=\"tree\" type=\"XML\" overwrite=\"TRUE\"><x k=\"1\">y</x><!--c--></velmora:file>"
      "</files>");
  // Run twice to tell appending from overwriting. The first element has no overwrite attribute, so
  // its file holds its text twice, while the second file is replaced and holds one copy.
  for (int run = 0; run < 2; ++run) {
    const auto r = call(VL_SplitVLFileNodes, 212, {path(xml)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, 0);
  }
  // The txt type writes the text without its tags, and the XML type keeps the markup. "XML" and
  // "TRUE" are accepted in capitals, and the file name keeps the type as it was spelled.
  EXPECT_EQ(TempTree::read(t / "a.txt"), "one twoone two");
  EXPECT_EQ(TempTree::read(t / "tree.XML"), "<x k=\"1\">y</x><!--c-->");
}

TEST_F(SplitFilesTest, TargetsOutsideTheFolderAreRefusedAndTheRestWritten) {
  boost::filesystem::create_directories(t / "in");
  boost::filesystem::create_directories(t / "elsewhere");
  // This link lies inside the document's folder but leads out of it, so a check of the path's
  // spelling alone would let "link/through" pass.
  boost::filesystem::create_directory_symlink(t / "elsewhere", t / "in" / "link");
  // Five elements whose targets must not be written come before the valid one. Putting it last
  // shows that a refusal does not end the run.
  const auto xml = t.write(
      "in/split.xml",
      "<f xmlns:velmora=\"urn:velmora\"><velmora:file name=\"../escape\" type=\"txt\">1</velmora:file>"
      "<velmora:file name=\"a\" type=\"/../../typed\">2</velmora:file>"
      "<velmora:file name=\"link/through\" type=\"txt\">3</velmora:file>"
      "<velmora:file name=\"no/such/folder/x\" type=\"txt\">4</velmora:file>"
      "<velmora:file name=\"\" type=\"\">5</velmora:file>"
      "<velmora:file name=\"good\" type=\"txt\">6</velmora:file></f>");
  const auto r = call(VL_SplitVLFileNodes, 212, {path(xml)});
  // One refused target is enough for the call to answer -1, although the file for the last element
  // is written.
  EXPECT_EQ(r.code, -1);
  EXPECT_EQ(r.last_error, EACCES);
  EXPECT_EQ(TempTree::read(t / "in" / "good.txt"), "6");
  EXPECT_FALSE(boost::filesystem::exists(t / "escape.txt"));
  EXPECT_FALSE(boost::filesystem::exists(t.root().parent_path() / "typed"));
  EXPECT_TRUE(boost::filesystem::is_empty(t / "elsewhere"));
  // A link in a target's own place is not written through either.
  boost::filesystem::remove(t / "in" / "good.txt");
  // The link replaces good.txt, which had to be removed first. Its target does not exist, so
  // writing through the link would create victim.txt.
  boost::filesystem::create_symlink(t / "elsewhere" / "victim.txt", t / "in" / "good.txt");
  EXPECT_EQ(call(VL_SplitVLFileNodes, 212, {path(xml)}).code, -1);
  EXPECT_FALSE(boost::filesystem::exists(t / "elsewhere" / "victim.txt"));
}

TEST_F(SplitFilesTest, ContentThatCannotBeTakenLeavesItsTargetAlone) {
  // A namespace warning recorded while reading makes the XML content fail: its code is
  // reported, its target untouched, the others written.
  const auto target = t.write("bad.xml", "earlier content");
  // The prefix u is never declared, which gives the namespace warning. Overwriting is asked for,
  // so the old content survives only if the target is not opened for writing before its content
  // has been taken.
  const auto xml = t.write(
      "split.xml",
      "<f xmlns:velmora=\"urn:velmora\"><velmora:file name=\"bad\" type=\"xml\" overwrite=\"true\"><u:x/></velmora:file>"
      "<velmora:file name=\"ok\" type=\"txt\">fine</velmora:file></f>");
  const auto r = call(VL_SplitVLFileNodes, 212, {path(xml)});
  EXPECT_EQ(r.code, -1);
  EXPECT_NE(r.last_error, 0);
  EXPECT_EQ(TempTree::read(target), "earlier content");
  EXPECT_EQ(TempTree::read(t / "ok.txt"), "fine");
  // A document that cannot be read at all: the reader's code.
  EXPECT_EQ(call(VL_SplitVLFileNodes, 212, {path(t / "missing.xml")}).number, 2);
}

class StripUTF16Test : public XMLTest {};

TEST_F(StripUTF16Test, RemovesControlUnitsInEitherByteOrder) {
  // Lengths are given explicitly because the strings contain zero bytes, where a plain literal
  // would be cut off. The removed count is in bytes: one dropped unit counts 2, as in the first
  // row, and two count 4, as in the third. Without a byte order mark the high byte comes first,
  // and FF FE at the start reverses that. Tab (09) and carriage return (0D) stay.
  const struct {
    std::string bytes, expected;
    double removed;
  } cases[] = {
      {std::string("\0A\0\x01\0B", 6), std::string("\0A\0B", 4), 2},
      {std::string("\xFF\xFE" "A\0\x1F\0\x09\0", 8), std::string("\xFF\xFE" "A\0\x09\0", 6), 2},
      {std::string("\xFE\xFF\0\x0B\0\x0C\0\x0D", 8), std::string("\xFE\xFF\0\x0D", 4), 4},
      {std::string("\0A\0\x02z", 5), std::string("\0Az", 3), 2},  // a last odd byte is kept
  };
  for (const auto& c : cases) {
    // Without a second path the file is rewritten in place, so the result is read back from the
    // same path.
    const auto file = t.write("in.xml", c.bytes);
    const auto r = call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(file)});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.number, c.removed);
    EXPECT_EQ(TempTree::read(file), c.expected);
  }
  // Only in.xml is left, so rewriting in place leaves no second file behind.
  EXPECT_EQ(std::distance(boost::filesystem::directory_iterator(t.root()),
                          boost::filesystem::directory_iterator()),
            1);
}

TEST_F(StripUTF16Test, OutputsAndSameFiles) {
  const std::string dirty("\0A\0\x01\0B", 6);
  const auto in = t.write("in.xml", dirty);
  const auto out = t / "out.xml";
  // With a separate output path the input keeps its bytes, which the third step relies on: in.xml
  // must still contain the unit to be removed.
  EXPECT_EQ(call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(in), path(out)}).number, 2);
  EXPECT_EQ(TempTree::read(in), dirty);
  EXPECT_EQ(TempTree::read(out), std::string("\0A\0B", 4));

  // The same file by another name (a link) is detected before anything is truncated.
  boost::filesystem::create_symlink(in, t / "alias.xml");
  // Opening the alias for writing first would empty the input before it was read. The expected 2
  // and the content of in.xml show that it was read in full.
  EXPECT_EQ(call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(in), path(t / "alias.xml")})
                .number,
            2);
  EXPECT_EQ(TempTree::read(in), std::string("\0A\0B", 4));

  // Nothing to remove: 0, no output, the input as it was.
  const auto clean = t.write("clean.xml", std::string("\0A\0B", 4));
  // An output path is given, yet no file is made when there is nothing to remove, so a caller
  // cannot count on the output existing after code 0.
  const auto r = call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(clean), path(t / "c.out")});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.number, 0);
  EXPECT_FALSE(boost::filesystem::exists(t / "c.out"));

  const auto missing = call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(t / "none.xml")});
  EXPECT_EQ(missing.code, -1);
  EXPECT_EQ(missing.last_error, ENOENT);
}

// Files rewritten in place keep their permission bits, whatever the process's umask.
TEST_F(XMLTest, RewrittenFilesKeepTheirPermissionBits) {
  namespace fs = boost::filesystem;
  // The mask leaves only the read, write and execute bits for owner, group and others, so other
  // mode bits do not affect the comparison.
  const auto mode_of = [](const fs::path& p) { return fs::status(p).permissions() & fs::all_all; };
  const std::string dirty("\0A\0\x01\0B", 6);
  // With three different modes, a file that merely got the process's default mode could match at
  // most one of them.
  for (const auto mode : {fs::perms(0644), fs::perms(0640), fs::perms(0755)}) {
    const auto in = t.write("in.xml", dirty);
    fs::permissions(in, mode);
    EXPECT_EQ(call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(in)}).number, 2);
    EXPECT_EQ(TempTree::read(in), std::string("\0A\0B", 4));
    EXPECT_EQ(mode_of(in), mode);

    // The output exists beforehand with its own mode, and it must keep that mode rather than take
    // over the source's.
    const auto out = t.write("out.xml", "old");
    fs::permissions(out, mode);
    const auto source = t.write("source.xml", dirty);
    EXPECT_EQ(call(VL_StripInvalidUTF16CharactersFromXMLFile, 117, {path(source), path(out)}).number, 2);
    EXPECT_EQ(mode_of(out), mode);

    // Stripping nodes onto an existing file must meet the same rule. The content is checked too,
    // so an output left untouched would not pass.
    const auto xml = t.write("doc.xml", "<r><note/><k>1</k></r>");
    const auto stripped = t.write("stripped.xml", "old");
    fs::permissions(stripped, mode);
    EXPECT_EQ(call(VL_XMLStripNodes, 210, {path(xml), path(stripped), text("note")}).code, 0);
    EXPECT_EQ(TempTree::read(stripped), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r><k>1</k></r>\n");
    EXPECT_EQ(mode_of(stripped), mode);
  }
}
