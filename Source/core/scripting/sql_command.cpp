#include "core/scripting/sql_command.h"

#include <algorithm>
#include <memory>
#include <new>

#include "core/errors.h"
#include "core/host_bridge.h"
#include "core/record_error.h"
#include "core/thread_state.h"

std::atomic<VLSQLCommand*> g_ddl_command{nullptr};

namespace {

// A command still pending when the library is unloaded is destroyed without running.
struct PendingCommandCleanup {
  ~PendingCommandCleanup() { std::unique_ptr<VLSQLCommand>(g_ddl_command.exchange(nullptr)); }
} const pending_command_cleanup;

uint16_t first_unit(const fmx::Text& text) {
  if (text.GetSize() == 0) return 0;
  fmx::unichar16 unit = 0;
  text.GetUnicode(&unit, 0, 1);
  return unit;
}

bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view upper_word) {
  if (text.size() < upper_word.size()) return false;
  for (std::size_t i = 0; i < upper_word.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    if (c != upper_word[i]) return false;
  }
  return true;
}

}  // namespace

bool is_ddl_query(std::u16string_view start) noexcept {
  return starts_with_ignoring_case(start, u"ALTER") ||
         starts_with_ignoring_case(start, u"CREATE") || starts_with_ignoring_case(start, u"DROP");
}

VLSQLCommand::VLSQLCommand(const fmx::Text& expression, const fmx::Text& file_name) {
  expression_->SetText(expression);
  file_name_->SetText(file_name);
}

void VLSQLCommand::set_column_separator(const fmx::Text& text) {
  column_separator_ = first_unit(text);
}

void VLSQLCommand::set_row_separator(const fmx::Text& text) { row_separator_ = first_unit(text); }

bool VLSQLCommand::is_ddl_command() const {
  constexpr uint32_t kLongestWord = 6;  // CREATE
  char16_t start[kLongestWord] = {};
  const uint32_t size = std::min(expression_->GetSize(), kLongestWord);
  expression_->GetUnicode(reinterpret_cast<fmx::unichar16*>(start), 0, size);
  return is_ddl_query(std::u16string_view(start, size));
}

void VLSQLCommand::execute(const fmx::ExprEnv& environment) {
  const bool ddl = is_ddl_command();
  if (ddl && !deferred_) {
    auto copy = std::make_unique<VLSQLCommand>(*expression_, *file_name_);
    copy->deferred_ = true;
    std::unique_ptr<VLSQLCommand> replaced(g_ddl_command.exchange(copy.release()));
    return;
  }
  const fmx::errcode code = environment.ExecuteFileSQLTextResult(
      *expression_, *file_name_, *parameters_, *result_, column_separator_, row_separator_);
  if (ddl)
    g_last_ddl_error = code;
  else
    set_call_error(code);
}

void VLSQLCommand::execute() noexcept {
  try {
    execute(*current_environment());
  } catch (const std::bad_alloc&) {
    g_last_ddl_error = vl_code::kOutOfMemory;
  } catch (...) {
    g_last_ddl_error = vl_code::kFailed;
  }
}

fmx::TextUniquePtr VLSQLCommand::get_text_result() const {
  fmx::TextUniquePtr text;
  if (!deferred_) text->SetText(result_->GetAsText());
  return text;
}
