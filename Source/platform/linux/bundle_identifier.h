// The plug-in bundle's reverse-domain identifier.
#pragma once

inline constexpr const char* kPluginBundleIdentifier = "com.orvind.velmora";
