// Stored preferences: one file per domain in $XDG_CONFIG_HOME/velmora/ (default
// ~/.config/velmora/). Every change rereads and rewrites the whole domain under an exclusive
// lock and replaces the file atomically, so concurrent writers in any process keep each
// other's keys and a crash leaves the old or the new file. Keys, values and domains are
// UTF-8. I/O failures raise VLPlugin_Exception with the errno.
#pragma once

#include <optional>
#include <string>

// The folder that holds the domain files; none when neither XDG_CONFIG_HOME nor a home
// folder is known (the preferences are then not available).
std::optional<std::string> PreferencesFolder();
// The domain's file name inside that folder: bytes other than letters, digits, ".", "_" and
// "-" are written as %XX, so no domain can name a path outside the folder.
std::string DomainFileName(const std::string& domain);

// False only when the preferences are not available.
bool SetPreference(const std::string& key, const std::string& value, const std::string& domain);
// The stored value; empty when there is none.
std::string GetPreference(const std::string& key, const std::string& domain);
// Removes the key; the domain is stored even when it did not exist (then empty).
void DeletePreference(const std::string& key, const std::string& domain);
