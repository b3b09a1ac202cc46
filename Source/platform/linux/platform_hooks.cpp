/*
 * Fixed answers for the platform hooks: each ignores its arguments and returns an empty string, 0
 * or false. Nothing here keeps state, so the calls need no order.
 */
#include "platform/linux/platform_hooks.h"

std::wstring ClipboardFormats() { return {}; }

std::wstring SelectFileOrFolder(const std::wstring&, const std::wstring&, bool) { return {}; }

std::wstring SelectFile(const std::wstring&, const std::wstring&) { return {}; }

std::wstring SelectFolder(const std::wstring&, const std::wstring&) { return {}; }

std::wstring SaveFileDialog(const std::wstring&, const std::wstring&, const std::wstring&) {
  return {};
}

int DisplayDialog(const std::wstring&, const std::wstring&, const std::wstring&,
                  const std::wstring&, const std::wstring&) {
  return 0;
}

// progress_dialog passes this code on to libcurl, where anything but 0 would stop the transfer.
int16_t DisplayProgressDialog(const std::wstring&, const std::wstring&, int64_t, bool) { return 0; }

int16_t UpdateProgressDialog(int64_t, const std::wstring&) { return 0; }

bool OpenFile(const std::wstring&) { return false; }

std::string get_system_drive() { return {}; }
