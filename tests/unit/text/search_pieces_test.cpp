// Long searches run in pieces of start positions; at every piece size, down to a single
// position, they answer what one search of the whole text answers.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/errors.h"
#include "support/one_search.h"
#include "text/compiled_expression.h"
#include "text/compiled_expression_budget.h"
#include "text/regular_expression.h"

namespace {

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

// Pieces of a fixed size on this thread while it lives.
class FixedPieces {
 public:
  explicit FixedPieces(std::size_t piece) { FixSearchPieceForTesting(piece); }
  ~FixedPieces() { FixSearchPieceForTesting(std::nullopt); }
  FixedPieces(const FixedPieces&) = delete;
  FixedPieces& operator=(const FixedPieces&) = delete;
};

// The engine's first match, or a failure (its limits, the budget, text it refuses) as the
// library's generic error.
vltest::MatchAnswer engine_answer(const CompiledExpression& expression, const std::string& text,
                                  uint32_t match_options) {
  try {
    return vltest::EngineFirstMatch(expression, text, 0, match_options);
  } catch (const VLPlugin_Exception&) {
    return {static_cast<PCRE2_SIZE>(PCRE2_ERROR_INTERNAL)};
  }
}

constexpr std::size_t kPieceSizes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 13, 31, 64};

struct PiecesCase {
  const char* pattern;
  uint32_t options;
  std::string text;
};

const std::string kPairs = repeated("\r\n", 20) + "aq" + repeated("\r\n", 3) + "xyz";
// Every break of every newline convention, CR LF pairs at odd and even offsets.
const std::string kBreaks = repeated("\r\n", 6) + "\n\r" + repeated("\r\n", 5) +
                            std::string("a\0\r\n\x0b\x0c\x85", 7) + "\r\r\n" + "bq" + "\r\n";
// A vertical space after a vertical space only inside CR LF pairs.
const std::string kBreakAfterBreak = repeated("ab\r\n", 10);
const std::string kAccents = repeated("caf\xC3\xA9 ", 12) + "\xE2\x82\xAC" + "7 " +
                             repeated("\xF0\x9F\x98\x80", 5) + "42 \xC3\xA9t\xC3\xA9";
const std::string kLines = repeated("ten men need one pen\r", 8) + "ten men needle";

}  // namespace

TEST(SearchPieces, AnswerAsOneSearchAtEveryPieceSize) {
  const PiecesCase cases[] = {
      // Newline conventions: where the library reads CR LF as one break and the pattern
      // matches neither itself, searched whole; otherwise in pieces starting anywhere.
      {"(*CRLF).", 0, kPairs},
      {"(*CRLF).*q", 0, kPairs},
      {"(*CRLF)(?m)^.", 0, kPairs},
      {"(*CRLF)(*NO_DOTSTAR_ANCHOR).*q", 0, kPairs},
      {"(*CRLF)(*NO_JIT).", 0, kPairs},
      {"(*CRLF).x", 0, kPairs + "x"},  // the JIT alone would start on an LF
      {"(*CRLF)\\n", 0, kPairs},
      {"(*CRLF)[^\\r]", 0, kPairs},
      {"(*CRLF).$", PCRE2_MULTILINE, kPairs},
      {"(*CRLF)\\N", 0, kPairs},
      {"(*CRLF)(?s).", 0, kPairs},
      {"(*CRLF)\\R?\\w", 0, kPairs},
      {"(*CRLF)(?<=\\n).", 0, kPairs},
      {"(*ANYCRLF).", 0, kBreaks},
      {"(*ANYCRLF)(?<=\\v)\\v", 0, kBreakAfterBreak},
      {"(*ANY)(?<=\\v)\\v", 0, kBreakAfterBreak},
      {"(*CRLF)(?<=\\v)\\v", 0, kBreakAfterBreak},
      {"(*ANYCRLF)(?<=\\v)\\n", 0, kBreakAfterBreak},
      {"(*LF)(?<=\\v)\\v", 0, kBreakAfterBreak},
      {"(*ANYCRLF)(?m)^\\s|q", 0, kBreakAfterBreak + "q"},
      {"(*ANYCRLF)(?m)^.", 0, kBreaks},
      {"(*ANY).", 0, kBreaks},
      {"(*ANY)(?m)^\\w", 0, kBreaks},
      {"(*ANY).*q", 0, kBreaks},
      {"(*CR).", 0, kBreaks},
      {"(*CR)(?m)^.", 0, kBreaks},
      {"(*LF).", 0, kBreaks},
      {"(*NUL).", 0, kBreaks},
      {"(*NUL)(?m)^.", 0, kBreaks},
      {"(*CRLF)\\b\\w", PCRE2_CASELESS | PCRE2_EXTENDED, kBreaks},
      // UTF-8 mode: no piece starts inside a character.
      {"(*UTF)\\d+", 0, kAccents},
      {"(*UTF)(*NO_JIT)\\d+", 0, kAccents},
      {"(*UTF)[^ -~]\\d", 0, kAccents},
      {"(*UTF)(?<=\xE2\x82\xAC)\\d", 0, kAccents},
      {"(*UTF)(?i)\xC3\x89T", 0, kAccents},
      {"(*UTF)(*UCP)\\b\\w{3}\\b", 0, kAccents},
      {"(*UTF)\\X\\d", 0, kAccents},
      {"(*UTF)(?U)\\S+\\d", 0, kAccents},
      {"(*UTF)(*ANYCRLF).\\d", PCRE2_DOTALL, kAccents + kPairs + "\r\n9"},
      {"(*UTF)(*ANY).", 0, kPairs + "\xE2\x80\xA8\xC2\x85\r\n\xC3\xA9"},
      {"(*UTF)(*ANY)(?m)^.", 0, kPairs + "\xE2\x80\xA8\xC2\x85\r\n\xC3\xA9"},
      {"(*UTF)(*CRLF).", 0, kPairs + "\xC3\xA9"},
      {"(*UTF)(?m)^.", 0, kAccents + "\n\xC3\xA9"},
      // Patterns the library tries only at line starts are searched whole.
      {".*needle", 0, kLines},
      {".*needle", PCRE2_CASELESS, kLines + "\n"},
      {".*men\\b", PCRE2_MULTILINE, kLines},
      {"(?m)^ten m", 0, "x" + kLines},
      {"(.*)dle", PCRE2_UNGREEDY, kLines},
      {".+needle", 0, kLines},
      // Looking back past a piece's start, \K, empty matches, verbs that stay in place.
      {"(?<=need )o", 0, kLines},
      {"\\bmen", 0, kLines},
      {"e\\Kn{1,2}", 0, kLines},
      {"(?<=\\Kon)e", 0, kLines},
      {"(?=needle)", 0, kLines},
      {"(*NOTEMPTY_ATSTART)(?=e)", 0, kLines},
      {"(?=e)|n", 0, kLines},
      {"n+(*PRUNE)d|l", 0, kLines},
      {"e(*THEN)x|ne+dl", 0, kLines},
      {"(?C1)ne{2}d", 0, kLines},
  };
  for (const auto& c : cases) {
    const vltest::PlainExpression plain(c.pattern, c.options);
    ASSERT_TRUE(plain.compiled()) << c.pattern;
    for (const uint32_t match_options : {0u, PCRE2_NOTEMPTY_ATSTART, PCRE2_NOTEMPTY}) {
      std::optional<vltest::MatchAnswer> first;
      for (const std::size_t piece : kPieceSizes) {
        const FixedPieces pieces(piece);
        const CompiledExpression ours(c.pattern, c.options, c.text.size());
        const auto found = engine_answer(ours, c.text, match_options);
        EXPECT_TRUE(plain.answers_as_one_search(found, c.text, 0, match_options))
            << c.pattern << " / pieces of " << piece << " / match options " << match_options;
        if (!first) first = found;
        EXPECT_EQ(found, *first) << c.pattern << " / pieces of " << piece;
      }
    }
  }
}

// Through the whole call, substitution included.
TEST(SearchPieces, CallsAnswerTheirMatchAcrossPieceEdges) {
  struct CallCase {
    std::string text;
    const char* expression;
    const char* options;
    const char* replacement;
    bool substitute;
    std::string expected;
  };
  const CallCase cases[] = {
      {repeated("caf\xC3\xA9 ", 22) + "42", "(*UTF)\\d+", "", "", false, "42"},
      {repeated("\r\n", 40) + "xyz", "(*CRLF).", "", "", false, "x"},
      {repeated("\r\n", 32) + "xyz", "(*CRLF)(?m)^.", "", "", false, "x"},
      {repeated("\r\n", 9) + "aq", "(*CRLF).*q", "", "", false, "aq"},
      {repeated("\r\n", 9) + "xx", "(*CRLF).x", "", "", false, "xx"},
      {repeated("\r\n", 40) + "xyz", "(*CRLF).", "g", "<$0>", true,
       repeated("\r\n", 40) + "<x><y><z>"},
      {repeated("\xC3\xA9", 30) + "1\xC3\xA9" + "2", "(*UTF)\\d", "g", "#", true,
       repeated("\xC3\xA9", 30) + "#\xC3\xA9#"},
      {repeated("ten men need one pen\r", 30), ".*needle", "", "", false, ""},
  };
  for (const auto& c : cases) {
    for (const std::size_t piece : kPieceSizes) {
      const FixedPieces pieces(piece);
      EXPECT_EQ(RegularExpressionResult(c.text, c.expression, c.options, c.replacement,
                                        c.substitute),
                c.expected)
          << c.expression << " / pieces of " << piece;
    }
  }
}

// Over one long line (the host's return is no line break for the library) a pattern
// opening with .* is one attempt at the line's start; one opening with .+ is a full attempt
// at each piece's first position, so pieces soon grow long. Both answer within the budget.
TEST(SearchPieces, PatternsOpeningWithDotRepeatsOverLongLinesAnswerNoMatch) {
  const std::string text = repeated("ten men need one pen\r", 1000000);
  EXPECT_EQ(RegularExpressionResult(text, ".*needle", "", "", false), "");
  EXPECT_EQ(RegularExpressionResult(text, ".+needle", "", "", false), "");
  EXPECT_EQ(RegularExpressionResult(text + "needle", ".*needle", "", "", false), text + "needle");
}
