// The clipboard: a pasteboard held in this process, one byte string per type text. It is
// shared by every thread, under a lock; nothing reaches a desktop clipboard.
#pragma once

#include <string>
#include <vector>

// The type's bytes as text up to the first zero; empty when there are none or they are not
// UTF-8.
std::string ClipboardText(const std::wstring& type);
// Places the text's UTF-8 bytes under the type; always true.
bool SetClipboardText(const std::string& text, const std::wstring& type);
// The type's bytes; empty when there are none.
std::vector<unsigned char> ClipboardFile(const std::wstring& type);
// Places the bytes under the type; always true.
bool SetClipboardFile(const std::vector<unsigned char>& bytes, const std::wstring& type);
