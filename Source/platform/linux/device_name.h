// The name of the machine the plug-in runs on.
#pragma once

#include <string>

// The host name; empty when the system does not give one.
std::wstring get_machine_name();
