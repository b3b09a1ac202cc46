// A Perl-compatible expression compiled with libpcre: matched by PCRE's JIT where it takes
// the pattern (its stack on the heap), otherwise by the interpreter with a recursion limit
// that fits the calling thread's stack. The library's match limit holds for both.
#pragma once

#include <pcre.h>

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// The groups of one match, as the library reports them: pairs of offsets into the subject
// searched, -1 for a group that did not take part. Room for the whole match and 20 groups;
// a match with more groups is an error, as in the library's C++ wrapper.
struct MatchGroups {
  static constexpr int kSlots = 63;
  std::array<int, kSlots> offsets{};
  int count = 0;  // groups set, the whole match included

  std::size_t start(int group = 0) const { return static_cast<std::size_t>(offsets[2 * group]); }
  std::size_t end(int group = 0) const { return static_cast<std::size_t>(offsets[2 * group + 1]); }
  bool took_part(int group) const { return offsets[2 * group] >= 0; }
};

class CompiledExpression {
 public:
  // pattern up to its first zero byte; options are libpcre's compile options. A pattern
  // that does not compile raises VLPlugin_Exception -1.
  CompiledExpression(const std::string& pattern, int options);

  // The first match in subject at or after offset, with match options (such as
  // PCRE_NOTEMPTY); false when there is none. An engine failure (its match limit, the
  // stack limit, a subject over 2 GiB) raises VLPlugin_Exception -1.
  bool find(std::string_view subject, std::size_t offset, int options, MatchGroups& groups) const;

  // Bytes before the start of a search that the pattern can look at (lookbehinds, \b, the
  // newline before a line start), with room for characters of up to 4 bytes.
  std::size_t look_back_bytes() const { return look_back_bytes_; }
  bool uses_jit() const { return jit_; }

 private:
  struct FreePattern {
    void operator()(pcre* p) const { pcre_free(p); }
  };
  struct FreeStudy {
    void operator()(pcre_extra* e) const { pcre_free_study(e); }
  };
  struct FreeJitStack {
    void operator()(pcre_jit_stack* s) const { pcre_jit_stack_free(s); }
  };

  std::unique_ptr<pcre, FreePattern> pattern_;
  std::unique_ptr<pcre_extra, FreeStudy> study_;
  std::unique_ptr<pcre_jit_stack, FreeJitStack> jit_stack_;
  std::size_t look_back_bytes_ = 0;
  bool jit_ = false;
};
