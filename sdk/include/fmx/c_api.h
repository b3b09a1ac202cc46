// The host's plain function interface. Every function ends in a status out-parameter
// (fmx/types.h). The host defines them all; the plug-in leaves them undefined and is
// linked against them by the loader.
#pragma once

#include <cstdint>

#include "fmx/types.h"

extern "C" {

// QuadChar: a four-character code.
fmx::QuadChar* FM_QuadChar_Constructor1(fmx::status_t* st);
// The characters go in reading order: 'F', 'N', 'A', 'M' gives the type code FNAM.
fmx::QuadChar* FM_QuadChar_Constructor2(char c0, char c1, char c2, char c3, fmx::status_t* st);
// Makes a second object from source, which needs its own FM_QuadChar_Delete.
fmx::QuadChar* FM_QuadChar_Constructor3(const fmx::QuadChar* source, fmx::status_t* st);
void FM_QuadChar_Delete(fmx::QuadChar* self, fmx::status_t* st);
void FM_QuadChar_Assign(fmx::QuadChar* self, const fmx::QuadChar* source, fmx::status_t* st);
// The result is unsigned, so a character with the byte value 0xFF reads back as 255, not as -1 as
// it could through a signed char.
uint8_t FM_QuadChar_At(const fmx::QuadChar* self, int32_t index, fmx::status_t* st);
bool FM_QuadChar_Equals(const fmx::QuadChar* self, const fmx::QuadChar* other, fmx::status_t* st);

// Text: a sequence of UTF-16 units (may hold U+0000 and lone surrogates).
fmx::Text* FM_Text_Constructor1(fmx::status_t* st);
// Takes back what FM_Text_Constructor1 returned. The wrapper's destroy() calls this and ignores
// the status.
void FM_Text_Delete(fmx::Text* self, fmx::status_t* st);
// Counts UTF-16 units, not characters or bytes: U+1F600 is a surrogate pair and counts as 2. This
// is also the number of uint16_t elements needed to fetch the whole text with FM_Text_GetUnicode.
uint32_t FM_Text_GetSize(const fmx::Text* self, fmx::status_t* st);
// Assigns NUL-terminated bytes in the given encoding (0 native/Latin-1, 1 UTF-8).
void FM_Text_Assign(fmx::Text* self, const char* s, int32_t encoding, fmx::status_t* st);
// length counts bytes, not characters, so "é" in UTF-8 needs 2. With the length given, the input
// needs no terminator and can contain a NUL byte, at which FM_Text_Assign would stop.
void FM_Text_AssignWithLength(fmx::Text* self, const char* s, uint32_t length, int32_t encoding,
                              fmx::status_t* st);
// wchar_t is 2 bytes on Windows and usually 4 on macOS and Linux, so this is not interchangeable
// with the fixed 16-bit form below.
void FM_Text_AssignWide(fmx::Text* self, const wchar_t* s, fmx::status_t* st);
// No length is passed, so the units must end in a zero unit; text that contains U+0000 needs the
// form with a length.
void FM_Text_AssignUnicode(fmx::Text* self, const uint16_t* s, fmx::status_t* st);
// length counts 16-bit units, so a buffer's byte size has to be halved first.
void FM_Text_AssignUnicodeWithLength(fmx::Text* self, const uint16_t* s, uint32_t length,
                                     fmx::status_t* st);
// Replaces the text by the units [position, position + size) of source.
void FM_Text_SetText(fmx::Text* self, const fmx::Text* source, uint32_t position, uint32_t size,
                     fmx::status_t* st);
// position and size select from source, not from self: position 2 and size 3 of "abcdef" append
// "cde".
void FM_Text_AppendText(fmx::Text* self, const fmx::Text* source, uint32_t position, uint32_t size,
                        fmx::status_t* st);
// Here the range lies in self: position 1 and size 2 turn "abcd" into "ad". The wrapper passes
// fmx::kSizeEnd when no size is given.
void FM_Text_DeleteText(fmx::Text* self, uint32_t position, uint32_t size, fmx::status_t* st);
// Copies units [position, position + size) into buffer (no terminator is added).
void FM_Text_GetUnicode(const fmx::Text* self, uint16_t* buffer, uint32_t position, uint32_t size,
                        fmx::status_t* st);
// Writes at most buffer_size bytes of units [position, position + size) in the encoding.
void FM_Text_GetBytes(const fmx::Text* self, char* buffer, uint32_t buffer_size, uint32_t position,
                      uint32_t size, int32_t encoding, fmx::status_t* st);
// Position of the first occurrence of other at or after position, or fmx::kSizeEnd.
uint32_t FM_Text_Find(const fmx::Text* self, const fmx::Text* other, uint32_t position,
                      fmx::status_t* st);
// Compare the result with fmx::kSizeEnd before using it as a position. To look for further
// matches, start past the last hit, because a search includes its start position.
uint32_t FM_Text_FindIgnoringCase(const fmx::Text* self, const fmx::Text* other, uint32_t position,
                                  fmx::status_t* st);

// FixPt: the host's decimal number.
fmx::FixPt* FM_FixPt_Constructor1(int32_t value, int32_t precision, fmx::status_t* st);
void FM_FixPt_Delete(fmx::FixPt* self, fmx::status_t* st);
void FM_FixPt_AssignInt(fmx::FixPt* self, int32_t value, fmx::status_t* st);
// For whole numbers beyond int32_t, such as 3000000000, which FM_FixPt_AssignInt cannot receive
// intact.
void FM_FixPt_AssignInt64(fmx::FixPt* self, int64_t value, fmx::status_t* st);
// The argument is already binary, so 0.1 arrives rounded, and whole numbers above 2^53 may have
// changed: 9007199254740993 becomes 9007199254740992. Use the 64-bit integer form for those.
void FM_FixPt_AssignDouble(fmx::FixPt* self, double value, fmx::status_t* st);
// Goes from one host number to another without a stop at int or double, so neither type's limits
// apply on the way.
void FM_FixPt_AssignFixPt(fmx::FixPt* self, const fmx::FixPt* source, fmx::status_t* st);
int32_t FM_FixPt_AsLong(const fmx::FixPt* self, fmx::status_t* st);
int64_t FM_FixPt_AsLong64(const fmx::FixPt* self, fmx::status_t* st);
// A double carries about 15 to 17 significant decimal digits, so a longer decimal number is
// rounded on the way out.
double FM_FixPt_AsFloat(const fmx::FixPt* self, fmx::status_t* st);
int32_t FM_FixPt_GetPrecision(const fmx::FixPt* self, fmx::status_t* st);
void FM_FixPt_SetPrecision(fmx::FixPt* self, int32_t precision, fmx::status_t* st);

// Locale.
fmx::Locale* FM_Locale_Constructor1(int32_t type, fmx::status_t* st);
void FM_Locale_Delete(fmx::Locale* self, fmx::status_t* st);

// BinaryData: an ordered list of typed streams.
fmx::BinaryData* FM_BinaryData_Constructor1(fmx::status_t* st);
// Builds a new container from source; both then need their own FM_BinaryData_Delete.
fmx::BinaryData* FM_BinaryData_Constructor2(const fmx::BinaryData* source, fmx::status_t* st);
void FM_BinaryData_Delete(fmx::BinaryData* self, fmx::status_t* st);
int32_t FM_BinaryData_GetCount(const fmx::BinaryData* self, fmx::status_t* st);
int32_t FM_BinaryData_GetIndex(const fmx::BinaryData* self, const fmx::QuadChar* type,
                               fmx::status_t* st);
// The sum is reported in 32 bits, so it cannot express more than 4294967295 bytes.
uint32_t FM_BinaryData_GetTotalSize(const fmx::BinaryData* self, fmx::status_t* st);
// The type is written into an existing QuadChar, so the caller creates one first and can reuse it
// for the next index.
void FM_BinaryData_GetType(const fmx::BinaryData* self, int32_t index, fmx::QuadChar* type,
                           fmx::status_t* st);
uint32_t FM_BinaryData_GetSize(const fmx::BinaryData* self, int32_t index, fmx::status_t* st);
// offset and amount allow reading in pieces. For a 10-byte stream in steps of 4, ask for (0, 4),
// (4, 4) and then (8, 2): the last amount must be cut short, since reading past the end fails.
fmx::errcode FM_BinaryData_GetData(const fmx::BinaryData* self, int32_t index, uint32_t offset,
                                   uint32_t amount, void* buffer, fmx::status_t* st);
// Failure can arrive in two ways, as the returned errcode or through st. The wrapper throws only
// for st, so its callers still have to look at the errcode.
fmx::errcode FM_BinaryData_Add(fmx::BinaryData* self, const fmx::QuadChar* type, uint32_t amount,
                               const void* buffer, fmx::status_t* st);
bool FM_BinaryData_Remove(fmx::BinaryData* self, const fmx::QuadChar* type, fmx::status_t* st);
void FM_BinaryData_RemoveAll(fmx::BinaryData* self, fmx::status_t* st);
fmx::errcode FM_BinaryData_AddFNAMData(fmx::BinaryData* self, const fmx::Text* file_name,
                                       fmx::status_t* st);
fmx::errcode FM_BinaryData_GetFNAMData(const fmx::BinaryData* self, fmx::Text* file_name,
                                       fmx::status_t* st);
// Both sizes are int16_t, so a side longer than 32767 cannot be passed unchanged.
fmx::errcode FM_BinaryData_AddSIZEData(fmx::BinaryData* self, int16_t width, int16_t height,
                                       fmx::status_t* st);
fmx::errcode FM_BinaryData_GetSIZEData(const fmx::BinaryData* self, int16_t* width,
                                       int16_t* height, fmx::status_t* st);

// Data: one host value with its native type (fmx::Data::DataType).
fmx::Data* FM_Data_Constructor1(fmx::status_t* st);
void FM_Data_Delete(fmx::Data* self, fmx::status_t* st);
bool FM_Data_IsEmpty(const fmx::Data* self, fmx::status_t* st);
// The number is one of the fmx::Data::DataType values; the wrapper casts it without a range check.
int32_t FM_Data_GetNativeType(const fmx::Data* self, fmx::status_t* st);
// The pointer is borrowed: the wrapper turns it into a const reference and does not delete it. It
// must be non-null whenever the status is zero, because it is dereferenced without a test.
const fmx::Text* FM_Data_GetAsText(const fmx::Data* self, fmx::status_t* st);
const fmx::FixPt* FM_Data_GetAsNumber(const fmx::Data* self, fmx::status_t* st);
bool FM_Data_GetAsBoolean(const fmx::Data* self, fmx::status_t* st);
const fmx::BinaryData* FM_Data_GetBinaryData(const fmx::Data* self, fmx::status_t* st);
// Unlike the number and binary setters, this one also returns an errcode, and it needs a locale
// object along with the text.
fmx::errcode FM_Data_SetAsText(fmx::Data* self, const fmx::Text* text, const fmx::Locale* locale,
                               int32_t native_type, fmx::status_t* st);
void FM_Data_SetAsNumber(fmx::Data* self, const fmx::FixPt* number, int32_t native_type,
                         fmx::status_t* st);
void FM_Data_SetBinaryData(fmx::Data* self, const fmx::BinaryData* data,
                           bool force_binary_native_type, fmx::status_t* st);
void FM_Data_Clear(fmx::Data* self, int32_t native_type, fmx::status_t* st);

// DataVect: the parameters of a call.
fmx::DataVect* FM_DataVect_Constructor1(fmx::status_t* st);
void FM_DataVect_Delete(fmx::DataVect* self, fmx::status_t* st);
uint32_t FM_DataVect_Size(const fmx::DataVect* self, fmx::status_t* st);
// Positions count from 0, so the last parameter is at FM_DataVect_Size minus 1. The result is
// borrowed, not the caller's to delete.
const fmx::Data* FM_DataVect_At(const fmx::DataVect* self, uint32_t position, fmx::status_t* st);
const fmx::Text* FM_DataVect_AtAsText(const fmx::DataVect* self, uint32_t position,
                                      fmx::status_t* st);
const fmx::FixPt* FM_DataVect_AtAsNumber(const fmx::DataVect* self, uint32_t position,
                                         fmx::status_t* st);
bool FM_DataVect_AtAsBoolean(const fmx::DataVect* self, uint32_t position, fmx::status_t* st);
// The argument order is fixed by the order of these calls: the first value pushed is read at
// position 0.
void FM_DataVect_PushBack(fmx::DataVect* self, const fmx::Data* data, fmx::status_t* st);
void FM_DataVect_Clear(fmx::DataVect* self, fmx::status_t* st);

// ExprEnv: the evaluation environment of a call.
fmx::ExprEnv* FM_ExprEnv_Constructor1(fmx::status_t* st);
void FM_ExprEnv_Delete(fmx::ExprEnv* self, fmx::status_t* st);
// result must be a Data the caller has already created; the outcome is written there, while the
// return value only tells how the evaluation went.
fmx::errcode FM_ExprEnv_Evaluate(const fmx::ExprEnv* self, const fmx::Text* expression,
                                 fmx::Data* result, fmx::status_t* st);
// Each separator is a single UTF-16 unit, for example 9 for a tab between columns and 13 for a
// return between rows. A character that needs a surrogate pair cannot serve.
fmx::errcode FM_ExprEnv_ExecuteFileSQLTextResult(const fmx::ExprEnv* self,
                                                 const fmx::Text* expression,
                                                 const fmx::Text* file_name,
                                                 const fmx::DataVect* parameters,
                                                 fmx::Data* result, uint16_t column_separator,
                                                 uint16_t row_separator, fmx::status_t* st);
fmx::ptrtype FM_ExprEnv_SessionID(const fmx::ExprEnv* self, fmx::status_t* st);
fmx::ptrtype FM_ExprEnv_FileID(const fmx::ExprEnv* self, fmx::status_t* st);
// There is no ExprEnv argument, so registering needs no environment. The pair plugin_id and
// function_id identifies the function later, when it is unregistered.
fmx::errcode FM_ExprEnv_RegisterExternalFunction(const fmx::QuadChar* plugin_id,
                                                 int16_t function_id, const fmx::Text* name,
                                                 const fmx::Text* prototype, int16_t min_args,
                                                 int16_t max_args, uint32_t flags,
                                                 fmx_ExtPluginType function, fmx::status_t* st);
// description sits between prototype and min_args. Name, prototype and description share one type,
// so swapped arguments compile without complaint.
fmx::errcode FM_ExprEnv_RegisterExternalFunctionEx(
    const fmx::QuadChar* plugin_id, int16_t function_id, const fmx::Text* name,
    const fmx::Text* prototype, const fmx::Text* description, int16_t min_args, int16_t max_args,
    uint32_t flags, fmx_ExtPluginType function, fmx::status_t* st);
// Must get the same plugin_id and function_id that were used to register.
fmx::errcode FM_ExprEnv_UnRegisterExternalFunction(const fmx::QuadChar* plugin_id,
                                                   int16_t function_id, fmx::status_t* st);
// Steps have no argument counts; the definition text takes the place of the prototype. The
// callback type is the same as for functions.
fmx::errcode FM_ExprEnv_RegisterScriptStep(const fmx::QuadChar* plugin_id, int16_t step_id,
                                           const fmx::Text* name, const fmx::Text* definition,
                                           const fmx::Text* description, uint32_t flags,
                                           fmx_ExtPluginType function, fmx::status_t* st);
// Takes the step_id given at registration; functions are removed through their own call.
fmx::errcode FM_ExprEnv_UnRegisterScriptStep(const fmx::QuadChar* plugin_id, int16_t step_id,
                                             fmx::status_t* st);

}  // extern "C"
