// The XML functions through vlhost and the built plug-in: the set-up at the init message
// installs the entity loader and the limits, so a hostile document stays harmless there too.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process/run_program.h"

namespace {

vltest_process::Outcome vlhost(const std::vector<std::string>& arguments) {
  return vltest_process::vlhost(arguments, vltest_process::Environment{});
}

}  // namespace

TEST(XMLThroughVlhost, TransformsQueriesAndRefusesExternalEntities) {
  const auto r = vlhost(
      {"VL_XPath ( \"<a><i>1</i><i>2</i></a>\" ; \"sum(//i)\" )",
       "VL_XSLTApply ( \"<a>x</a>\" ; \"<xsl:stylesheet version='1.0' "
       "xmlns:xsl='http://www.w3.org/1999/XSL/Transform'><xsl:output method='text'/>"
       "<xsl:template match='/'>[<xsl:value-of select='a'/>]</xsl:template></xsl:stylesheet>\" )",
       "VL_XPath ( \"<!DOCTYPE a [<!ENTITY x SYSTEM 'file:///etc/passwd'>]><a>&x;</a>\" ; "
       "\"string(/a)\" )",
       "VL_XMLParse ( \"<a><b></a>\" )"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out.find("root:"), std::string::npos);
  const std::string expected_start = "3\n[x]\nexternal entity \"file:///etc/passwd\" refused";
  EXPECT_EQ(r.out.rfind(expected_start, 0), 0u) << r.out;
  EXPECT_NE(r.out.find("XML at line 1 "), std::string::npos) << r.out;
}
