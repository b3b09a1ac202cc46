// vlhost with the built plug-in: a gzip container written with --out is complete gzip data
// for the standard tools, and decodes back through the plug-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "process/run_program.h"

namespace {

std::string output_of(const std::vector<std::string>& argv) { return vltest_process::run(argv).out; }

std::string vlhost_output(const std::vector<std::string>& arguments) {
  return vltest_process::vlhost(arguments).out;
}

int shell_status(const std::string& script, const std::vector<std::string>& arguments) {
  return vltest_process::shell(script, arguments).status;
}

TEST(GzipCommandLine, OutputIsCompleteGzipData) {
  char pattern[] = "/tmp/vl_e2e_gzip_XXXXXX";
  ASSERT_TRUE(mkdtemp(pattern));
  const std::string dir = pattern, file = dir + "/words.gz";

  EXPECT_EQ(vlhost_output({"VL_Gzip ( \"many words, many words\" ; \"words.gz\" )", "--out", file}),
            "container: words.gz FILE 34\n");
  EXPECT_EQ(vltest_process::run({"gzip", "-t", file}).status, 0);
  EXPECT_EQ(output_of({"zcat", file}), "many words, many words");
  EXPECT_EQ(vlhost_output({"VL_UnGzip ( VL_Gzip ( \"abc\" ) )"}), "container: abc FILE 3\n");

  // A file imported, gzipped and written out is the file again for zcat.
  const std::string rows = dir + "/rows.txt";
  ASSERT_EQ(shell_status("seq 1 20000 > \"$1\"", {rows}), 0);
  EXPECT_EQ(vlhost_output({"VL_Gzip ( VL_FileImport ( \"" + rows + "\" ) )", "--out", rows + ".gz"})
                .rfind("container: rows.txt.gz FILE ", 0),
            0u);
  EXPECT_EQ(shell_status("zcat \"$1.gz\" | cmp -s - \"$1\"", {rows}), 0);

  // gzip's own output read back through the plug-in.
  const std::string made = dir + "/made.txt";
  ASSERT_EQ(shell_status("printf 'made by gzip\\n' | gzip -9 > \"$1.gz\"", {made}), 0);
  EXPECT_EQ(vlhost_output({"VL_UnGzip ( VL_FileImport ( \"" + made + ".gz\" ) )", "--out", made}),
            "container: made.txt FILE 13\n");
  EXPECT_EQ(output_of({"cat", made}), "made by gzip\n");
  vltest_process::run({"rm", "-rf", dir});
}

}  // namespace
