// The host's own objects behind the SDK's empty handle classes. A handle pointer handed to
// the plug-in is the address of one of these; `obj` turns it back (a null handle is a host
// failure).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <string>
#include <vector>

#include "api_guard.h"
#include "number.h"
#include "fmx/types.h"

namespace vlhost::rt {

struct QuadObj {
  std::array<char, 4> code{};
};

struct TextObj {
  std::u16string units;
};

struct NumberObj {
  Number number;
};

struct LocaleObj {
  int32_t type = 1;
};

struct Stream {
  std::array<char, 4> type{};
  std::vector<uint8_t> bytes;
};

struct BinaryObj {
  std::vector<Stream> streams;
};

// One value: its native type and whichever of text, number and streams it holds. The text
// and number views are made on demand and live until the value changes.
struct DataObj {
  int32_t type = 0;  // fmx::Data::DataType
  BinaryObj binary;
  mutable TextObj text;
  mutable NumberObj number;
  mutable bool text_ready = true;
  mutable bool number_ready = true;
};

struct DataVectObj {
  std::vector<DataObj> items;
};

// An evaluation environment: the ids of the session and file it belongs to, the file's
// name (empty: the current file) and the parameter of the script it runs in.
struct EnvObj {
  fmx::ptrtype session_id = 0;
  fmx::ptrtype file_id = 0;
  std::u16string file_name;
  std::u16string script_parameter;
};

template <class Obj, class Handle>
Obj& obj_of(Handle* handle) {
  if (!handle) throw HostFailure{};
  return *reinterpret_cast<Obj*>(const_cast<std::remove_const_t<Handle>*>(handle));
}

inline QuadObj& obj(const fmx::QuadChar* h) { return obj_of<QuadObj>(h); }
inline TextObj& obj(const fmx::Text* h) { return obj_of<TextObj>(h); }
inline NumberObj& obj(const fmx::FixPt* h) { return obj_of<NumberObj>(h); }
inline LocaleObj& obj(const fmx::Locale* h) { return obj_of<LocaleObj>(h); }
inline BinaryObj& obj(const fmx::BinaryData* h) { return obj_of<BinaryObj>(h); }
inline DataObj& obj(const fmx::Data* h) { return obj_of<DataObj>(h); }
inline DataVectObj& obj(const fmx::DataVect* h) { return obj_of<DataVectObj>(h); }
inline EnvObj& obj(const fmx::ExprEnv* h) { return obj_of<EnvObj>(h); }

template <class Handle, class Obj>
Handle* handle(Obj* o) {
  return reinterpret_cast<Handle*>(o);
}
template <class Handle, class Obj>
const Handle* handle(const Obj* o) {
  return reinterpret_cast<const Handle*>(o);
}

// Makes a new host object for a constructor function (released by the matching Delete).
// Ownership passes to the caller through the handle.
template <class Handle, class Obj>
Handle* make_handle(Obj value) {
  return handle<Handle>(std::make_unique<Obj>(std::move(value)).release());
}
template <class Obj, class Handle>
void delete_handle(Handle* h) {
  std::unique_ptr<Obj> owner(reinterpret_cast<Obj*>(h));
}

}  // namespace vlhost::rt
