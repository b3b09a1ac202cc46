#include "core/scripting/script_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::wstring> scan(const std::wstring& text, const std::wstring& starters = L"$") {
  std::vector<std::wstring> names;
  scan_script_variables(text, starters, [&](std::wstring_view n) { names.emplace_back(n); });
  return names;
}

using Names = std::vector<std::wstring>;

TEST(ScanScriptVariables, FindsNamesUpToTheirTerminators) {
  struct Case {
    std::wstring text;
    Names names;
  } cases[] = {
      {L"$a & $$b & $A", {L"$a", L"$$b", L"$A"}},
      {L"$x=1", {L"$x"}},
      {L"$x\u2260$y\u2264$z\u2265$w", {L"$x", L"$y", L"$z", L"$w"}},
      {L"$a.b:c_d\n$e", {L"$a.b:c_d\n$e"}},     // "." ":" "_" and a line feed belong to a name
      {L"1 + $", {L"$"}},                        // a starter at the very end
      {L"$a;$b", {L"$a", L"$b"}},
      {L"$a$b", {L"$a$b"}},
      // The terminator is not looked at again: a "/" ending a name opens no comment.
      {L"$a/* $b */", {L"$a", L"$b"}},
      {L"$a[$b]", {L"$a", L"$b"}},
      {L"", {}},
      {L"no variables here", {}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scan(c.text), c.names) << std::string(c.text.begin(), c.text.end());
}

TEST(ScanScriptVariables, SkipsQuotedTextAndComments) {
  struct Case {
    std::wstring text;
    Names names;
  } cases[] = {
      {L"\"$no\" & $yes", {L"$yes"}},
      {L"\"say \\\"$no\\\" \" & $yes", {L"$yes"}},  // an escaped quote does not close
      {L"/* $no */ $yes", {L"$yes"}},
      {L"// $no\r$yes", {L"$yes"}},
      {L"$a / $b", {L"$a", L"$b"}},  // a lone slash
      {L"$a /", {L"$a"}},            // a text ending with "/"
      {L"$a \"open $no", {L"$a"}},   // an unterminated quote ends the scan
      {L"$a /* open $no", {L"$a"}},
      {L"$a // open $no", {L"$a"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(scan(c.text), c.names) << std::string(c.text.begin(), c.text.end());
}

TEST(ScanScriptVariables, StartersChooseTheKindsOfNames) {
  const std::wstring text = L"$a & @b & #c";
  EXPECT_EQ(scan(text, L"@"), (Names{L"@b"}));
  EXPECT_EQ(scan(text, L"$@"), (Names{L"$a", L"@b"}));
  EXPECT_EQ(scan(text, L"#"), Names{});  // only "$" and "@" begin names
  EXPECT_EQ(scan(text, L""), Names{});
}

}  // namespace
