/*
 * Turns a transfer option, given by name and host value, into a typed value that fits the option.
 * A sorted table maps each name to a kind and a numeric code; the constructor looks the kind up
 * once, and set() uses it to choose the conversion, the checks and the field that receives the
 * result. Text options that end up in a protocol line pass an extra check, driven by a second list
 * of codes. Unknown names raise std::out_of_range, while known names whose kind takes no value
 * here raise VLCurlOption_Exception. The last two functions answer yes or no about a whole set of
 * options.
 */
#include "net/curl_option.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string_view>

#include "core/parameters.h"
#include "net/header_names.h"

namespace {

// Marks rows that can be recognised by name but have no number to give. Real codes are positive,
// so -1 cannot be mistaken for one.
constexpr int kNoCode = -1;

// One known option. The kind and the code have to agree: curl_easy_setopt is variadic and takes
// its argument's type from the code, so a long option has a code below 10000, a string one a code
// from 10000, and an off_t one a code from 30000.
struct OptionRow {
  std::string_view name;
  // Decides what set() does with a value. A row may be kind_not_settable and still carry a code,
  // as CURLOPT_HTTPHEADER does with 10023: its code can be asked for, but set() refuses a value.
  curl_option_kind kind;
  // For example, CURLOPT_INFILESIZE_LARGE is 30000 for the off_t type plus 115, and
  // CURLOPT_ACCEPT_ENCODING is 10000 for the pointer type plus 102.
  int code;  // libcurl's CURLOPT_ value: the type base plus the option's number
};

// Sorted by name. Codes are written as numbers: some names are older spellings or options
// that the installed libcurl no longer names, and the numbers never change.
constexpr OptionRow kOptionTable[] = {
    {"CURLMOPT_CHUNK_LENGTH_PENALTY_SIZE", kind_not_settable, kNoCode},
    {"CURLMOPT_CONTENT_LENGTH_PENALTY_SIZE", kind_not_settable, kNoCode},
    {"CURLMOPT_MAX_HOST_CONNECTIONS", kind_not_settable, kNoCode},
    {"CURLMOPT_MAX_PIPELINE_LENGTH", kind_not_settable, kNoCode},
    {"CURLMOPT_MAX_TOTAL_CONNECTIONS", kind_not_settable, kNoCode},
    {"CURLMOPT_PIPELINING", kind_not_settable, kNoCode},
    {"CURLMOPT_PIPELINING_SERVER_BL", kind_not_settable, kNoCode},
    {"CURLMOPT_PIPELINING_SITE_BL", kind_not_settable, kNoCode},
    {"CURLMOPT_PUSHFUNCTION", kind_not_settable, kNoCode},
    {"CURLOPT_ACCEPTTIMEOUT_MS", kind_long, 212},
    {"CURLOPT_ACCEPT_ENCODING", kind_string, 10102},
    {"CURLOPT_ADDRESS_SCOPE", kind_long, 171},
    {"CURLOPT_APPEND", kind_long, 50},
    {"CURLOPT_AUTOREFERER", kind_long, 58},
    {"CURLOPT_BUFFERSIZE", kind_long, 98},
    {"CURLOPT_CAINFO", kind_string, 10065},
    {"CURLOPT_CAPATH", kind_string, 10097},
    {"CURLOPT_CERTINFO", kind_long, 172},
    {"CURLOPT_CHUNK_BGN_FUNCTION", kind_not_settable, 20198},
    {"CURLOPT_CHUNK_DATA", kind_not_settable, 10201},
    {"CURLOPT_CHUNK_END_FUNCTION", kind_not_settable, 20199},
    {"CURLOPT_CLOSEPOLICY", kind_not_settable, 72},
    {"CURLOPT_CLOSESOCKETDATA", kind_not_settable, 10209},
    {"CURLOPT_CLOSESOCKETFUNCTION", kind_not_settable, 20208},
    {"CURLOPT_CONNECTTIMEOUT", kind_long, 78},
    {"CURLOPT_CONNECTTIMEOUT_MS", kind_long, 156},
    {"CURLOPT_CONNECT_ONLY", kind_long, 141},
    {"CURLOPT_CONV_FROM_NETWORK_FUNCTION", kind_not_settable, 20142},
    {"CURLOPT_CONV_FROM_UTF8_FUNCTION", kind_not_settable, 20144},
    {"CURLOPT_CONV_TO_NETWORK_FUNCTION", kind_not_settable, 20143},
    {"CURLOPT_COOKIE", kind_string, 10022},
    {"CURLOPT_COOKIEFILE", kind_string, 10031},
    {"CURLOPT_COOKIEJAR", kind_string, 10082},
    {"CURLOPT_COOKIELIST", kind_string, 10135},
    {"CURLOPT_COOKIESESSION", kind_long, 96},
    {"CURLOPT_COPYPOSTFIELDS", kind_string, 10165},
    {"CURLOPT_CRLF", kind_long, 27},
    {"CURLOPT_CRLFILE", kind_string, 10169},
    {"CURLOPT_CUSTOMREQUEST", kind_string, 10036},
    {"CURLOPT_DEBUGDATA", kind_not_settable, 10095},
    {"CURLOPT_DEBUGFUNCTION", kind_not_settable, 20094},
    {"CURLOPT_DEFAULT_PROTOCOL", kind_string, 10238},
    {"CURLOPT_DIRLISTONLY", kind_long, 48},
    {"CURLOPT_DNS_CACHE_TIMEOUT", kind_long, 92},
    {"CURLOPT_DNS_SERVERS", kind_string, 10211},
    {"CURLOPT_DNS_USE_GLOBAL_CACHE", kind_long, 91},
    {"CURLOPT_EGDSOCKET", kind_string, 10077},
    {"CURLOPT_ERRORBUFFER", kind_not_settable, 10010},
    {"CURLOPT_EXPECT_100_TIMEOUT_MS", kind_long, 227},
    {"CURLOPT_FAILONERROR", kind_not_settable, 45},
    {"CURLOPT_FILETIME", kind_long, 69},
    {"CURLOPT_FNMATCH_DATA", kind_not_settable, 10202},
    {"CURLOPT_FNMATCH_FUNCTION", kind_not_settable, 20200},
    {"CURLOPT_FOLLOWLOCATION", kind_long, 52},
    {"CURLOPT_FORBID_REUSE", kind_long, 75},
    {"CURLOPT_FRESH_CONNECT", kind_long, 74},
    {"CURLOPT_FTPPORT", kind_string, 10017},
    {"CURLOPT_FTPSSLAUTH", kind_long, 129},
    {"CURLOPT_FTP_ACCOUNT", kind_string, 10134},
    {"CURLOPT_FTP_ALTERNATIVE_TO_USER", kind_string, 10147},
    {"CURLOPT_FTP_CREATE_MISSING_DIRS", kind_long, 110},
    {"CURLOPT_FTP_FILEMETHOD", kind_long, 138},
    {"CURLOPT_FTP_RESPONSE_TIMEOUT", kind_long, 112},
    {"CURLOPT_FTP_SKIP_PASV_IP", kind_long, 137},
    {"CURLOPT_FTP_SSL_CCC", kind_long, 154},
    {"CURLOPT_FTP_USE_EPRT", kind_long, 106},
    {"CURLOPT_FTP_USE_EPSV", kind_long, 85},
    {"CURLOPT_FTP_USE_PRET", kind_long, 188},
    {"CURLOPT_GSSAPI_DELEGATION", kind_long, 210},
    {"CURLOPT_HEADER", kind_long, 42},
    {"CURLOPT_HEADERFUNCTION", kind_not_settable, 20079},
    {"CURLOPT_HEADEROPT", kind_not_settable, 229},
    {"CURLOPT_HTTP200ALIASES", kind_not_settable, 10104},
    {"CURLOPT_HTTPAUTH", kind_named_constant, 107},
    {"CURLOPT_HTTPGET", kind_long, 80},
    {"CURLOPT_HTTPHEADER", kind_not_settable, 10023},
    {"CURLOPT_HTTPPOST", kind_not_settable, 10024},
    {"CURLOPT_HTTPPROXYTUNNEL", kind_long, 61},
    {"CURLOPT_HTTP_CONTENT_DECODING", kind_long, 158},
    {"CURLOPT_HTTP_TRANSFER_DECODING", kind_long, 157},
    {"CURLOPT_HTTP_VERSION", kind_long, 84},
    {"CURLOPT_IGNORE_CONTENT_LENGTH", kind_long, 136},
    {"CURLOPT_INFILESIZE", kind_long, 14},
    {"CURLOPT_INFILESIZE_LARGE", kind_off_t, 30115},
    {"CURLOPT_INTERFACE", kind_string, 10062},
    {"CURLOPT_INTERLEAVEDATA", kind_not_settable, 10195},
    {"CURLOPT_INTERLEAVEFUNCTION", kind_not_settable, 20196},
    {"CURLOPT_IOCTLDATA", kind_not_settable, 10131},
    {"CURLOPT_IOCTLFUNCTION", kind_not_settable, 20130},
    {"CURLOPT_IPRESOLVE", kind_long, 113},
    {"CURLOPT_ISSUERCERT", kind_string, 10170},
    {"CURLOPT_KEYPASSWD", kind_string, 10026},
    {"CURLOPT_KRBLEVEL", kind_string, 10063},
    {"CURLOPT_LOCALPORT", kind_long, 139},
    {"CURLOPT_LOCALPORTRANGE", kind_long, 140},
    {"CURLOPT_LOW_SPEED_LIMIT", kind_long, 19},
    {"CURLOPT_LOW_SPEED_TIME", kind_long, 20},
    {"CURLOPT_MAIL_AUTH", kind_string, 10217},
    {"CURLOPT_MAIL_FROM", kind_string, 10186},
    {"CURLOPT_MAIL_RCPT", kind_not_settable, 10187},
    {"CURLOPT_MAXCONNECTS", kind_long, 71},
    {"CURLOPT_MAXFILESIZE", kind_long, 114},
    {"CURLOPT_MAXFILESIZE_LARGE", kind_off_t, 30117},
    {"CURLOPT_MAXREDIRS", kind_long, 68},
    {"CURLOPT_MAX_RECV_SPEED_LARGE", kind_off_t, 30146},
    {"CURLOPT_MAX_SEND_SPEED_LARGE", kind_off_t, 30145},
    {"CURLOPT_NETRC", kind_long, 51},
    {"CURLOPT_NETRC_FILE", kind_string, 10118},
    {"CURLOPT_NEW_DIRECTORY_PERMS", kind_long, 160},
    {"CURLOPT_NEW_FILE_PERMS", kind_long, 159},
    {"CURLOPT_NOBODY", kind_long, 44},
    {"CURLOPT_NOPROGRESS", kind_long, 43},
    {"CURLOPT_NOPROXY", kind_string, 10177},
    {"CURLOPT_NOSIGNAL", kind_long, 99},
    {"CURLOPT_OPENSOCKETDATA", kind_not_settable, 10164},
    {"CURLOPT_OPENSOCKETFUNCTION", kind_not_settable, 20163},
    {"CURLOPT_PASSWORD", kind_string, 10174},
    {"CURLOPT_PATH_AS_IS", kind_long, 234},
    {"CURLOPT_PINNEDPUBLICKEY", kind_string, 10230},
    {"CURLOPT_PIPEWAIT", kind_long, 237},
    {"CURLOPT_PORT", kind_long, 3},
    {"CURLOPT_POST", kind_long, 47},
    {"CURLOPT_POSTFIELDS", kind_pointer, 10015},
    {"CURLOPT_POSTFIELDSIZE", kind_long, 60},
    {"CURLOPT_POSTFIELDSIZE_LARGE", kind_off_t, 30120},
    {"CURLOPT_POSTQUOTE", kind_not_settable, 10039},
    {"CURLOPT_POSTREDIR", kind_not_settable, 161},
    {"CURLOPT_PREQUOTE", kind_not_settable, 10093},
    {"CURLOPT_PRIVATE", kind_pointer, 10103},
    {"CURLOPT_PROGRESSDATA", kind_not_settable, 10057},
    {"CURLOPT_PROGRESSFUNCTION", kind_not_settable, 20056},
    {"CURLOPT_PROTOCOLS", kind_not_settable, 181},
    {"CURLOPT_PROXY", kind_string, 10004},
    {"CURLOPT_PROXYAUTH", kind_named_constant, 111},
    {"CURLOPT_PROXYHEADER", kind_not_settable, 10228},
    {"CURLOPT_PROXYPASSWORD", kind_string, 10176},
    {"CURLOPT_PROXYPORT", kind_long, 59},
    {"CURLOPT_PROXYTYPE", kind_long, 101},
    {"CURLOPT_PROXYUSERNAME", kind_string, 10175},
    {"CURLOPT_PROXYUSERPWD", kind_string, 10006},
    {"CURLOPT_PROXY_SERVICE_NAME", kind_string, 10235},
    {"CURLOPT_PROXY_TRANSFER_MODE", kind_long, 166},
    {"CURLOPT_PUT", kind_long, 54},
    {"CURLOPT_QUOTE", kind_not_settable, 10028},
    {"CURLOPT_RANDOM_FILE", kind_string, 10076},
    {"CURLOPT_RANGE", kind_string, 10007},
    {"CURLOPT_READDATA", kind_not_settable, 10009},
    {"CURLOPT_READFUNCTION", kind_not_settable, 20012},
    {"CURLOPT_REDIR_PROTOCOLS", kind_not_settable, 182},
    {"CURLOPT_REFERER", kind_string, 10016},
    {"CURLOPT_RESOLVE", kind_not_settable, 10203},
    {"CURLOPT_RESUME_FROM", kind_long, 21},
    {"CURLOPT_RESUME_FROM_LARGE", kind_off_t, 30116},
    {"CURLOPT_RTSP_CLIENT_CSEQ", kind_long, 193},
    {"CURLOPT_RTSP_HEADER", kind_not_settable, kNoCode},
    {"CURLOPT_RTSP_REQUEST", kind_long, 189},
    {"CURLOPT_RTSP_SERVER_CSEQ", kind_long, 194},
    {"CURLOPT_RTSP_SESSION_ID", kind_string, 10190},
    {"CURLOPT_RTSP_STREAM_URI", kind_string, 10191},
    {"CURLOPT_RTSP_TRANSPORT", kind_string, 10192},
    {"CURLOPT_SEEKDATA", kind_not_settable, 10168},
    {"CURLOPT_SEEKFUNCTION", kind_not_settable, 20167},
    {"CURLOPT_SERVICE_NAME", kind_string, 10236},
    {"CURLOPT_SHARE", kind_not_settable, 10100},
    {"CURLOPT_SOCKOPTDATA", kind_not_settable, 10149},
    {"CURLOPT_SOCKOPTFUNCTION", kind_not_settable, 20148},
    {"CURLOPT_SOCKS5_GSSAPI_NEC", kind_long, 180},
    {"CURLOPT_SOCKS5_GSSAPI_SERVICE", kind_string, 10179},
    {"CURLOPT_SSH_AUTH_TYPES", kind_long, 151},
    {"CURLOPT_SSH_HOST_PUBLIC_KEY_MD5", kind_string, 10162},
    {"CURLOPT_SSH_KEYDATA", kind_pointer, 10185},
    {"CURLOPT_SSH_KEYFUNCTION", kind_not_settable, 20184},
    {"CURLOPT_SSH_KNOWNHOSTS", kind_string, 10183},
    {"CURLOPT_SSH_PRIVATE_KEYFILE", kind_string, 10153},
    {"CURLOPT_SSH_PUBLIC_KEYFILE", kind_string, 10152},
    {"CURLOPT_SSLCERT", kind_string, 10025},
    {"CURLOPT_SSLCERTTYPE", kind_string, 10086},
    {"CURLOPT_SSLENGINE", kind_string, 10089},
    {"CURLOPT_SSLENGINE_DEFAULT", kind_long, 90},
    {"CURLOPT_SSLKEY", kind_string, 10087},
    {"CURLOPT_SSLKEYTYPE", kind_string, 10088},
    {"CURLOPT_SSLVERSION", kind_long, 32},
    {"CURLOPT_SSL_CIPHER_LIST", kind_string, 10083},
    {"CURLOPT_SSL_CTX_DATA", kind_not_settable, 10109},
    {"CURLOPT_SSL_CTX_FUNCTION", kind_not_settable, 20108},
    {"CURLOPT_SSL_ENABLE_ALPN", kind_long, 226},
    {"CURLOPT_SSL_ENABLE_NPN", kind_long, 225},
    {"CURLOPT_SSL_FALSESTART", kind_long, 233},
    {"CURLOPT_SSL_OPTIONS", kind_not_settable, 216},
    {"CURLOPT_SSL_SESSIONID_CACHE", kind_long, 150},
    {"CURLOPT_SSL_VERIFYHOST", kind_long, 81},
    {"CURLOPT_SSL_VERIFYPEER", kind_long, 64},
    {"CURLOPT_SSL_VERIFYSTATUS", kind_long, 232},
    {"CURLOPT_STDERR", kind_not_settable, 10037},
    {"CURLOPT_STREAM_WEIGHT", kind_long, 239},
    {"CURLOPT_TCP_KEEPALIVE", kind_long, 213},
    {"CURLOPT_TCP_KEEPIDLE", kind_long, 214},
    {"CURLOPT_TCP_KEEPINTVL", kind_long, 215},
    {"CURLOPT_TCP_NODELAY", kind_long, 121},
    {"CURLOPT_TELNETOPTIONS", kind_not_settable, 10070},
    {"CURLOPT_TFTP_BLKSIZE", kind_long, 178},
    {"CURLOPT_TIMECONDITION", kind_long, 33},
    {"CURLOPT_TIMEOUT", kind_long, 13},
    {"CURLOPT_TIMEOUT_MS", kind_long, 155},
    {"CURLOPT_TIMEVALUE", kind_long, 34},
    {"CURLOPT_TLSAUTH_PASSWORD", kind_string, 10205},
    {"CURLOPT_TLSAUTH_TYPE", kind_string, 10206},
    {"CURLOPT_TLSAUTH_USERNAME", kind_string, 10204},
    {"CURLOPT_TRANSFERTEXT", kind_long, 53},
    {"CURLOPT_TRANSFER_ENCODING", kind_long, 207},
    {"CURLOPT_UNIX_SOCKET_PATH", kind_string, 10231},
    {"CURLOPT_UNRESTRICTED_AUTH", kind_long, 105},
    {"CURLOPT_UPLOAD", kind_long, 46},
    {"CURLOPT_URL", kind_not_settable, 10002},
    {"CURLOPT_USERAGENT", kind_string, 10018},
    {"CURLOPT_USERNAME", kind_string, 10173},
    {"CURLOPT_USERPWD", kind_string, 10005},
    {"CURLOPT_USE_SSL", kind_long, 119},
    {"CURLOPT_VERBOSE", kind_long, 41},
    {"CURLOPT_WILDCARDMATCH", kind_long, 197},
    {"CURLOPT_WRITEDATA", kind_not_settable, 10001},
    {"CURLOPT_WRITEFUNCTION", kind_not_settable, 20011},
    {"CURLOPT_WRITEHEADER", kind_not_settable, 10029},
    {"CURLOPT_XFERINFOFUNCTION", kind_not_settable, 20219},
    {"CURLSSLOPT_NO_REVOKE", kind_not_settable, kNoCode},
    {"VL_CURLOPT_FORCE_STARTTLS", kind_plugin_option, 10000},
};

// Stops the build when a row is lost or added without changing the count. It does not check the
// order, which the binary search in find_option depends on: a new row must go to its place by byte
// value, where an underscore comes after the capital letters, so CURLOPT_ACCEPTTIMEOUT_MS stands
// before CURLOPT_ACCEPT_ENCODING.
static_assert(std::size(kOptionTable) == 226);

// The text options whose value libcurl writes as it is into a request line, a header line
// or a protocol command, where a CR or LF would end that line and start one of the
// caller's making, and a zero would cut it: the HTTP headers and request line, the RTSP
// ones, the FTP commands (ACCT, the alternative to USER, the PORT address), the SMTP
// MAIL FROM and its AUTH=, and the login (FTP USER and PASS, POP3 PASS, the user in a
// Digest header, a proxy's Digest header included). Paths, key and certificate settings,
// proxy URLs, Kerberos and SASL service names and TLS-SRP logins never reach a line; a
// proxy password travels encoded or hashed; libcurl drops a cookie line holding control
// bytes itself.
constexpr int kWireTextOptions[] = {
    10005,  // USERPWD
    10006,  // PROXYUSERPWD
    10007,  // RANGE
    10016,  // REFERER
    10017,  // FTPPORT
    10018,  // USERAGENT
    10022,  // COOKIE
    10036,  // CUSTOMREQUEST
    10102,  // ACCEPT_ENCODING
    10134,  // FTP_ACCOUNT
    10147,  // FTP_ALTERNATIVE_TO_USER
    10173,  // USERNAME
    10174,  // PASSWORD
    10175,  // PROXYUSERNAME
    10186,  // MAIL_FROM
    10190,  // RTSP_SESSION_ID
    10191,  // RTSP_STREAM_URI
    10192,  // RTSP_TRANSPORT
    10217,  // MAIL_AUTH
};

// Tells whether an option's text needs the line break and zero checks in set(). The search is
// linear, so the order of the list does not matter. Only string options reach this test; adding
// the code of an option of another kind to the list would change nothing.
bool written_into_a_line(int code) {
  // CURLOPT_USERAGENT, 10018, is found and its text is checked; CURLOPT_CAINFO, 10065, is not, and
  // its text is stored as given.
  return std::find(std::begin(kWireTextOptions), std::end(kWireTextOptions), code) !=
         std::end(kWireTextOptions);
}

// A symbolic name accepted in place of a number for the two authentication options,
// CURLOPT_HTTPAUTH and CURLOPT_PROXYAUTH.
struct NamedConstant {
  std::string_view name;
  long value;
};

// Single methods are one bit each, so they can be added up. The negative values are complements:
// -17 is every bit except 16, which leaves out CURLAUTH_DIGEST_IE, and -18 also clears bit 1,
// which leaves out CURLAUTH_BASIC.
constexpr NamedConstant kNamedConstants[] = {
    {"CURLAUTH_BASIC", 1},      {"CURLAUTH_DIGEST", 2},   {"CURLAUTH_DIGEST_IE", 16},
    {"CURLAUTH_NEGOTIATE", 4},  {"CURLAUTH_NTLM", 8},     {"CURLAUTH_NTLM_WB", 32},
    {"CURLAUTH_ANY", -17},      {"CURLAUTH_ANYSAFE", -18}, {"CURLAUTH_ONLY", 2147483648L},
};

// Finds the row of an option whatever the case of its name, so curlopt_timeout gives the
// CURLOPT_TIMEOUT row with kind_long and code 13. The reference points into the constant table and
// stays valid for the whole run. A name without a row throws, so callers never have to test for a
// missing one.
const OptionRow& find_option(const std::string& name) {
  std::string upper = name;
  // The lambda takes an unsigned char because toupper is undefined for negative values other than
  // EOF, which a plain char above 127 may be.
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  const auto row = std::lower_bound(
      std::begin(kOptionTable), std::end(kOptionTable), upper,
      [](const OptionRow& r, const std::string& n) { return r.name < std::string_view(n); });
  // lower_bound gives the first row that is not less than the name, not necessarily an equal one:
  // CURLOPT_TIME lands on CURLOPT_TIMECONDITION and must be rejected. A name after the last row
  // gives the end, which must be tested before the row is read.
  if (row == std::end(kOptionTable) || row->name != upper)
    throw std::out_of_range("unknown transfer option");
  return *row;
}

}  // namespace

// Also answers for options that have no code or take no value, so it can be asked first, before
// curl_option_code_of, which throws for some of them.
curl_option_kind curl_option_kind_of(const std::string& name) { return find_option(name).kind; }

int curl_option_code_of(const std::string& name) {
  const OptionRow& row = find_option(name);
  // A row without a code raises the same exception type as an unknown name; only the message
  // differs. This covers the CURLMOPT_ rows, CURLOPT_RTSP_HEADER and CURLSSLOPT_NO_REVOKE.
  if (row.code == kNoCode) throw std::out_of_range("transfer option without a code");
  return row.code;
}

// The kind is looked up from name_, because the parameter has been moved from by then. Members are
// initialised in the order of their declaration, so name_ has to stay declared before kind_. An
// exception from the lookup or from set() leaves no object behind, so an option that exists has
// had a value accepted.
VLCurlOption::VLCurlOption(std::string name, const fmx::Data& value)
    : name_(std::move(name)), kind_(curl_option_kind_of(name_)) {
  set(value);
}

// Converts the value by the kind found at construction and fills only the field of that kind:
// string_value_, long_value_ or off_t_value_. Calling it again replaces the value but cannot
// change which option this is.
void VLCurlOption::set(const fmx::Data& value) {
  switch (kind_) {
    case kind_string:
      // The check below looks up the code again by name. That cannot throw here, because each
      // kind_string row of the table has a code.
      string_value_ = DataAsUTF8String(value);
      // The text is read up to a zero: what follows it would be dropped unseen.
      if (written_into_a_line(curl_option_code_of(name_)) &&
          (HoldsLineBreak(string_value_) ||
           HoldsZeroUnit(value.GetAsText())))
        throw VLCurlOption_Exception(vl_code::kLineBreakInOption);
      break;
    case kind_long:
    // The plug-in's own option is kept as a long too, which is where curl_force_tls gets its
    // answer.
    case kind_plugin_option:
      long_value_ = DataAsLong(value);
      break;
    case kind_off_t: {
      // Fractions are cut toward zero, so 1.9 becomes 1 and -1.9 becomes -1. The limits below are
      // plus and minus 2^63. INT64_MAX itself has no exact double and would round up to 2^63, so
      // the upper test must include equality; -2^63 is exact and equals INT64_MIN. NaN is the one
      // value that differs from itself, and it is stored as 0.
      const double number = std::trunc(DataAsDouble(value));
      // Out of range (or not a number) would be undefined to convert; clamp to the ends.
      if (!(number == number)) off_t_value_ = 0;
      else if (number >= 9.2233720368547758e18) off_t_value_ = INT64_MAX;
      else if (number <= -9.2233720368547758e18) off_t_value_ = INT64_MIN;
      else off_t_value_ = static_cast<int64_t>(number);
      break;
    }
    case kind_named_constant:
      // The result shares long_value_ with the plain long options, so both kinds are read back the
      // same way.
      long_value_ = named_constants(DataAsUTF8String(value));
      break;
    // Reached by kind_not_settable and also by kind_pointer, so CURLOPT_POSTFIELDS has a row and a
    // code but takes no value through set().
    default:
      throw VLCurlOption_Exception();
  }
}

// Reads one constant name or a decimal number. Names must match exactly, including case, and
// cannot be combined in the text; to ask for several methods, pass their sum, such as 3 for
// CURLAUTH_BASIC (1) and CURLAUTH_DIGEST (2).
long VLCurlOption::named_constants(const std::string& text) {
  for (const NamedConstant& constant : kNamedConstants)
    if (constant.name == text) return constant.value;
  // Digits are read up to the first other character, so 12abc gives 12 and a text that starts with
  // no number gives 0. A number too big for a long is held at the nearest limit.
  return std::strtol(text.c_str(), nullptr, 10);  // atol, without its overflow
}

// True only when the option is present and not 0; setting it to 0 means the same as leaving it
// out.
bool curl_force_tls(const curl_options& options) {
  const auto entry = options.find("VL_CURLOPT_FORCE_STARTTLS");
  return entry != options.end() && entry->second->as_long() != 0;
}

// Searches by kind and code instead of by map key, so the spelling under which the option was
// stored plays no part. An empty set gives false, and so does the option set to 0.
bool curl_path_as_is(const curl_options& options) {
  // Must equal the code in the CURLOPT_PATH_AS_IS row of the table.
  constexpr int kPathAsIs = 234;
  return std::any_of(options.begin(), options.end(), [](const auto& entry) {
    // The kind is tested first, so as_long() is asked only of an option that holds a long.
    return entry.second->type() == kind_long && entry.second->option() == kPathAsIs &&
           entry.second->as_long() != 0;
  });
}
