// The host's call structure: a packed little-endian record handed to FMExternCallProc.
// Fields sit at fixed byte offsets; they are read and written by copying bytes, never
// through (possibly misaligned) members.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fmx/types.h"

namespace fmx {

class ExprEnv;
class Text;
class Data;

// Starts a host script: file name, script name, control, parameter; answers a host code.
using StartScriptCall = errcode (*)(const Text* file_name, const Text* script_name,
                                    uint8_t control, const Data* parameter);
// Fills the environment with the host's current one; answers a host code.
using CurrentEnvCall = errcode (*)(ExprEnv* env);

#pragma pack(push, 1)
struct ExternCallStruct {
  int16_t interface_version;  // 0
  uint8_t reserved_2[13];     // 2
  uint8_t message;            // 15
  uint8_t reserved_16;        // 16
  uint8_t parameter1;         // 17
  uint64_t parameter2;        // 18
  uint64_t parameter3;        // 26
  uint64_t reserved_34;       // 34
  uint64_t result;            // 42
  uint64_t reserved_50;       // 50
  uint64_t start_script;      // 58: StartScriptCall
  uint64_t current_env;       // 66: CurrentEnvCall
};
#pragma pack(pop)

namespace call_field {
constexpr std::size_t kInterfaceVersion = 0;
constexpr std::size_t kMessage = 15;
constexpr std::size_t kParameter1 = 17;
constexpr std::size_t kParameter2 = 18;
constexpr std::size_t kParameter3 = 26;
constexpr std::size_t kResult = 42;
constexpr std::size_t kStartScript = 58;
constexpr std::size_t kCurrentEnv = 66;
}  // namespace call_field

static_assert(offsetof(ExternCallStruct, interface_version) == call_field::kInterfaceVersion);
static_assert(offsetof(ExternCallStruct, message) == call_field::kMessage);
static_assert(offsetof(ExternCallStruct, parameter1) == call_field::kParameter1);
static_assert(offsetof(ExternCallStruct, parameter2) == call_field::kParameter2);
static_assert(offsetof(ExternCallStruct, parameter3) == call_field::kParameter3);
static_assert(offsetof(ExternCallStruct, result) == call_field::kResult);
static_assert(offsetof(ExternCallStruct, start_script) == call_field::kStartScript);
static_assert(offsetof(ExternCallStruct, current_env) == call_field::kCurrentEnv);
static_assert(sizeof(ExternCallStruct) == 74);
static_assert(sizeof(void*) == 8, "pointer-sized fields are 64-bit");

// Messages.
enum Message : uint8_t {
  kMessageInit = 0,
  kMessageIdle = 1,
  kMessageShutdown = 4,
  kMessageGetString = 7,
};
constexpr uint8_t kIdleUnsafe = 4;   // idle level at which nothing may be done
constexpr uint64_t kInitAnswer = 62;  // the plug-in's answer to a successful init

template <typename T>
T load_field(const ExternCallStruct& s, std::size_t offset) noexcept {
  T value;
  std::memcpy(&value, reinterpret_cast<const unsigned char*>(&s) + offset, sizeof value);
  return value;
}

template <typename T>
void store_field(ExternCallStruct& s, std::size_t offset, T value) noexcept {
  std::memcpy(reinterpret_cast<unsigned char*>(&s) + offset, &value, sizeof value);
}

}  // namespace fmx

// The one symbol a plug-in exports.
using FMExternCallProcPtr = void (*)(fmx::ExternCallStruct* call);
