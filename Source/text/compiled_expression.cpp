#include "text/compiled_expression.h"

#include <new>

#include "core/errors.h"

namespace {

// The JIT's stack and the interpreter's heap frames may grow to this size.
constexpr std::size_t kJitStackStart = 32 * 1024;
constexpr std::size_t kJitStackMax = 64 * 1024 * 1024;
constexpr uint32_t kHeapLimitKiB = 64 * 1024;

// The longest UTF-8 character the library accepts, for look-backs counted in characters.
constexpr std::size_t kMaxCharacterBytes = 4;

[[noreturn]] void raise_expression_error() { throw VLPlugin_Exception(vl_code::kFailed); }

struct FreeJitStack {
  void operator()(pcre2_jit_stack* s) const { pcre2_jit_stack_free(s); }
};

// One JIT stack per thread, made on its first match and kept: the library maps a stack's
// whole size when it is made and unmaps it when it is freed, too dear for every call.
pcre2_jit_stack* thread_jit_stack() {
  thread_local std::unique_ptr<pcre2_jit_stack, FreeJitStack> stack;
  if (!stack) stack.reset(pcre2_jit_stack_create(kJitStackStart, kJitStackMax, nullptr));
  if (!stack) throw std::bad_alloc();
  return stack.get();
}

struct FreeCode {
  void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};

struct FreeCompileContext {
  void operator()(pcre2_compile_context* c) const { pcre2_compile_context_free(c); }
};

using OwnedCode = std::unique_ptr<pcre2_code, FreeCode>;

OwnedCode compile_code(const std::string& pattern, uint32_t options) {
  const std::unique_ptr<pcre2_compile_context, FreeCompileContext> compile_context(
      pcre2_compile_context_create(nullptr));
  if (!compile_context) throw std::bad_alloc();
  // \K inside a lookaround compiles, as it did in the earlier engine; the matches it can make
  // (ending before they start, starting before the search) are the callers' to refuse.
  pcre2_set_compile_extra_options(compile_context.get(), PCRE2_EXTRA_ALLOW_LOOKAROUND_BSK);
  int error = 0;
  PCRE2_SIZE error_offset = 0;
  OwnedCode code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               options, &error, &error_offset, compile_context.get()));
  if (!code) {
    if (error == PCRE2_ERROR_HEAP_FAILED) throw std::bad_alloc();
    raise_expression_error();
  }
  return code;
}

bool anchored(const pcre2_code* code) {
  uint32_t all_options = 0;
  pcre2_pattern_info(code, PCRE2_INFO_ALLOPTIONS, &all_options);
  return (all_options & PCRE2_ANCHORED) != 0;
}

std::shared_ptr<const CompiledCode> compile(std::string_view pattern, uint32_t options) {
  bool in_pieces = SearchableInPieces(pattern);
  OwnedCode code = in_pieces ? compile_code(std::string(pattern), options | PCRE2_USE_OFFSET_LIMIT)
                             : compile_code(PatternWithStartCallout(pattern), options);
  // An anchored pattern has one start position: no pieces, no callout.
  if (in_pieces && anchored(code.get())) {
    in_pieces = false;
  } else if (in_pieces && !PieceStarts::Allowed(code.get())) {
    in_pieces = false;
    code = compile_code(PatternWithStartCallout(pattern), options);
  }
  // A pattern opening with (*NO_JIT) "compiles" without machine code.
  std::size_t jit_size = 0;
  const bool jit = pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) == 0 &&
                   pcre2_pattern_info(code.get(), PCRE2_INFO_JITSIZE, &jit_size) == 0 &&
                   jit_size > 0;
  auto compiled = std::make_shared<const CompiledCode>(code.get(), jit, in_pieces);
  code.release();
  return compiled;
}

}  // namespace

CompiledExpression::CompiledExpression(const std::string& pattern, uint32_t options,
                                       std::size_t text_bytes)
    : budget_(std::make_unique<MatchBudget>(text_bytes)) {
  const std::string_view text(pattern.c_str());
  code_ = FindThreadCompiledCode(text, options);
  if (!code_) {
    code_ = compile(text, options);
    KeepThreadCompiledCode(text, options, code_);
  }
  match_data_.reset(pcre2_match_data_create(MatchGroups::kPairs, nullptr));
  context_.reset(pcre2_match_context_create(nullptr));
  if (!match_data_ || !context_) throw std::bad_alloc();
  pcre2_set_heap_limit(context_.get(), kHeapLimitKiB);
  pcre2_set_callout(context_.get(), &MatchBudget::callout, budget_.get());
  if (code_->jit) pcre2_jit_stack_assign(context_.get(), nullptr, thread_jit_stack());
  uint32_t look_behind = 0;
  pcre2_pattern_info(code_->code, PCRE2_INFO_MAXLOOKBEHIND, &look_behind);
  // Two characters more: a line start after "\r\n" and \b read before the furthest look-back.
  look_back_bytes_ = (static_cast<std::size_t>(look_behind) + 2) * kMaxCharacterBytes;
}

bool CompiledExpression::find(std::string_view subject, std::size_t offset, uint32_t options,
                              MatchGroups& groups) const {
  if (budget_->spent_at_search()) raise_expression_error();
  const auto search = [&](std::size_t from, uint32_t with) {
    return pcre2_match(code_->code, reinterpret_cast<PCRE2_SPTR>(subject.data()), subject.size(),
                       from, with, match_data_.get(), context_.get());
  };
  int rc = 0;
  if (!code_->in_pieces || subject.size() - offset <= budget_->piece()) {
    rc = search(offset, options);
  } else {
    // Start positions offset, offset + 1, ... in pieces, each up to its offset limit, the
    // budget looked at between them. A later piece starts where one search would go on,
    // and is no search's start: an empty match is refused only at the first, and the
    // first piece's check of the UTF-8 covered the rest of the subject.
    uint32_t piece_options = options;
    for (std::size_t from = offset, pieces = 0;; ++pieces) {
      const std::size_t piece = budget_->piece();
      const bool last = subject.size() - from <= piece;
      pcre2_set_offset_limit(context_.get(), last ? PCRE2_UNSET : from + piece);
      rc = search(from, piece_options);
      if (rc != PCRE2_ERROR_NOMATCH || last) break;
      // Most searches end in their first piece: the clock is read only after one did not.
      if (pieces == 0 ? budget_->spent_after_first_piece() : budget_->spent_after_piece()) {
        pcre2_set_offset_limit(context_.get(), PCRE2_UNSET);
        raise_expression_error();
      }
      from = code_->piece_starts.after(subject, from + piece);
      piece_options = (options & ~PCRE2_NOTEMPTY_ATSTART) |
                      (code_->piece_starts.utf ? PCRE2_NO_UTF_CHECK : 0);
    }
    pcre2_set_offset_limit(context_.get(), PCRE2_UNSET);
  }
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc == PCRE2_ERROR_NOMEMORY) throw std::bad_alloc();
  // 0: a group beyond the room for 20 was set.
  if (rc <= 0) raise_expression_error();
  groups.offsets = pcre2_get_ovector_pointer(match_data_.get());
  groups.count = rc;
  return true;
}
