// One network transfer over one libcurl easy handle: built with its whole configuration
// (signer, authentication, body, proxy, custom headers, progress, the user's options), one
// operation that sets sink, source, method and URL and performs, and a destructor that
// publishes the outcome to the calling thread (last error, response code and headers) and
// empties the thread's custom headers. Transfer failures stay inside the object as its
// result code; configuration failures leave the constructor as exceptions.
#pragma once

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <curl/curl.h>

#include "net/curl_option.h"
#include "net/transfer_state.h"

// The kind of transfer, in this order.
enum vl_http_method {
  vl_http_delete = 0,
  vl_http_get = 1,
  vl_http_post = 2,
  vl_http_put = 3,
  vl_http_patch = 4,
  vl_ftp_upload = 5,
  vl_ftp_delete = 6,
};

// The object's own codes; they share numbers with libcurl's.
namespace vl_code {
constexpr int kPutSourceNotAFile = 17;
constexpr int kBodyFileNotWritable = 23;
constexpr int kSigningFailed = 67;
constexpr int kLineBreakInLogin = 43;  // a user or password holding CR or LF
}  // namespace vl_code

class VLCurl_Exception : public std::runtime_error {
 public:
  explicit VLCurl_Exception(int code) : std::runtime_error("VLCurl_Exception"), code_(code) {}
  virtual int code() const noexcept { return code_; }

 private:
  int code_;
};

// Bytes received by the write and header callbacks.
using MemoryBuffer = std::vector<char>;

// The read position of an upload from memory.
struct UploadCursor {
  const char* start = nullptr;
  curl_off_t length = 0;
  const char* position = nullptr;
  curl_off_t remaining = 0;
};

// The read position of an upload from a file of known size.
struct FileCursor {
  std::FILE* file = nullptr;
  curl_off_t length = 0;
  curl_off_t position = 0;
};

class VLCurl {
 public:
  // Only Init: for a transfer its owner configures itself (the mail sender).
  VLCurl();
  VLCurl(std::string url, vl_http_method method, boost::filesystem::path path,
         std::string username, std::string password, std::string parameters,
         std::vector<char> upload_data);
  ~VLCurl();
  VLCurl(const VLCurl&) = delete;
  VLCurl& operator=(const VLCurl&) = delete;

  // Configuration (the full constructor calls these in order; the mail sender calls them
  // itself).
  void Init();
  std::string http_method_as_string() const;
  void set_credentials(std::string username, std::string password);
  void set_username_and_password();
  // Response headers into the object's header buffer (the response headers it publishes).
  void collect_headers();
  template <class Value>
  void easy_setopt(CURLoption option, Value value) {
    result_code_ = curl_easy_setopt(curl_.get(), option, value);
    if (result_code_ != CURLE_OK) throw VLCurl_Exception(result_code_);
  }
  void set_parameters();
  void set_proxy(const host_details& proxy);
  void set_custom_headers(const header_map& headers);
  void configure_progress_dialog();
  // Applies the user's options, then the body sizes from the real body again.
  void set_options(const curl_options& options);

  // Operations: each sets its own sink, source and URL after all configuration, records a
  // transfer failure in the result code and hands over the response body.
  void set_upload_data(std::vector<char> data) { upload_data_ = std::move(data); }

  std::vector<char> download();          // into memory
  std::vector<char> download_to_file();  // into the path, nothing sent when it cannot be written
  std::vector<char> http_put();
  std::vector<char> http_delete();
  std::vector<char> ftp_upload();
  std::vector<char> ftp_delete();

  // Runs the transfer and collects code, headers and body; VLCurl_Exception on failure.
  void perform();
  void write_to_memory();
  void prepare_upload();
  void prepare_data_upload();

  // For a transfer whose replies are no HTTP response (mail): the thread is left response
  // code 0 and no response headers.
  void discard_response() noexcept {
    response_code_ = 0;
    response_headers_.clear();
  }

  CURL* handle() const noexcept { return curl_.get(); }
  int result_code() const noexcept { return result_code_; }
  long response_code() const noexcept { return response_code_; }

 private:
  struct GlobalInit {  // one libcurl global initialisation, made under the process lock
    GlobalInit();
    ~GlobalInit();
    CURLcode code;
  };
  struct EasyCleanup {
    void operator()(CURL* curl) const noexcept { curl_easy_cleanup(curl); }
  };
  struct ListFree {
    void operator()(curl_slist* list) const noexcept { curl_slist_free_all(list); }
  };
  struct FormFree {
    void operator()(curl_httppost* form) const noexcept;
  };
  struct FileClose {
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
  };

  template <class Steps>
  std::vector<char> run_operation(Steps steps);
  void add_form_parts();
  void apply_body_sizes();
  void read_from_memory();  // the read function every operation gives libcurl

  // Declared first: the global clean-up runs after every handle below is gone.
  std::unique_ptr<GlobalInit> global_;
  std::unique_ptr<curl_httppost, FormFree> form_post_;
  std::unique_ptr<curl_slist, ListFree> header_list_;
  std::unique_ptr<curl_slist, ListFree> quote_list_;
  std::unique_ptr<std::FILE, FileClose> file_;
  std::unique_ptr<CURL, EasyCleanup> curl_;

  std::string url_;
  std::string username_;
  std::string password_;
  vl_http_method http_method_ = vl_http_delete;
  boost::filesystem::path path_;
  std::vector<char> upload_data_;
  UploadCursor upload_cursor_;
  FileCursor file_cursor_;
  std::string parameters_;
  std::vector<char> file_body_;           // an "@file" body, kept while libcurl may send it
  curl_off_t postfields_size_ = -1;       // the size of the body libcurl sends, -1: none
  MemoryBuffer header_buffer_;
  MemoryBuffer body_buffer_;
  std::vector<char> response_body_;
  long response_code_ = 0;
  std::string response_headers_;
  int result_code_ = 0;
};

// libcurl callbacks. The write callback appends to a MemoryBuffer (0 when it cannot grow,
// which libcurl turns into its write error); the read callbacks serve an UploadCursor or a
// FileCursor; the seek callbacks serve offsets from the start within the data only.
size_t WriteMemoryCallback(char* bytes, size_t size, size_t count, void* buffer);
size_t ReadMemoryCallback(char* destination, size_t size, size_t count, void* cursor);
int SeekFunction(void* cursor, curl_off_t offset, int origin);
size_t ReadFileCallback(char* destination, size_t size, size_t count, void* cursor);
int SeekFileFunction(void* cursor, curl_off_t offset, int origin);
size_t WriteFileCallback(char* bytes, size_t size, size_t count, void* file);
