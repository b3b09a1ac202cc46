#include "core/scripting/javascript.h"

#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include <duktape.h>

#include "platform/linux/wide_text.h"

// Duktape reports errors by longjmp. No C++ object with a destructor may live in a frame
// that such a jump passes, and no C++ exception may pass a duktape frame: every function
// the engine calls keeps only trivial locals while it calls the engine, and runs host work
// inside run_host_work, which catches everything.

namespace {

struct HeapDeleter {
  void operator()(duk_context* ctx) const noexcept { duk_destroy_heap(ctx); }
};
using HeapOwner = std::unique_ptr<duk_context, HeapDeleter>;

// Everything one evaluation shares with the engine's callbacks (the heap's user data).
struct Evaluation {
  Evaluation(std::string_view script, JavaScriptHost& host, std::size_t limit)
      : script(script), host(host), limit(limit) {}

  std::string_view script;
  JavaScriptHost& host;
  std::size_t limit;          // bytes the heap may hold once it is set up
  std::size_t in_use = 0;
  bool capped = false;        // duktape cannot create a heap that runs out of memory
  bool refused = false;       // an allocation was refused: the heap ran out of memory
  std::exception_ptr failure; // the first exception of a host call from the script
  std::string text;           // strings handed to the engine live here, outside its frames
  std::jmp_buf fatal_exit;
  HeapOwner heap;             // last: destroyed first, while the counters above still live
};

// Allocation with a cap. Each block carries its size in front of it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t& block_size(void* block) { return *static_cast<std::size_t*>(block); }

bool may_grow(Evaluation& ev, std::size_t by) {
  if (ev.capped && (ev.in_use > ev.limit || by > ev.limit - ev.in_use)) {
    ev.refused = true;
    return false;
  }
  return true;
}

void* heap_alloc(void* udata, duk_size_t size) {
  auto& ev = *static_cast<Evaluation*>(udata);
  if (size == 0 || !may_grow(ev, size) || size > SIZE_MAX - kHeader) return nullptr;
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) {
    ev.refused = true;
    return nullptr;
  }
  block_size(block) = size;
  ev.in_use += size;
  return static_cast<char*>(block) + kHeader;
}

void heap_free(void* udata, void* ptr) {
  if (ptr == nullptr) return;
  auto& ev = *static_cast<Evaluation*>(udata);
  void* block = static_cast<char*>(ptr) - kHeader;
  ev.in_use -= block_size(block);
  std::free(block);
}

void* heap_realloc(void* udata, void* ptr, duk_size_t size) {
  if (ptr == nullptr) return heap_alloc(udata, size);
  if (size == 0) {
    heap_free(udata, ptr);
    return nullptr;
  }
  auto& ev = *static_cast<Evaluation*>(udata);
  void* block = static_cast<char*>(ptr) - kHeader;
  std::size_t old_size = block_size(block);
  if (size > old_size && !may_grow(ev, size - old_size)) return nullptr;
  if (size > SIZE_MAX - kHeader) return nullptr;
  void* moved = std::realloc(block, size + kHeader);
  if (moved == nullptr) {
    ev.refused = true;
    return nullptr;
  }
  block_size(moved) = size;
  ev.in_use = ev.in_use - old_size + size;
  return static_cast<char*>(moved) + kHeader;
}

// An error outside any protected call. Returning would make duktape abort the process, so
// leave the engine for good; the heap is not safe to touch afterwards.
[[noreturn]] void heap_fatal(void* udata, const char*) {
  std::longjmp(static_cast<Evaluation*>(udata)->fatal_exit, 1);
}

Evaluation& evaluation_of(duk_context* ctx) {
  duk_memory_functions functions;
  duk_get_memory_functions(ctx, &functions);
  return *static_cast<Evaluation*>(functions.udata);
}

// Runs host work for a native function. False when it raised, now or in an earlier call
// of this evaluation: the exception is kept and the script is stopped with an error.
template <class Work>
bool run_host_work(Evaluation& ev, Work&& work) noexcept {
  if (ev.failure) return false;
  try {
    work();
    return true;
  } catch (...) {
    ev.failure = std::current_exception();
    return false;
  }
}

std::string to_utf8(const char* s, duk_size_t size) {
  return utf8_from_engine_text(std::string_view(s, size));
}

duk_ret_t js_script_execute(duk_context* ctx) {
  duk_size_t script_size, file_size, parameter_size;
  const char* script = duk_require_lstring(ctx, 0, &script_size);
  const char* file = duk_require_lstring(ctx, 1, &file_size);
  const char* parameter = duk_require_lstring(ctx, 2, &parameter_size);
  Evaluation& ev = evaluation_of(ctx);
  int code = 0;
  bool done = run_host_work(ev, [&] {
    code = ev.host.script_execute(to_utf8(script, script_size), to_utf8(file, file_size),
                                  to_utf8(parameter, parameter_size));
  });
  if (!done) return DUK_RET_ERROR;
  duk_push_int(ctx, code);
  return 1;
}

duk_ret_t js_evaluate_calculation(duk_context* ctx) {
  duk_size_t size;
  const char* calculation = duk_require_lstring(ctx, 0, &size);
  Evaluation& ev = evaluation_of(ctx);
  bool done = run_host_work(
      ev, [&] { ev.text = ev.host.evaluate_calculation(to_utf8(calculation, size)); });
  if (!done) return DUK_RET_ERROR;
  duk_push_lstring(ctx, ev.text.data(), ev.text.size());
  return 1;
}

// Protected: the globals, then the script as eval code; leaves the completion value.
duk_ret_t set_up_and_evaluate(duk_context* ctx, void* udata) {
  const auto& ev = *static_cast<const Evaluation*>(udata);
  duk_push_global_object(ctx);
  duk_push_c_function(ctx, js_script_execute, 3);
  duk_put_prop_string(ctx, -2, "VL_ScriptExecute");
  duk_push_c_function(ctx, js_evaluate_calculation, 1);
  duk_put_prop_string(ctx, -2, "VL_Evaluate_FileMaker_Calculation");
  duk_pop(ctx);
  duk_push_lstring(ctx, ev.script.data(), ev.script.size());
  duk_eval(ctx);
  return 1;
}

// Protected: the value on the stack top as a string.
duk_ret_t convert_to_string(duk_context* ctx, void*) {
  duk_to_string(ctx, -1);
  return 1;
}

enum class Outcome { completed, threw, no_heap, fatal };

// Copies the final string into ev.text. Locals stay trivial: see the note at the top.
Outcome run_engine(Evaluation& ev) {
  if (setjmp(ev.fatal_exit) != 0) {
    ev.heap.release();  // deliberately abandoned: destroying it after a fatal error is unsafe
    return Outcome::fatal;
  }
  ev.heap.reset(duk_create_heap(heap_alloc, heap_realloc, heap_free, &ev, heap_fatal));
  duk_context* ctx = ev.heap.get();
  if (ctx == nullptr) return Outcome::no_heap;
  ev.capped = true;

  duk_int_t status = duk_safe_call(ctx, set_up_and_evaluate, &ev, 0, 1);
  duk_safe_call(ctx, convert_to_string, nullptr, 1, 1);
  duk_size_t size = 0;
  const char* s = duk_get_lstring(ctx, -1, &size);
  ev.text.assign(s == nullptr ? "" : s, s == nullptr ? 0 : size);
  duk_pop(ctx);
  ev.heap.reset();
  return status == DUK_EXEC_SUCCESS ? Outcome::completed : Outcome::threw;
}

}  // namespace

std::string Evaluate_JavaScript(const std::string& script, JavaScriptHost& host,
                                std::size_t heap_limit) {
  Evaluation ev(script, host, heap_limit);
  Outcome outcome = run_engine(ev);
  if (ev.failure) std::rethrow_exception(ev.failure);
  switch (outcome) {
    case Outcome::no_heap:
      throw std::bad_alloc();
    case Outcome::fatal:
      if (ev.refused) throw std::bad_alloc();
      throw std::runtime_error("JavaScript engine failure");
    case Outcome::threw:
      // An error caused by a refused allocation is the heap's failure, not the script's.
      if (ev.refused) throw std::bad_alloc();
      break;
    case Outcome::completed:
      break;
  }
  return utf8_from_engine_text(ev.text);
}

std::string utf8_from_engine_text(std::string_view text) {
  auto surrogate = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i + 2 < text.size() && static_cast<unsigned char>(text[i]) == 0xED &&
           static_cast<unsigned char>(text[i + 1]) >= low &&
           static_cast<unsigned char>(text[i + 1]) <= high &&
           (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80;
  };
  auto unit = [&](std::size_t i) {
    return ((static_cast<unsigned char>(text[i]) & 0x0Fu) << 12) |
           ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
           (static_cast<unsigned char>(text[i + 2]) & 0x3Fu);
  };
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (surrogate(i, 0xA0, 0xAF) && surrogate(i + 3, 0xB0, 0xBF)) {
      AppendUTF8(0x10000 + ((unit(i) - 0xD800) << 10) + (unit(i + 3) - 0xDC00), out);
      i += 6;
    } else {
      out += text[i++];
    }
  }
  return out;
}
