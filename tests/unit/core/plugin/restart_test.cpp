// The host turning the plug-in off and on while its worker threads live on: shutdown and a
// new init sent from another thread between rounds of the same calls on the same threads.
// Each answer must be the first round's; what a thread kept from before a shutdown must
// be neither used nor freed after it (the sanitizer build reports either).
#include <barrier>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/plugin_call.h"
#include "text/xml/schema_functions.h"
#include "text/xml/xml_file_functions.h"
#include "text/xml/xslt_functions.h"
#include "unit/files/temp_tree.h"

using vltest::call;
using vltest::text;

namespace {

struct Probe {
  std::string name;
  std::function<vltest::Result()> call;
};

std::string answer_of(const vltest::Result& r) {
  std::string answer = std::to_string(r.code) + "/" + std::to_string(r.last_error) + "/" +
                       std::to_string(r.native_type) + ":" + r.text;
  for (const auto& stream : r.streams) answer += "|" + stream.type + "=" + stream.bytes;
  return answer;
}

const std::string kIntegerSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"r\" type=\"xs:integer\"/></xs:schema>";

const std::string kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:str=\"http://exslt.org/strings\">"
    "<xsl:output method=\"text\"/><xsl:template match=\"/\">"
    "<xsl:value-of select=\"str:padding(3, '-')\"/><xsl:value-of select=\"sum(//b)\"/>"
    "</xsl:template></xsl:stylesheet>";

// Every kind of XML call, the failing ones too (their messages go through the thread's
// error handlers, which the library's clean-up ends).
std::vector<Probe> xml_probes(const TempTree& tree) {
  const std::string imported = (tree.root() / "imported.xsl").string();
  const std::string importing =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:import href=\"" + imported + "\"/></xsl:stylesheet>";
  return {
      // The schema the thread kept last in the round before, used again first.
      {"invalid integer", [] { return call(VL_XMLValidate, 213, {"<r>x</r>", text(kIntegerSchema)}); }},
      {"decimal",
       [] {
         return call(VL_XMLValidate, 213,
                     {"<d>1.5</d>", "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
                                    "<xs:element name=\"d\" type=\"xs:decimal\"/></xs:schema>"});
       }},
      {"schema not well formed", [] { return call(VL_XMLValidate, 213, {"<r/>", "<xs:schema"}); }},
      {"valid integer", [] { return call(VL_XMLValidate, 213, {"<r>12</r>", text(kIntegerSchema)}); }},
      {"xpath", [] { return call(VL_XPath, 201, {"<a><b>1</b><b>2</b></a>", "sum(//b)"}); }},
      {"xpath namespaces",
       [] {
         return call(VL_XPath, 201,
                     {"<r xmlns:a=\"urn:a\"><a:x>1</a:x></r>", "//p:x", "p=urn:a"});
       }},
      {"xpath error", [] { return call(VL_XPath, 202, {"<a/>", "//["}); }},
      {"xslt", [] { return call(VL_XSLTApply, 200, {"<a><b>1</b><b>2</b></a>", text(kStylesheet)}); }},
      {"xslt importing", [=] { return call(VL_XSLTApply, 200, {"<a>z</a>", text(importing)}); }},
      {"xslt not well formed", [] { return call(VL_XSLTApply, 200, {"<a>", text(kStylesheet)}); }},
      {"canonical", [] { return call(VL_XML_Canonical, 214, {"<a z='1' b='2'><!--c--></a>"}); }},
      {"canonical error", [] { return call(VL_XML_Canonical, 214, {"<a><b></a>"}); }},
      {"parse", [] { return call(VL_XMLParse, 211, {"<a><b/></a>"}); }},
      {"parse error", [] { return call(VL_XMLParse, 211, {"<a><b></a>"}); }},
  };
}

// Runs the probes on long-lived worker threads, round after round, while the main thread
// sends shutdown and init between rounds; every round's answers must be the first's.
void expect_same_answers_across_restarts(const std::vector<Probe>& probes) {
  constexpr int kWorkers = 4;
  constexpr int kRounds = 3;
  vltest::PluginSession session;
  std::vector<std::vector<std::vector<std::string>>> answers(
      kWorkers, std::vector<std::vector<std::string>>(kRounds));
  std::barrier sync(kWorkers + 1);
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) {
    workers.emplace_back([&, w] {
      for (int round = 0; round < kRounds; ++round) {
        sync.arrive_and_wait();  // the plug-in is set up
        for (const auto& probe : probes) answers[w][round].push_back(answer_of(probe.call()));
        sync.arrive_and_wait();  // no call runs now
      }
    });
  }
  for (int round = 0; round < kRounds; ++round) {
    sync.arrive_and_wait();
    sync.arrive_and_wait();
    if (round + 1 < kRounds) {
      session.host().shutdown();
      ASSERT_EQ(session.host().init(), 62u);
    }
  }
  for (auto& worker : workers) worker.join();
  for (int w = 0; w < kWorkers; ++w)
    for (int round = 1; round < kRounds; ++round)
      for (std::size_t p = 0; p < probes.size(); ++p)
        EXPECT_EQ(answers[w][round][p], answers[w][0][p])
            << probes[p].name << ", thread " << w << ", round " << round;
}

}  // namespace

TEST(Restart, XMLCallsAnswerAsBeforeOnThreadsThatLiveOn) {
  TempTree tree;
  tree.write("imported.xsl",
             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
             "<xsl:template match=\"/\">[<xsl:value-of select=\".\"/>]</xsl:template>"
             "</xsl:stylesheet>");
  const auto probes = xml_probes(tree);
  expect_same_answers_across_restarts(probes);
  // The first round's answers themselves: a kept schema used after a clean-up of the
  // library would answer "valid" here.
  vltest::PluginSession session;
  EXPECT_NE(call(VL_XMLValidate, 213, {"<r>x</r>", text(kIntegerSchema)}).text, "");
}
