// Hooks the plug-in calls on every platform. This platform shows no dialogs, pickers or
// progress display: each answers as if nothing was chosen and nothing was shown.
#pragma once

#include <cstdint>
#include <string>

std::wstring ClipboardFormats();
std::wstring SelectFileOrFolder(const std::wstring& prompt, const std::wstring& start_path,
                                bool choose_folder);
std::wstring SelectFile(const std::wstring& prompt, const std::wstring& start_path);
std::wstring SelectFolder(const std::wstring& prompt, const std::wstring& start_path);
std::wstring SaveFileDialog(const std::wstring& prompt, const std::wstring& start_path,
                            const std::wstring& file_name);
int DisplayDialog(const std::wstring& title, const std::wstring& message,
                  const std::wstring& default_button, const std::wstring& cancel_button,
                  const std::wstring& alternate_button);
// The progress display answers a code; 0 here (never cancelled).
int16_t DisplayProgressDialog(const std::wstring& title, const std::wstring& message,
                              int64_t maximum, bool allow_abort);
int16_t UpdateProgressDialog(int64_t value, const std::wstring& message);
bool OpenFile(const std::wstring& path);
std::string get_system_drive();
