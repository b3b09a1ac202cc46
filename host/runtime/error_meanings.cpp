/*
 * Turns a plug-in function's name and the code it answered into words a user can read. The tables
 * at the top pair codes with texts, and kAreas ties groups of functions to their own table and to
 * the libraries whose numbers they pass on. error_meaning finds the function's area, tries the
 * area's table, then the libraries' meanings, and last, where the area allows it, the shared
 * table. The same number can mean different things in different areas, so a code is looked up with
 * its function. The tables are constants, so there is no state to set up and no order of calls to
 * keep.
 */
#include "vlhost/error_meanings.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace vlhost {
namespace {

using Names = std::string_view;
using M = ErrorMeaning;

// Used in three ways: for a function that no area lists, as the last resort of an area whose
// shared_codes is set, and by library_causes for 7 and -1 alone. Other areas may give one of these
// numbers a different sense, so an entry here is no promise for each function.
constexpr M kShared[] = {
    {-1, "an unexpected failure inside the plug-in"},
    {2, "a file is missing or cannot be read"},
    {3, "the function is not available on this platform or host"},
    {7, "out of memory"},
    {10, "a container parameter holds no usable stream"},
    {10100, "a text result is not valid UTF-8"},
};

// libcurl's result codes that a transfer or a mail usually ends with.
constexpr M kTransfer[] = {
    {1, "libcurl: unsupported protocol"},
    {3, "libcurl: the URL is malformed"},
    {5, "libcurl: the proxy's name cannot be resolved"},
    {6, "libcurl: the host name cannot be resolved"},
    {7, "libcurl: cannot connect to the server"},
    {8, "libcurl: the server's reply is not understood"},
    {9, "libcurl: the server denied access"},
    {18, "libcurl: the transfer ended before all data arrived"},
    {22, "libcurl: the server answered with an HTTP error"},
    {23, "libcurl: the received data cannot be written"},
    {25, "libcurl: the upload failed"},
    {26, "libcurl: the data to send cannot be read"},
    {27, "libcurl: out of memory"},
    {28, "libcurl: the transfer timed out"},
    {35, "libcurl: the TLS handshake failed"},
    {42, "libcurl: the transfer was cancelled"},
    {43, "libcurl: a transfer option has a bad value"},
    {47, "libcurl: too many redirects"},
    {48, "libcurl: an unknown transfer option"},
    {52, "libcurl: the server sent nothing"},
    {55, "libcurl: sending failed"},
    {56, "libcurl: receiving failed"},
    {58, "libcurl: the local certificate cannot be used"},
    {60, "libcurl: the server's certificate cannot be verified"},
    {64, "libcurl: the server does not offer the required TLS"},
    {67, "libcurl: the login was refused"},
    {77, "libcurl: the CA certificates cannot be read"},
    {78, "libcurl: the remote file does not exist"},
    {94, "libcurl: the authentication failed"},
};

constexpr Names kScriptFunctions[] = {"VL_ScriptExecute", "VL_FileMakerSQL"};
// This area has no library flags, so any code not listed here goes straight to kShared:
// VL_ScriptExecute with 7 gives "out of memory".
constexpr M kScriptCodes[] = {
    {100, "the host has no open file of that name"},
    {104, "the host knows no script of that name"},
    {8310, "the SQL query failed"},
};

constexpr Names kScriptStepFunctions[] = {"VL_ScriptStepInstall", "VL_ScriptStepRemove"};
// 3 also stands in kShared; the entry here wins because an area's own table is searched first.
constexpr M kScriptStepCodes[] = {
    {1, "the host refused the step number (it is in use)"},
    {3, "no script step has that number, or the host has no script steps (interface below 57)"},
};

// A step answers what failed inside its calculation, so a code of any function may come
// back: only the host's own calculation codes are known.
constexpr Names kStepPerformFunctions[] = {"VL_ScriptStepPerform"};
// The area has shared_codes off, so a code missing here gives an empty text rather than a guess:
// 10 from VL_ScriptStepPerform has no meaning, while 10 from VL_ScriptExecute gets the shared one.
constexpr M kStepPerformCodes[] = {
    {3, "the host has no script steps (interface below 57), or a function the step's calculation calls is not available"},
    {1200, "the step's calculation, or one it runs, is nested too deeply"},
    {1201, "too few arguments in the step's calculation"},
    {1202, "too many arguments in the step's calculation"},
    {1204, "the step's calculation has a syntax error"},
    {1208, "the step's calculation names an unknown function"},
};

constexpr Names kFileFunctions[] = {
    "VL_FolderCreate", "VL_FileDelete", "VL_FileExists", "VL_FileSize",
    "VL_FileModificationTimestamp", "VL_FileReadText", "VL_FileWriteText",
    "VL_WriteTextFileToContainer_Deprecated", "VL_ExportFieldContents", "VL_FileImport",
    "VL_FilePatternCount", "VL_FileMove", "VL_FileCopy", "VL_FileListFolder",
    "VL_SetTextEncoding"};
// 10 repeats the shared cause beside the file one, because a hit here ends the lookup and kShared
// is not read afterwards. The remaining numbers mostly come from the platform: 13 gives
// "permission denied".
constexpr M kFileCodes[] = {
    {10, "no file name given, or a container parameter holds no usable stream"},
};

constexpr Names kContainerFunctions[] = {
    "VL_ContainerIsCompressed", "VL_ContainerCompress", "VL_ContainerUncompress",
    "VL_ContainerListTypes", "VL_ContainerGetType", "VL_Gzip", "VL_UnGzip",
    "VL_ConvertContainer"};
// The negative codes are zlib's own results. -1 is not listed, so it keeps the shared text about
// an unexpected failure.
constexpr M kContainerCodes[] = {
    {413, "the value is not a container, or holds no stream"},
    {-2, "zlib: the compression stream is inconsistent"},
    {-3, "zlib: the data is not valid compressed data"},
    {-4, "zlib: out of memory"},
    {-5, "zlib: the compressed data is cut short or does not fit"},
};

// The Base64 encoders belong here but the decoder has an area of its own, since its -1 has a known
// cause and theirs keeps the shared meaning.
constexpr Names kDigestFunctions[] = {"VL_MessageDigest", "VL_HMAC_Deprecated",
                                      "VL_Base64_Encode_Deprecated",
                                      "VL_Base64_EncodeURL_Deprecated", "VL_XOR"};
constexpr M kDigestCodes[] = {
    {15000, "the digest number is not one of the table's"},
    {16000, "the key cannot be decoded in the given encoding"},
    {16001, "the message cannot be decoded in the given encoding"},
};

// Malformed Base64 is a standard exception inside the decoder, so it answers -1.
constexpr Names kBase64DecodeFunctions[] = {"VL_Base64_Decode_Deprecated"};
constexpr M kBase64DecodeCodes[] = {
    {-1, "the text is not Base64"},
};

constexpr Names kEncryptionFunctions[] = {"VL_Encrypt_AES", "VL_Decrypt_AES"};
// -1 and 10100 replace the shared texts with what they mean for a decryption; VL_Decrypt_AES with
// 10100 therefore points to the password, not just to invalid UTF-8.
constexpr M kEncryptionCodes[] = {
    {14000, "the key cannot be derived from the password"},
    {14001, "the cipher cannot be set up with the key"},
    {14002, "the encryption failed"},
    {14003, "the decryption failed"},
    {14004, "the encrypted text has no initialisation-vector line"},
    {-1, "the encrypted text is not Base64"},
    {10100, "the decrypted text is not valid UTF-8 (a wrong password, usually)"},
};

constexpr Names kCipherFunctions[] = {"VL_SignatureGenerateRSA", "VL_SignatureVerifyRSA",
                                      "VL_CipherEncrypt", "VL_CipherDecrypt"};
// The 170xx numbers follow the steps of the work (reading the key, setting up, feeding,
// finishing), so the code tells which step failed. -1 overrides the shared text.
constexpr M kCipherCodes[] = {
    {-1, "the hex or Base64 text is malformed"},
    {17000, "the key text cannot be read into memory"},
    {17001, "no RSA private key can be read from the key text"},
    {17002, "no public key can be read from the key text"},
    {17003, "the signing digest cannot be set up"},
    {17004, "the signature cannot be finished"},
    {17005, "the verifying digest cannot be set up"},
    {17006, "the verifying digest cannot be fed"},
    {17007, "no digest has that name"},
    {17010, "no cipher has that name"},
    {17011, "the cipher refused the key or IV for encryption"},
    {17012, "the encryption step failed"},
    {17013, "the encryption could not be finished"},
    {17015, "the cipher refused the key or IV for decryption"},
    {17016, "the decryption step failed"},
    {17017, "the decryption could not be finished (bad padding or an incomplete block)"},
    {17018, "the data is 2 GiB or longer"},
    {17019, "the cipher refuses a key of this length (or the key is empty)"},
    {17020, "the IV does not have the cipher's IV length"},
};

constexpr Names kZipFunctions[] = {"VL_Zip", "VL_Unzip"};
// The area also takes platform numbers, and 2, 12 and 22 are platform numbers too. Listing them
// here replaces the platform's general words; a number not listed, such as 13, still gives the
// platform's "permission denied".
constexpr M kZipCodes[] = {
    {2, "nothing to pack, a path to pack is missing, the archive is missing, or the folder to write into does not exist"},
    {12, "two paths to pack have the same name in the archive (the later one is kept)"},
    {22, "the archive path is one of the paths to pack or names a pipe or a device (a link to one included), or the archive to extract is no regular file (a pipe, a device)"},
    {10200, "an entry of the archive is refused (an unsafe name, encrypted, an unknown method, a link in its way) or cannot be extracted (its data disagrees with its size, its CRC or its local header)"},
    {-1, "the archive or a file cannot be read, or the archive's structure is damaged, overlapping entries included (nothing is written)"},
};

constexpr Names kJpegFunctions[] = {"VL_JPEGRecompressToSize", "VL_JPEGRecompress"};
// 15000 is also used by the digests, where it means an unknown digest number. Only the function's
// area tells the two apart.
constexpr M kJpegCodes[] = {
    {102, "the picture has no bytes"},
    {15000, "the data is not a readable JPEG picture"},
    {15001, "the JPEG decoder cannot be started"},
    {75, "a side of the new picture is above 32767, which its size cannot hold"},
    {15002, "the picture cannot be decoded (corrupt, CMYK or YCCK, scaled below one eighth, or more than 2^28 pixels)"},
    {15003, "the picture cannot be encoded"},
    {15004, "the JPEG encoder cannot be started"},
};

constexpr Names kPdfFunctions[] = {"VL_PDFAppend", "VL_PDFPageCount", "VL_PDFGetPages"};
// These replace kPodofo's lines for the same numbers, so each text repeats the PoDoFo name before
// adding the further cause. A PDF code not listed here is put together by library_causes.
constexpr M kPdfCodes[] = {
    {10, "PoDoFo: BrokenFile (also a document whose dictionaries nest more than 256 levels deep)"},
    {11, "PoDoFo: PageNotFound (a first page past the last, or a last page before the first)"},
    {21, "PoDoFo: InvalidXRef (also a document whose arrays nest 256 levels deep or more)"},
    {24, "PoDoFo: InvalidPredictor (an object or cross-reference stream's predictor rows or parameters)"},
    {31, "PoDoFo: InvalidEncryptionDict (also one lacking a key of the standard security handler, or naming it by reference)"},
};
// What opening, writing beside its path and renaming a file there can fail with.
constexpr long kFilePlatformNumbers[] = {2, 5, 13, 20, 21, 24, 27, 28, 30, 36, 40, 122};

// PoDoFo 0.9's EPdfError, by name and what it says.
constexpr M kPodofo[] = {
    {1, "PoDoFo: TestFailed (an internal check failed)"},
    {2, "PoDoFo: InvalidHandle (an object that is not there)"},
    {3, "PoDoFo: FileNotFound (the PDF file does not exist or cannot be opened)"},
    {4, "PoDoFo: InvalidDeviceOperation (reading or writing the PDF failed)"},
    {5, "PoDoFo: UnexpectedEOF (the PDF ends too early)"},
    {6, "PoDoFo: OutOfMemory"},
    {7, "PoDoFo: ValueOutOfRange (a value in the PDF is out of range)"},
    {8, "PoDoFo: InternalLogic (an internal fault of the library)"},
    {9, "PoDoFo: InvalidEnumValue"},
    {10, "PoDoFo: BrokenFile (the PDF is broken)"},
    {11, "PoDoFo: PageNotFound"},
    {12, "PoDoFo: NoPdfFile (the data is no PDF)"},
    {13, "PoDoFo: NoXRef (the PDF has no cross-reference table)"},
    {14, "PoDoFo: NoTrailer (the PDF has no trailer)"},
    {15, "PoDoFo: NoNumber (a number was expected in the PDF)"},
    {16, "PoDoFo: NoObject (an object was expected in the PDF)"},
    {17, "PoDoFo: NoEOFToken (the PDF has no end-of-file marker)"},
    {18, "PoDoFo: InvalidTrailerSize"},
    {19, "PoDoFo: InvalidLinearization"},
    {20, "PoDoFo: InvalidDataType (an object of the PDF has the wrong type)"},
    {21, "PoDoFo: InvalidXRef (the cross-reference table is broken)"},
    {22, "PoDoFo: InvalidXRefStream"},
    {23, "PoDoFo: InvalidXRefType"},
    {24, "PoDoFo: InvalidPredictor"},
    {25, "PoDoFo: InvalidStrokeStyle"},
    {26, "PoDoFo: InvalidHexString"},
    {27, "PoDoFo: InvalidStream"},
    {28, "PoDoFo: InvalidStreamLength"},
    {29, "PoDoFo: InvalidKey"},
    {30, "PoDoFo: InvalidName"},
    {31, "PoDoFo: InvalidEncryptionDict"},
    {32, "PoDoFo: InvalidPassword (the PDF needs a password)"},
    {33, "PoDoFo: InvalidFontFile"},
    {34, "PoDoFo: InvalidContentStream"},
    {35, "PoDoFo: UnsupportedFilter (a stream is compressed in a way PoDoFo does not read)"},
    {36, "PoDoFo: UnsupportedFontFormat"},
    {37, "PoDoFo: ActionAlreadyPresent"},
    {38, "PoDoFo: WrongDestinationType"},
    {39, "PoDoFo: MissingEndStream (a stream has no end)"},
    {40, "PoDoFo: Date"},
    {41, "PoDoFo: Flate (a compressed stream cannot be inflated)"},
    {42, "PoDoFo: FreeType"},
    {43, "PoDoFo: SignatureError"},
    {44, "PoDoFo: MutexError"},
    {45, "PoDoFo: UnsupportedImageFormat"},
    {46, "PoDoFo: CannotConvertColor"},
    {47, "PoDoFo: NotImplemented"},
    {48, "PoDoFo: DestinationAlreadyPresent"},
    {49, "PoDoFo: ChangeOnImmutable"},
    {50, "PoDoFo: NotCompiled"},
    {51, "PoDoFo: OutlineItemAlreadyPresent"},
    {52, "PoDoFo: NotLoadedForUpdate"},
    {53, "PoDoFo: CannotEncryptedForUpdate"},
    {-1, "PoDoFo: Unknown (0xFFFF, an unknown failure)"},
};

constexpr Names kXmlFunctions[] = {
    "VL_XSLTApplyFile", "VL_XSLTApply", "VL_XPath", "VL_XPathList", "VL_XMLStripNodes",
    "VL_XMLParse", "VL_SplitVLFileNodes", "VL_XMLValidate", "VL_XML_Canonical",
    "VL_StripInvalidUTF16CharactersFromXMLFile"};
// Holds just the codes with a particular cause. Others go to library_causes, where 13 becomes
// "permission denied, or libxml2's error 13", as the number alone does not tell which of the two
// it is.
constexpr M kXmlCodes[] = {
    {2, "a file or folder does not exist (the XML file, or the folder of the file to write)"},
    {-2, "the XML reader found no name or attribute where one was needed"},
    {10000, "the output's size does not match the bytes removed"},
};

constexpr Names kJsonFunctions[] = {"VL_JSONPath_Deprecated", "VL_JSON_Error_Description_Deprecated",
                                    "VL_JSON_ArraySize", "VL_JSON_Encode_Deprecated"};
// 2 and 3 stand in kShared with quite different meanings (a missing file, an unavailable
// function), and these entries keep those from being shown for JSON.
constexpr M kJsonCodes[] = {
    {1, "the JSON text does not parse (VL_JSON_Error_Description_Deprecated tells where)"},
    {2, "the path finds nothing"},
    {3, "the value is a container or invalid and cannot be JSON"},
    {-1, "the JSON library refused the member"},
};

constexpr Names kNetFunctions[] = {
    "VL_HTTP_GET", "VL_HTTP_GET_File", "VL_HTTP_POST", "VL_HTTP_DELETE", "VL_HTTP_PUT_File",
    "VL_HTTP_PUT_Data", "VL_HTTP_PATCH", "VL_HTTP_ResponseCode", "VL_HTTP_ResponseHeaders",
    "VL_HTTP_SetCustomHeader", "VL_HTTP_SetProxy", "VL_CurlSetOption", "VL_CurlTrace",
    "VL_FTP_Delete", "VL_FTP_Upload", "VL_OAuthRequestAccessToken_Deprecated",
    "VL_XeroSetTokens_Deprecated", "VL_XeroGenerateKeys_Deprecated"};
// An entry here hides kTransfer's line for the same number. That is why 22, 43 and 67 name
// libcurl's cause as well as the plug-in's: dropping that half would lose it for these functions.
// Codes not listed, such as 28, still get kTransfer's text.
constexpr M kNetCodes[] = {
    {-1, "the request cannot be set up (the FTP URL does not parse)"},
    {22, "libcurl: the server answered with an HTTP error, or the body cannot be converted to text in the selected encoding (an unknown encoding, or the body ends inside a character)"},
    {11, "no transfer option has that name"},
    {17, "the file to send is missing or not a regular file"},
    {23, "the file cannot be written: the path is empty, the target is a folder, a socket, a block device or a file the caller may not write, its folder cannot be written, or writing the received body failed"},
    {43, "a custom header's name is no token (empty, or holding a colon, a blank or a control byte) or its value holds a line break, a text transfer option that libcurl writes into a request line, a header or a command holds a CR, LF or zero, the call's, the URL's or the proxy's user or password holds a line break, or (libcurl) a transfer option has a bad value"},
    {67, "the request signer cannot sign this request (a Xero key that is no usable RSA private key, a body that is no form, PUT or FTP), or libcurl: the login was refused"},
    {401, "no transfer option of that name is set"},
    {13000, "that transfer option cannot be set"},
};

constexpr Names kMailFunctions[] = {"VL_SMTPServer", "VL_SMTPSend", "VL_SMTP_SetCustomHeader"};
// Failures of the transfer itself are left to kTransfer: VL_SMTPSend with 67 gives "libcurl: the
// login was refused", without the signing cause that the HTTP functions have for 67.
constexpr M kMailCodes[] = {
    {2, "an attachment file does not exist or is no regular file (a folder, a dangling link)"},
    {43, "an address, a header, an attachment's name or type holds a line break, or a custom header's name is no token"},
};

// Adding an attachment copies it into a folder of its own: no transfer, the platform's
// numbers.
constexpr Names kAttachmentFunctions[] = {"VL_SMTPAddAttachment"};
// 2, 13 and 22 are platform numbers whose general text would not say what to correct. The others
// come from the platform: 28 gives "no space left on device".
constexpr M kAttachmentCodes[] = {
    {2, "the file to attach does not exist, or the attachment folder's parent is missing"},
    {13, "the attachment folder is not a folder of this user's that only they may write, or permission denied"},
    {22, "the container's file name is no file name"},
    {43, "the attachment's name or type holds a line break, or the type is no MIME type (type/subtype, optional parameters)"},
};

constexpr Names kRegexFunctions[] = {"VL_RegularExpression"};
// Replaces the shared text of -1, which would only speak of an unexpected failure.
constexpr M kRegexCodes[] = {
    {-1, "the expression does not compile, or the match passed the engine's limits"},
};

// The initialisers are positional. After the two tables come the flags for platform numbers,
// transfer codes and PDF codes, then the list of single platform numbers, whether kShared may be
// used, and the library named only by its number. A new function needs its name in one of the
// function tables; without it, error_meaning knows only the shared codes for it.
constexpr ErrorArea kAreas[] = {
    {"scripts and SQL", kScriptFunctions, kScriptCodes},
    {"script steps", kScriptStepFunctions, kScriptStepCodes},
    {"performing a script step", kStepPerformFunctions, kStepPerformCodes, false, false, false, {}, false},
    {"regular expressions", kRegexFunctions, kRegexCodes},
    {"files and folders", kFileFunctions, kFileCodes, true},
    {"containers and gzip", kContainerFunctions, kContainerCodes},
    {"digests, HMAC, Base64 and XOR", kDigestFunctions, kDigestCodes},
    {"Base64 decoding", kBase64DecodeFunctions, kBase64DecodeCodes},
    {"password-based encryption", kEncryptionFunctions, kEncryptionCodes},
    {"named ciphers and RSA signatures", kCipherFunctions, kCipherCodes},
    {"zip archives", kZipFunctions, kZipCodes, true},
    {"JPEG pictures", kJpegFunctions, kJpegCodes, true},
    {"PDF documents", kPdfFunctions, kPdfCodes, false, false, true, kFilePlatformNumbers, false},
    {"XML", kXmlFunctions, kXmlCodes, false, false, false, kFilePlatformNumbers, false, "libxml2"},
    {"JSON", kJsonFunctions, kJsonCodes},
    {"HTTP and FTP", kNetFunctions, kNetCodes, false, true, false, {}, false},
    {"mail", kMailFunctions, kMailCodes, false, true, false, {}, false},
    {"mail attachments", kAttachmentFunctions, kAttachmentCodes, true},
};

// Compares without regard to letter case, so "vl_zip" finds VL_Zip.
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // std::tolower is undefined for negative values other than EOF, and a plain char may be negative
  // for bytes from 128 up, hence the casts to unsigned char.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Null when no area lists the function. If a name stood in two areas the earlier one in kAreas
// would win. The pointer refers to a constant table and stays valid for the whole run.
const ErrorArea* area_of(std::string_view function) {
  for (const auto& area : kAreas)
    for (const auto name : area.functions)
      if (same_name(name, function)) return &area;
  return nullptr;
}

// The first entry with the code wins, and the tables need no sorting. An empty view means "not
// listed", which callers test with empty(), so a table entry must never have an empty text.
std::string_view find(std::span<const ErrorMeaning> codes, long code) {
  for (const auto& m : codes)
    if (m.code == code) return m.text;
  return {};
}

std::string lower_first(std::string s) {
  // Only a capital followed by something other than a capital is lowered: "No such file" becomes
  // "no such file", while a text that starts with an abbreviation such as "SSL" stays as it is.
  if (s.size() > 1 && std::isupper(static_cast<unsigned char>(s[0])) &&
      !std::isupper(static_cast<unsigned char>(s[1])))
    s[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(s[0])));
  return s;
}

// The platform's description, starting in lower case ("no such file or directory").
std::string platform_error(long code) {
  // Zero is refused because the platform would describe it as success. The upper bound also keeps
  // the cast to int below from cutting a large long down to some unrelated valid number.
  if (code <= 0 || code > 4095) return {};
  // A glibc function that gives the untranslated description, or null for a number it does not
  // know; the null must be caught before a string is built from it.
  const char* text = strerrordesc_np(static_cast<int>(code));
  return text == nullptr ? std::string() : lower_first(text);
}

// libcurl's meaning: this table's words, else libcurl's own description.
std::string transfer_error(long code) {
  // This table goes first so that its wording is used where it has an entry; libcurl is asked only
  // for the rest.
  if (const auto m = find(kTransfer, code); !m.empty()) return std::string(m);
  // CURL_LAST is the end of the codes of the libcurl headers this was built with, so the cast
  // below stays within the enum.
  if (code <= 0 || code >= CURL_LAST) return {};
  const std::string text = curl_easy_strerror(static_cast<CURLcode>(code));
  // libcurl answers "Unknown error" for numbers it no longer uses. That counts as no meaning, so
  // that the caller can go on looking.
  if (text.empty() || text == "Unknown error") return {};
  return "libcurl: " + lower_first(text);
}

// Every cause the area's libraries give, each once.
std::string library_causes(const ErrorArea& area, long code) {
  // Collects the causes as one sentence part, joined by ", or ". PDF code 5 gives "PoDoFo:
  // UnexpectedEOF (the PDF ends too early), or input/output error", since both sources use that
  // number.
  std::string causes;
  const auto add = [&](std::string_view cause) {
    // An empty cause means the source does not know the code. The search is for a substring, so a
    // cause whose words already occur inside a longer one is left out too.
    if (cause.empty() || causes.find(cause) != std::string::npos) return;
    causes += (causes.empty() ? "" : ", or ") + std::string(cause);
  };
  if (area.transfer_codes) add(transfer_error(code));
  if (area.pdf_codes) add(find(kPodofo, code));
  const auto& some = area.some_platform_numbers;
  // PoDoFo's numbers overlap the platform's, so areas with a list add the platform's text just for
  // the numbers on it. PDF code 9 is not on it and gives only "PoDoFo: InvalidEnumValue". An empty
  // list matches nothing.
  if (area.platform_error_numbers || std::find(some.begin(), some.end(), code) != some.end())
    add(platform_error(code));
  // The library is named only beside a cause already found. XML code 9 finds none, so the result
  // stays empty instead of offering a bare number. This must run before the shared causes are
  // added, or XML code 7 would gain "libxml2's error 7" as well.
  if (!causes.empty() && !area.unnamed_library.empty() && code > 0)
    add(std::string(area.unnamed_library) + "'s error " + std::to_string(code));
  // Every function's catch turns a failed allocation into 7 and any other exception into -1.
  if (code == 7 || code == -1) add(find(kShared, code));
  return causes;
}

}  // namespace

// The spans returned here and below view constant tables, so nothing is copied and they never go
// stale.
std::span<const ErrorArea> error_areas() { return kAreas; }
std::span<const ErrorMeaning> shared_error_codes() { return kShared; }
std::span<const ErrorMeaning> transfer_error_codes() { return kTransfer; }

// Gives the general PoDoFo table. The fuller texts that error_meaning prefers for some of these
// codes are in the PDF area's own table, reached through error_areas.
std::span<const ErrorMeaning> pdf_error_codes() { return kPodofo; }

// Returns an empty string when no meaning is known. For example, VL_HTTP_GET with 7 is not in
// kNetCodes, so the libraries are asked and the result is "libcurl: cannot connect to the server,
// or out of memory".
std::string error_meaning(std::string_view function, long code) {
  const ErrorArea* area = area_of(function);
  if (!area) return std::string(find(kShared, code));
  if (const auto m = find(area->codes, code); !m.empty()) return std::string(m);
  // An area with none of these set skips library_causes; its 7 and -1 are then found in kShared by
  // the last line, with the same words.
  const bool libraries = area->transfer_codes || area->pdf_codes || area->platform_error_numbers ||
                         !area->some_platform_numbers.empty();
  // An empty result falls through to the shared table: 10100 from VL_FileReadText is above the
  // platform's range, and gets its text from kShared.
  if (libraries)
    if (std::string causes = library_causes(*area, code); !causes.empty()) return causes;
  // Areas with shared_codes off end with an empty text here, because their numbers can come from a
  // library that uses the shared numbers in another sense: 2 is a missing file in kShared, but a
  // failed initialisation in libcurl.
  return area->shared_codes ? std::string(find(kShared, code)) : std::string();
}

}  // namespace vlhost
