// vlhost with the built plug-in: a gzip container written with --out is complete gzip data
// for the standard tools, and decodes back through the plug-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer;
  for (std::size_t n; pipe && (n = fread(buffer.data(), 1, buffer.size(), pipe.get())) > 0;) {
    out.append(buffer.data(), n);
  }
  return out;
}

TEST(GzipCommandLine, OutputIsCompleteGzipData) {
  char pattern[] = "/tmp/vl_e2e_gzip_XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string dir = pattern, file = dir + "/words.gz";
  const std::string vlhost = std::string(VL_BUILD_DIR) + "/bin/vlhost";

  EXPECT_EQ(
      output_of(vlhost + " 'VL_Gzip ( \"many words, many words\" ; \"words.gz\" )' --out " + file),
      "container: words.gz FILE 34\n");
  EXPECT_EQ(std::system(("gzip -t " + file).c_str()), 0);
  EXPECT_EQ(output_of("zcat " + file), "many words, many words");
  EXPECT_EQ(output_of(vlhost + " 'VL_UnGzip ( VL_Gzip ( \"abc\" ) )'"), "container: abc FILE 3\n");

  // A file imported, gzipped and written out is the file again for zcat.
  const std::string rows = dir + "/rows.txt";
  ASSERT_EQ(std::system(("seq 1 20000 > " + rows).c_str()), 0);
  EXPECT_EQ(
      output_of(vlhost + " 'VL_Gzip ( VL_FileImport ( \"" + rows + "\" ) )' --out " + rows + ".gz")
          .rfind("container: rows.txt.gz FILE ", 0),
      0u);
  EXPECT_EQ(std::system(("zcat " + rows + ".gz | cmp -s - " + rows).c_str()), 0);

  // gzip's own output read back through the plug-in.
  const std::string made = dir + "/made.txt";
  ASSERT_EQ(std::system(("printf 'made by gzip\\n' | gzip -9 > " + made + ".gz").c_str()), 0);
  EXPECT_EQ(
      output_of(vlhost + " 'VL_UnGzip ( VL_FileImport ( \"" + made + ".gz\" ) )' --out " + made),
      "container: made.txt FILE 13\n");
  EXPECT_EQ(output_of("cat " + made), "made by gzip\n");
  std::system(("rm -rf " + dir).c_str());
}

}  // namespace
