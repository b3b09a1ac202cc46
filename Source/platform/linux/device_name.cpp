/*
 * Asks the system for the host name and converts it to wide text.
 */
#include "platform/linux/device_name.h"

#include <limits.h>
#include <unistd.h>

#include "platform/linux/wide_text.h"

std::wstring get_machine_name() {
  char name[HOST_NAME_MAX + 1] = {};
  // The byte held back stays zero and ends the name.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return WideFromUTF8(name);
}
