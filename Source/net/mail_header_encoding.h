// The wire form of mail header fields: the subject as RFC 2047 encoded words, fields
// folded into lines servers accept, and MIME parameters such as a file name.
#pragma once

#include <string>
#include <string_view>

// The subject's UTF-8 bytes as "=?utf-8?B?…?=" encoded words separated by blanks, each of
// at most 75 characters and holding whole characters (readers decode each word alone),
// the first short enough to follow "Subject: " on a line of 78. An empty subject is one
// empty word.
std::string SubjectEncodedWords(std::string_view subject);

// Where a field may be folded: before any blank, or (address lists) only before the blank
// that follows a comma between two entries.
enum class FoldAt { blanks, list_commas };

// "name: value" as header lines, each ending CR LF: a line that would pass 78 characters
// goes on in a continuation line that starts with the blank it was folded before (nothing
// is added or removed: unfolding gives the value back). A piece with no place to fold
// stays whole.
std::string FoldedField(std::string_view name, std::string_view value, FoldAt where);

// A MIME parameter, name="value" with "\" and '"' escaped. A value beyond printable ASCII
// (or holding "=?", which readers would take for an encoded word) is written as an encoded
// word inside the quotes (what readers without RFC 2231 take), followed by its RFC 2231
// form name*=utf-8''percent-encoded bytes.
std::string MimeParameter(std::string_view name, std::string_view value);
