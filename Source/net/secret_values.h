// Masking by value: the secrets the plug-in holds (passwords, OAuth secrets, a signing key)
// are masked wherever they stand in the trace and the debug report, beside the masking by
// name of secret_masking.h, so that a secret a server echoes or a body carries never shows
// either. A masked byte becomes one "*", as everywhere.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The forms of the secrets to look for: each as it is and, where it differs,
// percent-encoded as URLs, OAuth and form bodies carry it (upper- and lower-case hex digits,
// a blank also as "+"). Empty secrets are left out.
std::vector<std::string> secret_forms(const std::vector<std::string>& secrets);

// Masks, in place, every occurrence of any of the forms; occurrences are all found in the
// unmasked text, so overlapping ones are masked whole.
void mask_secret_values(std::string& text, const std::vector<std::string>& forms);

// Masks, in place, the bytes just before `end` that begin one of the forms: where the text
// was cut there (the trace's data limit), the rest of a secret is not shown to be found.
void mask_secret_cut_at(std::string& text, std::size_t end, const std::vector<std::string>& forms);
