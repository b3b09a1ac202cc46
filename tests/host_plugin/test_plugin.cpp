// A small plug-in for testing the host alone: registers a few functions and a script step
// that exercise values, re-entrant evaluation, SQL, scripts and the environment.
#include <string>

#include "fmx/fmx.h"

namespace {

// Set at the start of each message and read by init, get_string, script and env_ids. The last two
// run as external functions, after the message that set it has returned, so the host must keep the
// struct alive between messages.
fmx::ExternCallStruct* g_call = nullptr;
// fail writes it and last_error reads it, so a code can be read back only on the thread that
// failed.
thread_local fmx::errcode g_last_error = 0;

// Registration and removal both go by these numbers, so each must stay unique among the functions.
constexpr int16_t kEcho = 1, kAdd = 2, kNumber = 3, kEval = 4, kFail = 5, kSql = 6, kScript = 7,
                  kEnv = 8, kContainer = 9, kLastError = 10, kStep = 100;

void set_text(fmx::Data& result, const std::string& utf8) {
  fmx::TextUniquePtr t;
  t->Assign(utf8.c_str(), fmx::Text::kEncoding_UTF8);
  fmx::LocaleUniquePtr locale;
  result.SetAsText(*t, *locale);
}

// A container is passed on as binary data, since its text form would lose the streams. Other
// values travel as text with their native type beside it, so a number does not come back marked as
// text.
fmx::errcode echo(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  const fmx::Data& first = args.At(0);
  if (first.GetNativeType() == fmx::Data::kDTBinary) {
    result.SetBinaryData(first.GetBinaryData());
  } else {
    fmx::LocaleUniquePtr locale;
    result.SetAsText(first.GetAsText(), *locale, first.GetNativeType());
  }
  return 0;
}

// The sum is formed in double, so decimal digits beyond its precision are lost.
fmx::errcode add(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  fmx::FixPtUniquePtr sum;
  sum->AssignDouble(args.AtAsNumber(0).AsFloat() + args.AtAsNumber(1).AsFloat());
  result.SetAsNumber(*sum);
  return 0;
}

// Answers the number the host passed in rather than a constant, which shows whether the host hands
// over the registered one: 3 for TP_Number.
fmx::errcode number(int16_t id, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data& result) {
  fmx::FixPtUniquePtr n(id, 0);
  result.SetAsNumber(*n);
  return 0;
}

// Calls back into the host while the host is still inside this call. The code of the inner
// evaluation becomes this function's own code.
fmx::errcode eval(int16_t, const fmx::ExprEnv& env, const fmx::DataVect& args, fmx::Data& result) {
  return env.Evaluate(args.AtAsText(0), result);
}

// Fails with the code given (default 7); the thread's last error becomes 1000 + code.
fmx::errcode fail(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data&) {
  const auto code = args.Size() > 0 ? static_cast<fmx::errcode>(args.AtAsNumber(0).AsLong()) : 7;
  g_last_error = static_cast<fmx::errcode>(1000 + code);
  return code;
}

// Nothing clears the value on success: after TP_Fail ( 5 ) this gives 1005 until the next failure
// on the same thread.
fmx::errcode last_error(int16_t, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data& result) {
  fmx::FixPtUniquePtr n(g_last_error, 0);
  result.SetAsNumber(*n);
  return 0;
}

// TP_Container ( name ; content ; type ; width ; height ): a container of the content's text.
fmx::errcode container(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  fmx::BinaryDataUniquePtr b;
  b->AddFNAMData(args.AtAsText(0));
  // Width and height are used only as a pair; with four arguments the width alone is ignored.
  if (args.Size() > 4) {
    b->AddSIZEData(static_cast<int16_t>(args.AtAsNumber(3).AsLong()),
                   static_cast<int16_t>(args.AtAsNumber(4).AsLong()));
  }
  std::string type = "FILE";
  if (args.Size() > 2) {
    // Four type characters and a terminating zero.
    char t[5] = {};
    args.AtAsText(2).GetBytes(t, 5);
    type = t;
  }
  // The quad below reads exactly four characters, so a short type is padded: "PNG" becomes "PNG ".
  type.resize(4, ' ');
  const fmx::Text& content = args.AtAsText(1);
  // Four bytes for each character are enough for UTF-8, and one more holds the terminating zero:
  // three characters get 13 bytes.
  std::string bytes(content.GetSize() * 4 + 1, '\0');
  content.GetBytes(bytes.data(), static_cast<uint32_t>(bytes.size()), 0, fmx::kSizeEnd,
                   fmx::Text::kEncoding_UTF8);
  // Drops the unused tail, so the stream's length is that of the text. The cut is at the first
  // zero byte, so content holding a zero character ends there.
  bytes.resize(std::char_traits<char>::length(bytes.c_str()));
  fmx::QuadCharUniquePtr q(type[0], type[1], type[2], type[3]);
  b->Add(*q, static_cast<uint32_t>(bytes.size()), bytes.data());
  result.SetBinaryData(*b);
  return 0;
}

// Takes the statement, then an optional file name, then the statement's parameters from the third
// argument on. Columns are parted by "|" and rows by a carriage return, so two rows of two give
// "a|b\rc|d".
fmx::errcode sql(int16_t, const fmx::ExprEnv& env, const fmx::DataVect& args, fmx::Data& result) {
  fmx::TextUniquePtr file;
  if (args.Size() > 1) file->SetText(args.AtAsText(1));
  fmx::DataVectUniquePtr params;
  for (uint32_t i = 2; i < args.Size(); ++i) params->PushBack(args.At(i));
  return env.ExecuteFileSQLTextResult(args.AtAsText(0), *file, *params, result, '|', '\r');
}

// The host's function is reached through an address in the call struct, loaded anew at each call.
// The script's parameter is optional, and null stands for a missing one.
fmx::errcode script(int16_t, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data&) {
  const auto start = reinterpret_cast<fmx::StartScriptCall>(
      fmx::load_field<uint64_t>(*g_call, fmx::call_field::kStartScript));
  fmx::TextUniquePtr file;
  return start(file.get(), &args.AtAsText(0), 3, args.Size() > 1 ? &args.At(1) : nullptr);
}

fmx::errcode env_ids(int16_t, const fmx::ExprEnv&, const fmx::DataVect&, fmx::Data& result) {
  const auto current = reinterpret_cast<fmx::CurrentEnvCall>(
      fmx::load_field<uint64_t>(*g_call, fmx::call_field::kCurrentEnv));
  fmx::ExprEnvUniquePtr env;
  // The ids are read only after the host has filled the environment; its error code is passed on
  // otherwise.
  if (const fmx::errcode code = current(env.get())) return code;
  set_text(result, std::to_string(env->SessionID()) + " " + std::to_string(env->FileID()));
  return 0;
}

// Reports what arrived, for example "step 100 with 2" for two parameters.
fmx::errcode step(int16_t id, const fmx::ExprEnv&, const fmx::DataVect& args, fmx::Data& result) {
  set_text(result, "step " + std::to_string(id) + " with " + std::to_string(args.Size()));
  return 0;
}

struct Entry {
  int16_t number;
  const char* name;
  int16_t min, max;
  uint32_t flags;
  fmx_ExtPluginType function;
};

// init and shutdown both walk this table, so a function added here is registered and removed
// without further changes. The maximum of -1 for TP_SQL leaves the number of parameters open.
const Entry kEntries[] = {
    {kEcho, "TP_Echo", 1, 1, 0xFF00, echo},      {kAdd, "TP_Add", 2, 2, 0xFF00, add},
    {kNumber, "TP_Number", 0, 0, 0, number},     {kEval, "TP_Eval", 1, 1, 0xFF00, eval},
    {kFail, "TP_Fail", 0, 1, 0xFF00, fail},      {kSql, "TP_SQL", 1, -1, 0xFF00, sql},
    {kScript, "TP_Script", 1, 2, 0xFF00, script}, {kEnv, "TP_Env", 0, 0, 0xFF00, env_ids},
    {kContainer, "TP_Container", 2, 5, 0xFF00, container},
    {kLastError, "VL_GetLastError", 0, 0, 0xFF00, last_error},
};

void init() {
  fmx::QuadCharUniquePtr id('T', 's', 'T', 'P');
  const int16_t version = fmx::load_field<int16_t>(*g_call, fmx::call_field::kInterfaceVersion);
  for (const Entry& e : kEntries) {
    fmx::TextUniquePtr name, prototype, description;
    name->Assign(e.name);
    prototype->Assign((std::string(e.name) + " ( x )").c_str());
    description->Assign("A test function.");
    // The extended call also takes a description. Hosts with a lower interface version get the
    // older call, which has none.
    if (version >= 56) {
      fmx::ExprEnv::RegisterExternalFunctionEx(*id, e.number, *name, *prototype, *description,
                                               e.min, e.max, e.flags, e.function);
    } else {
      fmx::ExprEnv::RegisterExternalFunction(*id, e.number, *name, *prototype, e.min, e.max,
                                             e.flags, e.function);
    }
  }
  fmx::TextUniquePtr name, definition, description;
  name->Assign("TP_Step");
  definition->Assign("<PluginStep></PluginStep>");
  fmx::ExprEnv::RegisterScriptStep(*id, kStep, *name, *definition, *description, 0, step);
  // Written last, so an exception in any registration above leaves the result field without the
  // success answer.
  fmx::store_field<uint64_t>(*g_call, fmx::call_field::kResult, fmx::kInitAnswer);
}

// Must use the same plug-in id and numbers as init, as these are all that identify an entry.
void shutdown() {
  fmx::QuadCharUniquePtr id('T', 's', 'T', 'P');
  for (const Entry& e : kEntries) fmx::ExprEnv::UnRegisterExternalFunction(*id, e.number);
  fmx::ExprEnv::UnRegisterScriptStep(*id, kStep);
}

// Gives the same text whichever string the host asks for.
void get_string() {
  const std::u16string text = u"Test plug-in";
  const auto capacity = fmx::load_field<uint64_t>(*g_call, fmx::call_field::kParameter3);
  // For this message the result field holds the address of the host's buffer, where init writes
  // its answer.
  auto* buffer =
      reinterpret_cast<char16_t*>(fmx::load_field<uint64_t>(*g_call, fmx::call_field::kResult));
  // One character and the terminating zero need two units. The test also keeps capacity - 1 from
  // wrapping round at zero. A capacity of 5 gives "Test" and the zero.
  if (!buffer || capacity < 2) return;
  const std::size_t n = std::min<std::size_t>(text.size(), capacity - 1);
  text.copy(buffer, n);
  buffer[n] = u'\0';
}

}  // namespace

// The call pointer is stored before the dispatch because the handlers read it. Exceptions stop
// here, as they must not pass through the C interface into the host.
extern "C" __attribute__((visibility("default"))) void FMExternCallProc(fmx::ExternCallStruct* call) {
  g_call = call;
  try {
    switch (fmx::load_field<uint8_t>(*call, fmx::call_field::kMessage)) {
      case fmx::kMessageInit: init(); break;
      case fmx::kMessageShutdown: shutdown(); break;
      case fmx::kMessageGetString: get_string(); break;
      default: break;
    }
  } catch (...) {
    // A failed host call ends the message; init then answers nothing.
  }
}
