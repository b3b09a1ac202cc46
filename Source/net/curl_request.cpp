/*
 * Carries out HTTP and FTP transfers by turning the object's members into settings on one libcurl
 * handle and letting C callbacks move the bytes. Init makes the handle and must come before any
 * other setting; the constructor then adds login, body, proxy and headers, and the user's options
 * after them. An operation passes its steps to run_operation, and perform copies what the
 * callbacks collected into the response members. libcurl keeps bare pointers to the buffers,
 * cursors, lists and body text, so those members must stay in place until the transfer ends.
 */
#include "net/curl_request.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>

#include <Poco/URI.h>
#include <boost/filesystem/exception.hpp>
#include <boost/filesystem/operations.hpp>

#include "core/encoding.h"
#include "core/errors.h"
#include "core/host_connection.h"
#include "core/thread_state.h"
#include "net/curl_trace.h"
#include "net/header_names.h"
#include "net/replacing_file.h"
#include "net/request_signer.h"
#include "net/transfer_progress.h"
#include "net/url_login.h"

namespace {

constexpr const char* kUserAgent = "libcurl-agent-vel-mora-plugin/4.1.4";
constexpr int kCopyPostFields = 10165;     // CURLOPT_COPYPOSTFIELDS
constexpr long kMaxRedirects = 30;         // libcurl's own default from 8.3 on
constexpr auto kPutOption = static_cast<CURLoption>(54);  // CURLOPT_PUT, an older UPLOAD

// libcurl's global set-up and clean-up are not safe on two threads at once.
std::mutex& curl_global_lock() {
  // A function-local static is built on first use, and C++ guarantees that only one thread builds
  // it.
  static std::mutex lock;
  return lock;
}

// Keeps empty pieces: "a=1&&b=2" split at '&' gives "a=1", "" and "b=2", and an empty text gives
// one empty piece, so the result is never empty.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    pieces.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return pieces;
    start = end + 1;
  }
}

bool on_server() {
  return RunningOnServer();
}

}  // namespace

VLCurl::GlobalInit::GlobalInit() {
  std::lock_guard<std::mutex> hold(curl_global_lock());
  code = curl_global_init(CURL_GLOBAL_ALL);
}

VLCurl::GlobalInit::~GlobalInit() {
  // libcurl counts initialisations, so each successful one needs exactly one clean-up. After a
  // failed one there is nothing to balance, and a clean-up here would take away another object's.
  if (code != CURLE_OK) return;
  std::lock_guard<std::mutex> hold(curl_global_lock());
  curl_global_cleanup();
}

void VLCurl::FormFree::operator()(curl_httppost* form) const noexcept {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  curl_formfree(form);
#pragma GCC diagnostic pop
}

VLCurl::VLCurl() { Init(); }

VLCurl::VLCurl(std::string url, vl_http_method method, boost::filesystem::path path,
               std::string username, std::string password, std::string parameters,
               std::vector<char> upload_data)
    : url_(std::move(url)),
      username_(std::move(username)),
      password_(std::move(password)),
      http_method_(method),
      path_(std::move(path)),
      upload_data_(std::move(upload_data)),
      parameters_(std::move(parameters)) {
  Init();
  // A login goes as it is into FTP's USER and PASS and into a Digest header, a proxy's too,
  // where a line break would end the line and start one of the caller's making; the URL's
  // own user information too, once decoded.
  if (HoldsLineBreak(username_) || HoldsLineBreak(password_) || url_login_holds_line_break(url_))
    throw VLPlugin_Exception(vl_code::kLineBreakInLogin);
  // Signing takes the place of the user name and password, which are then not given to libcurl. It
  // runs before set_parameters because that method hands parameters_ to libcurl by pointer: the
  // text must be final by then.
  if (g_oauth) {
    // The call's own code, not a set-up failure's -1: nothing was sent.
    if (g_oauth->sign_url(url_, parameters_, http_method_as_string()) != 0)
      throw VLPlugin_Exception(vl_code::kSigningFailed);
  } else {
    set_username_and_password();
  }
  collect_headers();
  // Only the verb is replaced here; the body still comes from set_parameters, as for a POST.
  if (http_method_ == vl_http_patch) easy_setopt(CURLOPT_CUSTOMREQUEST, "PATCH");
  if (http_method_ == vl_http_post) easy_setopt(CURLOPT_POST, 1L);
  set_parameters();
  set_proxy(host_details(g_http_proxy));
  set_custom_headers(header_map(g_http_custom_headers));
  configure_progress_dialog();
  easy_setopt(CURLOPT_USERAGENT, kUserAgent);
  easy_setopt(CURLOPT_FORBID_REUSE, 1L);
  // Comes after the settings above so that a user's option, another user agent for example,
  // replaces the default.
  set_options(curl_options(g_curl_options));
}

// Runs only for a fully built object (a constructor that throws publishes nothing).
VLCurl::~VLCurl() {
  file_.reset();
  quote_list_.reset();
  g_curl_trace.finish();
  g_last_error = static_cast<fmx::errcode>(result_code_);
  g_http_response_code = static_cast<int32_t>(response_code_);
  // Copying the headers may run out of memory, and an exception leaving a destructor ends the
  // process. The thread then gets empty headers, not those of an earlier transfer.
  try {
    g_http_response_headers = response_headers_;
  } catch (...) {
    g_http_response_headers.clear();
  }
  g_http_custom_headers.clear();
}

void VLCurl::Init() {
  global_ = std::make_unique<GlobalInit>();
  result_code_ = global_->code;
  if (result_code_ != CURLE_OK) throw VLCurl_Exception(result_code_);
  curl_.reset(curl_easy_init());
  if (!curl_) throw std::bad_alloc();
  response_code_ = 0;
  // Set before VERBOSE is switched on, so that libcurl's trace goes to the callback and not to its
  // default, stderr.
  easy_setopt(CURLOPT_DEBUGFUNCTION, DebugTraceCallback);
  easy_setopt(CURLOPT_VERBOSE, 1L);
  g_curl_trace.reset();
  header_buffer_.clear();
  body_buffer_.clear();
  // The cursor is still empty here, so a read reports the end of the data at once; libcurl's own
  // default would read from standard input.
  read_from_memory();
}

std::string VLCurl::http_method_as_string() const {
  switch (http_method_) {
    case vl_http_delete: return "DELETE";
    case vl_http_get: return "GET";
    case vl_http_post: return "POST";
    case vl_http_put: return "PUT";
    case vl_http_patch: return "PATCH";
    default: return {};
  }
}

void VLCurl::set_credentials(std::string username, std::string password) {
  username_ = std::move(username);
  password_ = std::move(password);
}

// Headers go through the same appending callback as the body, but into their own buffer. The
// buffer is not emptied between responses, so after a redirect it holds the header blocks of every
// response in turn.
void VLCurl::collect_headers() {
  easy_setopt(CURLOPT_HEADERDATA, static_cast<void*>(&header_buffer_));
  easy_setopt(CURLOPT_HEADERFUNCTION, WriteMemoryCallback);
}

void VLCurl::set_username_and_password() {
  // Without a user name no login is set, even when there is a password.
  if (username_.empty()) return;
  g_curl_trace.add_secrets({password_});  // masked wherever the server may echo it
  easy_setopt(CURLOPT_USERPWD, join(username_, password_, ":").c_str());
  // CURLAUTH_ANY lets libcurl pick a method the server offers, which may take a first request
  // without the login and then a second one.
  easy_setopt(CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_ANY));
}

// Picks the body by the form of the text: "@body.json" sends that file's bytes, "a=1&f=@x.txt"
// becomes a multipart form, and "a=1&b=2" goes out as it stands. A POST with no text carries on to
// the last case and sends a body of 0 bytes. CURLOPT_POSTFIELDS does not copy, so parameters_ and
// file_body_ must not change before the transfer is over.
void VLCurl::set_parameters() {
  if (http_method_ != vl_http_post && parameters_.empty()) return;
  if (!parameters_.empty() && parameters_.front() == '@') {
    parameters_.erase(0, 1);
    std::ifstream in(parameters_, std::ios::binary);
    // Turning the exceptions on also checks the open that has just happened: a file that could not
    // be opened throws std::ios_base::failure here, and it leaves the constructor.
    in.exceptions(std::ios::failbit | std::ios::badbit);
    file_body_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // An empty body still needs a pointer: without one libcurl would read the body.
    easy_setopt(CURLOPT_POSTFIELDS, file_body_.empty() ? "" : file_body_.data());
    postfields_size_ = static_cast<curl_off_t>(file_body_.size());
  } else if (parameters_.find("=@") != std::string::npos) {
    add_form_parts();
    return;
  } else {
    easy_setopt(CURLOPT_POSTFIELDS, parameters_.c_str());
    postfields_size_ = static_cast<curl_off_t>(parameters_.size());
  }
  // The explicit size lets a body contain zero bytes; libcurl would otherwise measure it with
  // strlen and stop at the first one.
  easy_setopt(CURLOPT_POSTFIELDSIZE_LARGE, postfields_size_);
}

void VLCurl::add_form_parts() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  curl_httppost* first = nullptr;
  curl_httppost* last = nullptr;
  // A value starting with '@' names a file to attach, any other value is sent as text. For
  // "a=1&f=@x.txt", part a holds "1" and part f holds the contents of x.txt.
  const auto add = [&](const std::string& name, const std::string& value) {
    const bool file = !value.empty() && value.front() == '@';
    const CURLFORMcode code =
        file ? curl_formadd(&first, &last, CURLFORM_COPYNAME, name.c_str(), CURLFORM_FILE,
                            value.c_str() + 1, CURLFORM_END)
             : curl_formadd(&first, &last, CURLFORM_COPYNAME, name.c_str(),
                            CURLFORM_COPYCONTENTS, value.c_str(), CURLFORM_END);
    if (!form_post_) form_post_.reset(first);  // owns every part from the first one on
    // The thrown number is a CURLFORMcode, which has its own numbering apart from CURLcode. The
    // parts added so far are freed by form_post_.
    if (code != CURL_FORMADD_OK) throw VLCurl_Exception(code);
  };
  for (const std::string& piece : split(parameters_, '&')) {
    // Only the first '=' ends the name: a value keeps its own (Base64 padding, say).
    const size_t equals = piece.find('=');
    add(piece.substr(0, equals), equals == std::string::npos ? std::string() : piece.substr(equals + 1));
  }
  easy_setopt(CURLOPT_HTTPPOST, form_post_.get());
#pragma GCC diagnostic pop
}

void VLCurl::set_proxy(const host_details& proxy) {
  const std::string address = join(proxy.host, proxy.port, ":");
  // No proxy address means no proxy setting at all, and the proxy's login is then not checked
  // either.
  if (address.empty()) return;
  if (HoldsLineBreak(proxy.user) || HoldsLineBreak(proxy.password))
    throw VLPlugin_Exception(vl_code::kLineBreakInLogin);
  easy_setopt(CURLOPT_PROXY, address.c_str());
  easy_setopt(CURLOPT_PROXYUSERPWD, join(proxy.user, proxy.password, ":").c_str());
  easy_setopt(CURLOPT_PROXYAUTH, static_cast<long>(CURLAUTH_ANY));
}

void VLCurl::set_custom_headers(const header_map& headers) {
  header_list_.reset();
  for (const auto& [name, value] : headers) {
    // On failure curl_slist_append returns null and leaves the old list intact, so header_list_
    // keeps owning it until the append is known to have worked.
    curl_slist* grown = curl_slist_append(header_list_.get(), join(name, value, ": ").c_str());
    if (!grown) throw std::bad_alloc();
    // From the second header on, the append returns the same head pointer. Without this release,
    // the reset would free the very list it is about to own.
    header_list_.release();
    header_list_.reset(grown);
  }
  if (!headers.empty()) easy_setopt(CURLOPT_HTTPHEADER, header_list_.get());
}

void VLCurl::configure_progress_dialog() {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  easy_setopt(CURLOPT_PROGRESSFUNCTION, old_progress_dialog);
#pragma GCC diagnostic pop
  try {
    easy_setopt(CURLOPT_XFERINFOFUNCTION, progress_dialog);
  } catch (const VLCurl_Exception& e) {
    // A libcurl too old for XFERINFOFUNCTION answers "unknown option", and the older callback set
    // above stays in use. The next successful easy_setopt puts result_code_ back to CURLE_OK.
    if (e.code() != CURLE_UNKNOWN_OPTION) throw;
  }
  // libcurl calls no progress function while this is 1; a user's option applied later can set it
  // to 0.
  easy_setopt(CURLOPT_NOPROGRESS, 1L);
}

void VLCurl::set_options(const curl_options& options) {
  // libcurl before 8.3 follows a redirect loop without end; the user's own limit comes below.
  easy_setopt(CURLOPT_MAXREDIRS, kMaxRedirects);
  const VLCurlOption* copied_body = nullptr;
  // The map is walked in the order of the names, not in the order in which the user set them.
  for (const auto& [name, option] : options) {
    switch (option->type()) {
      case kind_string:
        if (option->option() == kCopyPostFields)
          copied_body = option.get();  // after the others: a later size would drop the copy
        else
          easy_setopt(static_cast<CURLoption>(option->option()), option->as_string().c_str());
        break;
      case kind_long:
      case kind_named_constant:
        // curl_easy_setopt is variadic and converts nothing, so a long option must be passed as
        // exactly a long and an off_t option as exactly a curl_off_t.
        easy_setopt(static_cast<CURLoption>(option->option()), static_cast<long>(option->as_long()));
        break;
      case kind_off_t:
        easy_setopt(static_cast<CURLoption>(option->option()),
                    static_cast<curl_off_t>(option->as_curl_off_t()));
        break;
      // Kinds without a case of their own, such as kind_pointer and kind_plugin_option, are not
      // passed to libcurl.
      default:
        break;
    }
  }
  if (copied_body) {
    // Copied with its own length, never with the size of an earlier body.
    const std::string text = copied_body->as_string();
    postfields_size_ = static_cast<curl_off_t>(text.size());
    // The size has to be in place first, since COPYPOSTFIELDS copies that many bytes during the
    // call: "a=1" sets 3 and copies 3. The local text may then go.
    easy_setopt(CURLOPT_POSTFIELDSIZE_LARGE, postfields_size_);
    easy_setopt(static_cast<CURLoption>(kCopyPostFields), text.c_str());
  }
  // Placed after the user's options, so on a server their choice cannot turn the progress
  // callbacks on.
  if (on_server()) easy_setopt(CURLOPT_NOPROGRESS, 1L);
  apply_body_sizes();
}

// libcurl reads exactly the body that is there, whatever sizes the options gave. (A size
// above a copied body's would make libcurl drop the copy; this one is never above it.)
void VLCurl::apply_body_sizes() {
  // With no body postfields_size_ is still -1, which libcurl would take as "measure it yourself";
  // the maximum turns it into 0.
  easy_setopt(CURLOPT_POSTFIELDSIZE_LARGE, std::max<curl_off_t>(postfields_size_, 0));
  easy_setopt(CURLOPT_INFILESIZE_LARGE, upload_cursor_.length);
}

void VLCurl::read_from_memory() {
  easy_setopt(CURLOPT_READFUNCTION, ReadMemoryCallback);
  easy_setopt(CURLOPT_READDATA, static_cast<void*>(&upload_cursor_));
  easy_setopt(CURLOPT_SEEKFUNCTION, SeekFunction);
  easy_setopt(CURLOPT_SEEKDATA, static_cast<void*>(&upload_cursor_));
}

void VLCurl::write_to_memory() {
  easy_setopt(CURLOPT_WRITEFUNCTION, WriteMemoryCallback);
  easy_setopt(CURLOPT_WRITEDATA, static_cast<void*>(&body_buffer_));
}

void VLCurl::prepare_upload() {
  write_to_memory();
  easy_setopt(CURLOPT_UPLOAD, 1L);
}

void VLCurl::prepare_data_upload() {
  // An empty upload gets a null start and length 0, which ReadMemoryCallback and SeekFunction both
  // accept.
  const char* start = upload_data_.empty() ? nullptr : upload_data_.data();
  const auto length = static_cast<curl_off_t>(upload_data_.size());
  upload_cursor_ = UploadCursor{start, length, start, length};
  read_from_memory();
  easy_setopt(CURLOPT_INFILESIZE_LARGE, length);
}

void VLCurl::perform() {
  result_code_ = curl_easy_perform(curl_.get());
  // A failure leaves before the response code, headers and body are taken over, so these members
  // keep the values they had before the call.
  if (result_code_ != CURLE_OK) {
    progress_transfer_failed();
    throw VLCurl_Exception(result_code_);
  }
  result_code_ = curl_easy_getinfo(curl_.get(), CURLINFO_RESPONSE_CODE, &response_code_);
  if (result_code_ != CURLE_OK) throw VLCurl_Exception(result_code_);
  response_headers_.assign(header_buffer_.begin(), header_buffer_.end());
  if (response_body_.empty()) {
    response_body_ = std::move(body_buffer_);
    body_buffer_.clear();
  } else {
    response_body_.insert(response_body_.end(), body_buffer_.begin(), body_buffer_.end());
  }
}

// Every operation: its steps (sink, source, method, URL, perform); a transfer failure or a
// file-system error is recorded as the result code, never raised.
template <class Steps>
std::vector<char> VLCurl::run_operation(Steps steps) {
  try {
    // Other exceptions, std::bad_alloc for example, are not caught below and reach the caller.
    read_from_memory();  // its own read function, whatever the user's options asked
    steps();
  } catch (const VLCurl_Exception& e) {
    result_code_ = e.code();
  } catch (const boost::filesystem::filesystem_error& e) {
    result_code_ = e.code().value();
  }
  return std::move(response_body_);
}

std::vector<char> VLCurl::download() {
  return run_operation([&] {
    write_to_memory();
    easy_setopt(CURLOPT_URL, url_.c_str());
    perform();
  });
}

std::vector<char> VLCurl::download_to_file() {
  return run_operation([&] {
    // Opened before perform, so an unwritable path fails without any request. The commit comes
    // only after a successful transfer, because perform throws otherwise.
    ReplacingFile target(path_);  // an empty path names no file
    if (!target.file()) throw VLCurl_Exception(vl_code::kBodyFileNotWritable);
    easy_setopt(CURLOPT_WRITEFUNCTION, WriteFileCallback);
    easy_setopt(CURLOPT_WRITEDATA, static_cast<void*>(target.file()));
    easy_setopt(CURLOPT_URL, url_.c_str());
    perform();
    if (!target.commit()) throw VLCurl_Exception(vl_code::kBodyFileNotWritable);
  });
}

std::vector<char> VLCurl::http_put() {
  return run_operation([&] {
    prepare_upload();
    if (path_.empty()) {
      prepare_data_upload();
    } else {
      // A directory or a pipe has no usable size to announce, so it is refused before anything is
      // sent, as is a missing path.
      if (!boost::filesystem::is_regular_file(path_))
        throw VLCurl_Exception(vl_code::kPutSourceNotAFile);
      const auto size = static_cast<curl_off_t>(boost::filesystem::file_size(path_));
      file_.reset(std::fopen(path_.c_str(), "rb"));
      if (!file_) throw VLCurl_Exception(vl_code::kPutSourceNotAFile);
      file_cursor_ = FileCursor{file_.get(), size, 0};
      easy_setopt(CURLOPT_READFUNCTION, ReadFileCallback);
      easy_setopt(CURLOPT_READDATA, static_cast<void*>(&file_cursor_));
      // The seek callback must change together with the read callback: each casts its cursor
      // pointer blindly, and SeekFunction would treat the FileCursor as an UploadCursor.
      easy_setopt(CURLOPT_SEEKFUNCTION, SeekFileFunction);
      easy_setopt(CURLOPT_SEEKDATA, static_cast<void*>(&file_cursor_));
      easy_setopt(CURLOPT_INFILESIZE_LARGE, file_cursor_.length);
    }
    easy_setopt(kPutOption, 1L);
    easy_setopt(CURLOPT_URL, url_.c_str());
    perform();
  });
}

std::vector<char> VLCurl::http_delete() {
  return run_operation([&] {
    write_to_memory();
    easy_setopt(CURLOPT_CUSTOMREQUEST, "DELETE");
    easy_setopt(CURLOPT_URL, url_.c_str());
    perform();
  });
}

// Sends upload_data_ only; path_ plays no part here, unlike in http_put.
std::vector<char> VLCurl::ftp_upload() {
  return run_operation([&] {
    prepare_upload();
    prepare_data_upload();
    easy_setopt(CURLOPT_URL, url_.c_str());
    perform();
  });
}

std::vector<char> VLCurl::ftp_delete() {
  const Poco::URI uri(url_);  // a URL that cannot be parsed leaves the operation
  const std::string path = uri.getPath();
  const std::string target = path.empty() ? path : path.substr(1);
  // A line break or zero in the name would end the command and start another.
  if (target.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
    result_code_ = CURLE_URL_MALFORMAT;
    return {};
  }
  std::string scheme = uri.getScheme();
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return run_operation([&] {
    write_to_memory();
    // The deletion is a command sent ahead of the transfer, "rm dir/a.txt" for SFTP and "dele
    // dir/a.txt" otherwise.
    curl_slist* list = curl_slist_append(nullptr, ((scheme == "sftp" ? "rm " : "dele ") + target).c_str());
    if (!list) throw std::bad_alloc();
    quote_list_.reset(list);
    easy_setopt(CURLOPT_QUOTE, quote_list_.get());
    // The URL keeps only scheme and authority, so the transfer that follows the command does not
    // ask for the file just deleted.
    easy_setopt(CURLOPT_URL, (uri.getScheme() + "://" + uri.getAuthority()).c_str());
    perform();
  });
}

size_t WriteMemoryCallback(char* bytes, size_t size, size_t count, void* buffer) {
  const size_t n = size * count;
  auto& memory = *static_cast<MemoryBuffer*>(buffer);
  // An exception must not pass through libcurl's C code, so it is turned into a short count here.
  try {
    memory.insert(memory.end(), bytes, bytes + n);
  } catch (...) {
    return 0;  // libcurl ends the transfer with its write error
  }
  return n;
}

size_t ReadMemoryCallback(char* destination, size_t size, size_t count, void* cursor) {
  auto& upload = *static_cast<UploadCursor*>(cursor);
  // Never hands out more than is left: with 10 bytes and room for 4, the calls return 4, 4, 2 and
  // then 0, which libcurl takes as the end.
  const size_t n = std::min(size * count, static_cast<size_t>(upload.remaining));
  if (n) std::memcpy(destination, upload.position, n);
  upload.position += n;
  upload.remaining -= static_cast<curl_off_t>(n);
  return n;
}

// libcurl calls this to send the body again, after a login challenge for example. For a length of
// 10, offset 4 leaves 6 bytes to read, and offset 10 is valid and leaves none.
int SeekFunction(void* cursor, curl_off_t offset, int origin) {
  auto& upload = *static_cast<UploadCursor*>(cursor);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  if (offset < 0 || offset > upload.length) return CURL_SEEKFUNC_FAIL;
  upload.position = upload.start + offset;
  upload.remaining = upload.length - offset;
  return CURL_SEEKFUNC_OK;
}

size_t ReadFileCallback(char* destination, size_t size, size_t count, void* cursor) {
  auto& upload = *static_cast<FileCursor*>(cursor);
  // Stops at the length announced to the server, even if the file has grown since it was measured.
  const size_t wanted =
      std::min(size * count, static_cast<size_t>(upload.length - upload.position));
  const size_t n = wanted ? std::fread(destination, 1, wanted, upload.file) : 0;
  // A short read is an error only if ferror says so; at the end of a file that has shrunk, the
  // smaller count is returned.
  if (n < wanted && std::ferror(upload.file)) return CURL_READFUNC_ABORT;
  upload.position += static_cast<curl_off_t>(n);
  return n;
}

int SeekFileFunction(void* cursor, curl_off_t offset, int origin) {
  auto& upload = *static_cast<FileCursor*>(cursor);
  if (origin != SEEK_SET) return CURL_SEEKFUNC_CANTSEEK;
  if (offset < 0 || offset > upload.length) return CURL_SEEKFUNC_FAIL;
  if (fseeko(upload.file, offset, SEEK_SET) != 0) return CURL_SEEKFUNC_FAIL;
  // Updated only after fseeko has succeeded, so the position keeps matching the stream.
  upload.position = offset;
  return CURL_SEEKFUNC_OK;
}

size_t WriteFileCallback(char* bytes, size_t size, size_t count, void* file) {
  // fwrite counts items, and libcurl expects bytes. If a full disk takes 600 of 1000 one-byte
  // items, the result 600 differs from 1000 and libcurl ends the transfer with its write error.
  return std::fwrite(bytes, size, count, static_cast<std::FILE*>(file)) * size;
}
