// Masking by value: the secrets the plug-in holds (passwords, OAuth secrets, a signing key)
// are masked wherever they stand in the trace and the debug report, beside the masking by
// name of secret_masking.h, so that a secret a server echoes or a body carries never shows
// either. A masked byte becomes one "*", as everywhere.
#pragma once

#include <string>
#include <vector>

// The forms of the secrets to look for: each as it is and, where it differs,
// percent-encoded as URLs, OAuth and form bodies carry it (upper- and lower-case hex digits,
// a blank also as "+"). Empty secrets are left out.
std::vector<std::string> secret_forms(const std::vector<std::string>& secrets);

// Masks, in place, every occurrence of any of the forms; occurrences are all found in the
// unmasked text, so overlapping ones are masked whole.
void mask_secret_values(std::string& text, const std::vector<std::string>& forms);
