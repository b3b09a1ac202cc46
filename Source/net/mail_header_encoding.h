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

// A text's UTF-8 bytes as "=?utf-8?B?…?=" encoded words separated by blanks, each of at
// most 75 characters and holding whole characters, the first at most `first_width`. An
// empty text is one empty word.
std::string EncodedWords(std::string_view text, std::size_t first_width);

// An address list entry as a header writes it: as given, unless a word of its display name
// is too long for a line of 998 octets; then the display name as encoded words (what it
// reads as, quotes and quoted pairs resolved) before the angle address.
std::string AddressEntryForHeader(const std::string& entry);

// Where a field may be folded: before any blank, or (address lists) before the blank that
// follows a comma between two entries and, inside an entry too long for a line of 78, before
// its other blanks (a quoted pair's blank excepted).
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

// A MIME type as RFC 2045 writes it: type "/" subtype, then any number of "; attribute=value"
// parameters (a token or a quoted string), blanks allowed around the parameters.
bool IsMediaType(std::string_view type);
