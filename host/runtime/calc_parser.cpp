/*
 * Turns a token list into a tree of nodes by recursive descent, resolving function names and Let
 * variables on the way. There is one method per binding strength, from or (weakest) through xor,
 * and, not, comparison, &, sum and product to the unary signs, and each calls the next stronger
 * one for its operands. The methods share the read position, the nesting counter and the list of
 * variables in reach. An error is thrown as ParseError and ends the parse, so none of that state
 * is restored on failure; parse builds a new Parser for each call.
 */
#include "calc_parser.h"

#include <algorithm>

#include "text_encoding.h"
#include "vlhost/evaluator.h"

namespace vlhost::rt {
namespace {

// Folds unit by unit in place, so the length stays the same. Names are compared in this form.
std::u16string lower(std::u16string s) {
  for (auto& c : s) c = fold_case(c);
  return s;
}

// These must be in lower case: get() folds the name it reads before searching here, so a capital
// would not match.
const std::u16string kGetNames[] = {u"temporarypath", u"filename", u"scriptparameter",
                                    u"allowabortstate"};

class Parser {
 public:
  // Keeps a reference, so the token list must outlive the parser. The nodes copy their text, and
  // the finished tree no longer needs the list.
  explicit Parser(const std::vector<Token>& t) : t_(t) {}

  ParsedCalculation run() {
    auto n = expression();
    // A complete expression may still leave tokens: in "1 2" the parse stops before the 2 and
    // reports position 3.
    if (peek().kind != Tok::kEnd) fail(peek(), "operator expected");
    return {std::move(n), slot_count_};
  }

 private:
  const Token& peek() const { return t_[i_]; }
  // Stays on the last token instead of running past it, so peek() has a token after any number of
  // calls. This needs a list that is not empty and ends in kEnd.
  const Token& take() { return t_[i_ == t_.size() - 1 ? i_ : i_++]; }
  bool is_op(const char16_t* op) const {
    return peek().kind == Tok::kOperator && peek().text == op;
  }
  bool is_word(const char16_t* word) const {
    return peek().kind == Tok::kName && lower(peek().text) == word;
  }

  // `unknown` is set, besides the code, when a function or Get name cannot be resolved.
  [[noreturn]] void fail(const Token& at, std::string message,
                         fmx::errcode code = calc_code::kSyntax, bool unknown = false) {
    throw ParseError{code, unknown, at.position, std::move(message)};
  }

  std::unique_ptr<Node> make(NodeKind kind, std::u16string text, std::size_t position,
                             std::vector<std::unique_ptr<Node>> children = {}) {
    auto n = std::make_unique<Node>();
    n->kind = kind;
    n->text = std::move(text);
    n->position = position;
    // A leaf has depth 1 and a parent one more than its deepest child. Operator chains grow too:
    // 1+2+3 is (1+2)+3 with depth 3, so a sum of 501 numbers is refused although it has no
    // brackets.
    for (const auto& c : children) n->depth = std::max(n->depth, c->depth + 1);
    n->children = std::move(children);
    if (n->depth > kMaxNodeDepth)
      throw ParseError{calc_code::kTooDeep, false, position, "calculation nested too deeply"};
    return n;
  }

  std::unique_ptr<Node> binary(std::u16string op, std::size_t position, std::unique_ptr<Node> l,
                               std::unique_ptr<Node> r) {
    std::vector<std::unique_ptr<Node>> c;
    c.push_back(std::move(l));
    c.push_back(std::move(r));
    return make(NodeKind::kBinary, std::move(op), position, std::move(c));
  }

  // Makes operators group to the left: the tree so far becomes the left operand of the next
  // operator, so 8-3-2 is (8-3)-2. `next` parses an operand of the stronger level, and `match`
  // tells whether the current token is an operator of this level.
  template <class Next, class Match>
  std::unique_ptr<Node> left_chain(Next next, Match match) {
    auto left = (this->*next)();
    while (match()) {
      const Token& op = take();
      // Word operators are folded, so the node says "and" however it was typed; symbols are kept
      // as they are.
      std::u16string name = op.kind == Tok::kName ? lower(op.text) : op.text;
      left = binary(std::move(name), op.position, std::move(left), (this->*next)());
    }
    return left;
  }

  std::unique_ptr<Node> expression() {
    return left_chain(&Parser::xor_level, [this] { return is_word(u"or"); });
  }
  std::unique_ptr<Node> xor_level() {
    return left_chain(&Parser::and_level, [this] { return is_word(u"xor"); });
  }
  std::unique_ptr<Node> and_level() {
    return left_chain(&Parser::not_level, [this] { return is_word(u"and"); });
  }
  // Binds weaker than a comparison and stronger than and: "not a = b and c" is (not (a = b)) and
  // c.
  std::unique_ptr<Node> not_level() {
    if (is_word(u"not")) {
      const Token& t = take();
      std::vector<std::unique_ptr<Node>> c;
      c.push_back(not_level_guarded());
      return make(NodeKind::kNot, u"not", t.position, std::move(c));
    }
    return comparison();
  }
  // Counts a run of "not not not", which recurses without passing through a bracket and so would
  // meet no other nesting check on the way down.
  std::unique_ptr<Node> not_level_guarded() {
    if (++nesting_ > kMaxNodeDepth) fail(peek(), "calculation nested too deeply", calc_code::kTooDeep);
    auto n = not_level();
    --nesting_;
    return n;
  }
  std::unique_ptr<Node> comparison() {
    return left_chain(&Parser::concatenation, [this] {
      return is_op(u"=") || is_op(u"<>") || is_op(u"<") || is_op(u">") || is_op(u"<=") ||
             is_op(u">=");
    });
  }
  std::unique_ptr<Node> concatenation() {
    return left_chain(&Parser::sum, [this] { return is_op(u"&"); });
  }
  std::unique_ptr<Node> sum() {
    return left_chain(&Parser::product, [this] { return is_op(u"+") || is_op(u"-"); });
  }
  std::unique_ptr<Node> product() {
    return left_chain(&Parser::unary, [this] { return is_op(u"*") || is_op(u"/"); });
  }
  // Signs bind tighter than * and /, so -2*3 is (-2)*3. A plus leaves no node behind.
  std::unique_ptr<Node> unary() {
    if (is_op(u"-") || is_op(u"+")) {
      const Token& t = take();
      if (++nesting_ > kMaxNodeDepth) fail(t, "calculation nested too deeply", calc_code::kTooDeep);
      auto operand = unary();
      --nesting_;
      if (t.text == u"+") return operand;
      std::vector<std::unique_ptr<Node>> c;
      c.push_back(std::move(operand));
      return make(NodeKind::kNegate, u"-", t.position, std::move(c));
    }
    return primary();
  }

  std::unique_ptr<Node> primary() {
    // The reference stays good after take(), which moves the index and not the tokens.
    const Token& t = peek();
    switch (t.kind) {
      case Tok::kNumber:
        take();
        return make(NodeKind::kNumber, t.text, t.position);
      case Tok::kText:
        take();
        return make(NodeKind::kText, t.text, t.position);
      case Tok::kOpen: {
        take();
        if (++nesting_ > kMaxNodeDepth) fail(t, "calculation nested too deeply", calc_code::kTooDeep);
        // The inner tree is returned without a node for the brackets, since its shape already
        // holds the grouping.
        auto inner = expression();
        --nesting_;
        if (peek().kind != Tok::kClose) fail(peek(), "\")\" expected");
        take();
        return inner;
      }
      case Tok::kName:
        return name();
      default:
        fail(t, "value, text, name or \"(\" expected");
    }
  }

  // Resolves a name in a fixed order: a Let variable if no "(" follows, then Get, the host's
  // functions, and last find_function. With a variable named x, "x" reads it while "x(1)" is a
  // function call.
  std::unique_ptr<Node> name() {
    const Token& t = take();
    const std::u16string key = lower(t.text);
    if (peek().kind != Tok::kOpen) {
      // Searched from the back, so the newest variable of a name hides the older ones.
      for (auto v = scope_.rbegin(); v != scope_.rend(); ++v) {
        if (v->first != key) continue;
        auto n = make(NodeKind::kVariable, key, t.position);
        n->slot = v->second;
        return n;
      }
    }
    if (key == u"get" && peek().kind == Tok::kOpen) return get(t);
    if (const HostFunctionInfo* host = find_host_function(key)) return host_call(t, *host);
    auto function = find_function(t.text);
    if (!function) fail(t, "unknown function " + utf16_to_utf8(t.text), calc_code::kUnknownFunction, true);
    std::vector<std::unique_ptr<Node>> args;
    // Without brackets the call has no arguments, which passes when min_args is 0.
    if (peek().kind == Tok::kOpen) args = arguments(t);
    check_count(t, static_cast<long>(args.size()), function->min_args, function->max_args,
                function->name);
    auto n = make(NodeKind::kCall, t.text, t.position, std::move(args));
    n->function = std::move(function);
    return n;
  }

  // "( a ; b … )" after a function name; `pairs` lets an argument be "[ x ; y ]", which
  // gives two arguments (Substitute's search and replacement).
  std::vector<std::unique_ptr<Node>> arguments(const Token& name, bool pairs = false) {
    std::vector<std::unique_ptr<Node>> args;
    take();  // (
    if (++nesting_ > kMaxNodeDepth) fail(name, "calculation nested too deeply", calc_code::kTooDeep);
    if (peek().kind != Tok::kClose) {
      // The list is still empty here, so a "[" cannot open a pair in first place.
      argument(args, pairs && !args.empty());
      while (peek().kind == Tok::kSemicolon) {
        take();
        argument(args, pairs);
      }
    }
    --nesting_;
    if (peek().kind != Tok::kClose) fail(peek(), "\";\" or \")\" expected");
    take();
    return args;
  }

  void argument(std::vector<std::unique_ptr<Node>>& args, bool pair_allowed) {
    if (!pair_allowed || peek().kind != Tok::kOpenBracket) {
      args.push_back(expression());
      return;
    }
    take();  // [
    args.push_back(expression());
    if (peek().kind != Tok::kSemicolon) fail(peek(), "\";\" expected");
    take();
    args.push_back(expression());
    if (peek().kind != Tok::kCloseBracket) fail(peek(), "\"]\" expected");
    take();
  }

  // A negative `max` means that there is no upper limit.
  void check_count(const Token& name, long count, long min, long max, const std::string& what) {
    if (count < min) fail(name, "too few arguments for " + what, calc_code::kTooFewArguments);
    if (max >= 0 && count > max)
      fail(name, "too many arguments for " + what, calc_code::kTooManyArguments);
  }

  std::unique_ptr<Node> host_call(const Token& t, const HostFunctionInfo& f) {
    if (peek().kind != Tok::kOpen) fail(peek(), "\"(\" expected");
    if (f.id == HostFunction::kLet) return let(t);
    // A pair adds two arguments to the text, so the count must be odd: one pair makes 3, two make
    // 5, and 4 is refused below.
    const bool substitute = f.id == HostFunction::kSubstitute;
    auto args = arguments(t, substitute);
    const std::string name = utf16_to_utf8(t.text);
    check_count(t, static_cast<long>(args.size()), f.min_args, f.max_args, name);
    // Substitute ( text ; search ; replacement ) or Substitute ( text ; [ s ; r ] … ).
    if (substitute && args.size() % 2 == 0)
      fail(t, "too many arguments for " + name, calc_code::kTooManyArguments);
    auto n = make(NodeKind::kHostCall, t.text, t.position, std::move(args));
    n->host_function = &f;
    return n;
  }

  // Let ( name = value ; calculation ) or Let ( [ name = value ; … ] ; calculation ): each
  // variable is seen by the values after it and by the calculation.
  std::unique_ptr<Node> let(const Token& t) {
    take();  // (
    if (++nesting_ > kMaxNodeDepth) fail(t, "calculation nested too deeply", calc_code::kTooDeep);
    const std::size_t outer_scope = scope_.size();
    std::vector<std::unique_ptr<Node>> children;
    std::vector<int> slots;
    const bool list = peek().kind == Tok::kOpenBracket;
    if (list) take();
    do {
      // From the second variable on, the loop condition has already seen the ";" that is taken
      // here.
      if (!children.empty()) take();  // ;
      const Token& variable = peek();
      if (variable.kind != Tok::kName) fail(variable, "variable name expected");
      take();
      if (!is_op(u"=")) fail(peek(), "\"=\" expected");
      take();
      children.push_back(expression());
      // The variable gets its slot and name after its value is parsed, so the value cannot see it.
      // In Let ( [ x = 1 ; x = x + 1 ] ; x ) the first x gets slot 0, the second value reads slot
      // 0, and the second x gets slot 1, which the calculation reads.
      slots.push_back(slot_count_++);
      scope_.emplace_back(lower(variable.text), slots.back());
    } while (list && peek().kind == Tok::kSemicolon);
    if (list) {
      if (peek().kind != Tok::kCloseBracket) fail(peek(), "\"]\" expected");
      take();
    }
    if (peek().kind != Tok::kSemicolon) fail(peek(), "\";\" expected");
    take();
    children.push_back(expression());
    // Ends the reach of this Let's variables. slot_count_ is not lowered, so no two variables of
    // the calculation share a slot.
    scope_.resize(outer_scope);
    --nesting_;
    if (peek().kind != Tok::kClose) fail(peek(), "\")\" expected");
    take();
    auto n = make(NodeKind::kLet, u"let", t.position, std::move(children));
    n->slots = std::move(slots);
    return n;
  }

  // The node takes the position of the word Get, while an unknown value name is reported at its
  // own position.
  std::unique_ptr<Node> get(const Token& get_token) {
    take();  // (
    const Token& what = peek();
    if (what.kind != Tok::kName) fail(what, "Get value name expected");
    take();
    const std::u16string key = lower(what.text);
    if (std::find(std::begin(kGetNames), std::end(kGetNames), key) == std::end(kGetNames))
      fail(what, "unknown Get value " + utf16_to_utf8(what.text), calc_code::kUnknownFunction, true);
    if (peek().kind != Tok::kClose) fail(peek(), "\")\" expected");
    take();
    return make(NodeKind::kGet, key, get_token.position);
  }

  const std::vector<Token>& t_;
  std::size_t i_ = 0;
  // Levels of recursion now open, raised before a recursive call and lowered after it. It stops
  // deep input on the way down, before there are nodes whose depth make() could measure.
  int nesting_ = 0;
  std::vector<std::pair<std::u16string, int>> scope_;  // Let variables in reach: name, slot
  int slot_count_ = 0;
};

}  // namespace

ParsedCalculation parse(const std::vector<Token>& tokens) { return Parser(tokens).run(); }

}  // namespace vlhost::rt
