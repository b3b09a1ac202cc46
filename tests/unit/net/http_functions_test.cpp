/*
 * Runs the plug-in's HTTP functions through call() against a local origin server, a proxy and
 * ports where nothing listens. Options, custom headers and proxy are set by earlier calls and used
 * by the next transfer; status, response headers and trace are read after it. That state is global
 * to the process, so the fixture clears it around each test. The origin's request log shows what
 * really went out: many tests compare its length before and after to prove that a refused call
 * sent nothing. Some file tests run curl on the same target and expect the same status.
 */
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <utility>

#include "net_test_support.h"
#include "process/run_program.h"
#include "unit/files/run_as_user.h"

using vltest::call;
using vltest::container;
using vltest::number;
using vltest::text;
using namespace vltest_net;

namespace {

class HttpFunctions : public testing::Test {
 protected:
  // One origin serves the whole suite, so its log keeps growing from test to test. Tests therefore
  // compare lengths with a count taken beforehand and never expect a fixed total.
  static void SetUpTestSuite() { origin = new HttpOrigin(); }
  static void TearDownTestSuite() {
    delete origin;
    origin = nullptr;
  }
  // Cleared before as well as after, so a test depends neither on what ran earlier nor on an
  // earlier test reaching its end.
  void SetUp() override { clear_transfer_state(); }
  void TearDown() override { clear_transfer_state(); }

  static std::string url(const std::string& path) { return origin->url(path); }
  // Needs at least one logged request, since back() on an empty log is undefined.
  static std::string last_request() { return origin_log(*origin).back(); }

  static HttpOrigin* origin;
  ScratchFolder folder;
};

HttpOrigin* HttpFunctions::origin = nullptr;

// curl's exit status for the same download.
int curl_download(const std::string& url, const std::filesystem::path& target) {
  return vltest_process::run({"curl", "-s", "-o", target.string(), url}).status;
}

// Reads a named pipe until its writer closes it, or for 10 seconds when no writer comes (the
// pipe was replaced); opened without waiting, so the writer's own open does not wait.
class PipeReader {
 public:
  explicit PipeReader(const std::filesystem::path& fifo)
      : fd_(open(fifo.c_str(), O_RDONLY | O_NONBLOCK)), thread_([this] { read_all(); }) {}
  ~PipeReader() { finish(); }
  // Joins before closing, because the thread still reads from the descriptor, and gives out bytes_
  // only once nothing writes to it any more. The destructor calls it again; the joined thread and
  // the -1 make that second call do nothing.
  const std::string& finish() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return bytes_;
  }

 private:
  void read_all() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (fd_ >= 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{fd_, POLLIN, 0};
      // Waits in steps of 100 ms, so the deadline is looked at again even when no writer ever
      // comes.
      if (poll(&ready, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      // Bytes are taken before the hang-up is looked at. A writer that has closed may leave data
      // in the pipe, and poll then reports both; leaving on POLLHUP first would lose the tail.
      if (n > 0) bytes_.append(buffer, static_cast<size_t>(n));
      else if (ready.revents & POLLHUP) return;  // the writer has been and gone
    }
  }

  // Members are initialized in this order, so the descriptor and bytes_ exist before the thread
  // that uses them starts. Moving thread_ up would let it read members not yet made.
  int fd_;
  std::string bytes_;
  std::thread thread_;
};

}  // namespace

TEST_F(HttpFunctions, GetGivesTextOrAFileAndTheResponseState) {
  const auto got = call(VL_HTTP_GET, 152, {text(url("/echo/a"))});
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(contains(got.text, "GET /echo/a\n")) << got.text;
  EXPECT_TRUE(contains(got.text, "User-Agent: libcurl-agent-vel-mora-plugin/4.1.4"));
  EXPECT_EQ(call(VL_HTTP_ResponseCode, 181).number, 200);

  // With a file name as second parameter the body comes back as a container stream under that name
  // instead of as text.
  const auto file = call(VL_HTTP_GET, 152, {text(url("/bytes/300")), "data.bin"});
  EXPECT_EQ(file.code, 0);
  EXPECT_EQ(file.file_name, "data.bin");
  std::string expected;
  // 300 bytes run through all 256 values and then 0 to 43 again, so a zero byte, a line end or a
  // high byte that was changed or cut would show.
  for (int i = 0; i < 300; ++i) expected += static_cast<char>(i % 256);
  ASSERT_FALSE(file.streams.empty());
  EXPECT_EQ(file.streams.back().bytes, expected);

  // An HTTP error status is no failed transfer.
  const auto missing = call(VL_HTTP_GET, 152, {text(url("/status/404"))});
  EXPECT_EQ(missing.code, 0);
  EXPECT_EQ(missing.text, "status 404");
  EXPECT_EQ(call(VL_HTTP_ResponseCode, 181).number, 404);
}

TEST_F(HttpFunctions, ResponseHeadersWholeOrByName) {
  ASSERT_EQ(call(VL_HTTP_GET, 152, {text(url("/cookies"))}).code, 0);
  const std::string all = call(VL_HTTP_ResponseHeaders, 182).text;
  EXPECT_EQ(all.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << all;
  EXPECT_TRUE(contains(all, "Set-Cookie: b=2\r\n"));
  EXPECT_EQ(all.substr(all.size() - 4), "\r\n\r\n");
  // The name is matched in any case. A header that came twice gives both values joined by a CR, in
  // the order received.
  EXPECT_EQ(call(VL_HTTP_ResponseHeaders, 182, {"set-cookie"}).text, "a=1; Path=/\rb=2");
  EXPECT_EQ(call(VL_HTTP_ResponseHeaders, 182, {"CONTENT-LENGTH"}).text, "7");
  EXPECT_EQ(call(VL_HTTP_ResponseHeaders, 182, {"X-None"}).text, "");
}

TEST_F(HttpFunctions, AFailedTransferKeepsTheBodyForGetButNoResultForPost) {
  const std::string absent = "http://127.0.0.1:" + std::to_string(free_port()) + "/";
  // A good transfer first, so that there is a status and a header block for the failed one to
  // clear; the checks for 0 and empty text below would otherwise prove nothing.
  call(VL_HTTP_GET, 152, {text(url("/echo"))});
  const auto get = call(VL_HTTP_GET, 152, {text(absent)});
  EXPECT_EQ(get.code, -1);
  EXPECT_EQ(get.last_error, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(get.native_type, 1);
  EXPECT_EQ(get.text, "");
  EXPECT_EQ(call(VL_HTTP_ResponseCode, 181).number, 0);
  EXPECT_EQ(call(VL_HTTP_ResponseHeaders, 182).text, "");

  // Both calls report -1 and curl's error. The difference is the result's type: GET still gives a
  // text, here empty, while POST gives none, which shows as type 0.
  const auto post = call(VL_HTTP_POST_PUT_PATCH, 180, {text(absent), "a=1"});
  EXPECT_EQ(post.code, -1);
  EXPECT_EQ(post.last_error, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(post.native_type, 0);

  // The trace is read without touching the last error.
  call(VL_HTTP_GET, 152, {text(absent)});
  const auto trace = call(VL_CurlTrace, 190);
  EXPECT_EQ(trace.code, 0);
  // The trace call succeeds with code 0, yet the error of the transfer before it must still be
  // there to read.
  EXPECT_EQ(trace.last_error, CURLE_COULDNT_CONNECT);
  EXPECT_TRUE(contains(trace.text, "== Info: "));
}

TEST_F(HttpFunctions, CustomHeadersServeOneTransferAndAnEmptyValueIsNotSent) {
  call(VL_Net_Set_Header, 183, {"X-One", "1"});
  call(VL_Net_Set_Header, 183, {"X-Empty", ""});
  call(VL_Net_Set_Header, 183, {"X-Gone", "g"});
  // A name without a value removes the header set just before. That is not the same as an empty
  // value, which is given as a second parameter.
  EXPECT_EQ(call(VL_Net_Set_Header, 183, {"X-Gone"}).number, 0);
  const std::string first = call(VL_HTTP_GET, 152, {text(url("/echo"))}).text;
  EXPECT_TRUE(contains(first, "X-One: 1\n")) << first;
  EXPECT_FALSE(contains(first, "X-Empty")) << first;
  EXPECT_FALSE(contains(first, "X-Gone"));
  EXPECT_FALSE(contains(call(VL_HTTP_GET, 152, {text(url("/echo"))}).text, "X-One"));

  // Emptied by a failed transfer too.
  call(VL_Net_Set_Header, 183, {"X-Two", "2"});
  // The failure comes from connecting, so the header was never sent, but it is used up all the
  // same and cannot slip into a later request.
  call(VL_HTTP_GET, 152, {text("http://127.0.0.1:" + std::to_string(free_port()) + "/")});
  EXPECT_TRUE(g_http_custom_headers.empty());
  // The same function under number 403 fills a separate map for mail, and without parameters it
  // empties that map.
  call(VL_Net_Set_Header, 403, {"X-Mail", "m"});
  EXPECT_EQ(g_smtp_custom_headers.at("X-Mail"), "m");
  call(VL_Net_Set_Header, 403);
  EXPECT_TRUE(g_smtp_custom_headers.empty());
}

TEST_F(HttpFunctions, AHeaderNameOrValueWithALineBreakIsRefusedAndNeverSent) {
  call(VL_Net_Set_Header, 183, {"X-Kept", "k"});
  // Each pair carries a break or a character that is no token in its name or its value. Sent as
  // given, the first value would end the X-A line and add a Proxy-Authorization header of its own.
  const std::pair<std::string, std::string> refused[] = {
      {"X-A", "1\r\nProxy-Authorization: Basic eDp5"},
      {"X-A", "1\nX-Injected: lf"},
      {"X-A", "1\rX-Injected: cr"},
      {"X-B\r\nX-Injected", "name"},
      {"X-Kept\n", "k2"},
      {"X-Kept", "k\r\nX-Injected: replaced"},  // a refused value leaves the old one
      // Names that are no token: a second header, a malformed line, no name.
      {"X-Injected: 1\r\nX-C", "c"},
      {"X-Injected: yes", "c"},
      {"X-Injected:", "c"},
      {"X-A B", "c"},
      {"X-A\tB", "c"},
      {"X-A\x01", "c"},
      {"", "X-Injected"},
      {"X-\xc3\xa4", "c"},
  };
  for (const auto& [name, value] : refused) {
    const auto set = call(VL_Net_Set_Header, 183, {text(name), text(value)});
    EXPECT_EQ(set.code, -1) << name << value;
    EXPECT_EQ(set.last_error, 43) << name << value;
  }
  // The map still holds exactly the first header: no refused pair was stored, not even in a
  // trimmed form such as "X-Kept\n" cut to X-Kept, which would have replaced k by k2.
  ASSERT_EQ(g_http_custom_headers, (header_map{{"X-Kept", "k"}}));
  const std::string sent = call(VL_HTTP_GET, 152, {text(url("/echo"))}).text;
  EXPECT_TRUE(contains(sent, "X-Kept: k\n")) << sent;
  EXPECT_FALSE(contains(sent, "X-Injected")) << sent;
  EXPECT_FALSE(contains(sent, "Proxy-Authorization")) << sent;
  EXPECT_FALSE(contains(sent, "X-A")) << sent;
  EXPECT_FALSE(contains(sent, "X-C")) << sent;
  // A name that is no token cannot be there to remove either.
  EXPECT_EQ(call(VL_Net_Set_Header, 183, {"X A"}).last_error, 43);
}

TEST_F(HttpFunctions, PostBodiesRawFileAndForm) {
  const auto raw = call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), "a=1&b=2"});
  EXPECT_EQ(raw.code, 0);
  EXPECT_TRUE(contains(raw.text, "POST /echo\n"));
  EXPECT_TRUE(contains(raw.text, "Content-Type: application/x-www-form-urlencoded"));
  // The origin echoes the request head, an empty line and the body, so the last nine characters
  // are two line ends and the seven of the body. The tests below cut the end of the echo in the
  // same way.
  EXPECT_EQ(raw.text.substr(raw.text.size() - 9), "\n\na=1&b=2");

  const auto empty = call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), ""});
  EXPECT_TRUE(contains(empty.text, "Content-Length: 0\n")) << empty.text;

  const auto body_file = folder.path() / "body.bin";
  // The length is given because of the zero byte in the middle: 1 + 4 + 1 + 4 makes ten bytes. A
  // body handled as a C string would stop after five.
  write_file(body_file, std::string("\x01zero\0byte", 10));
  // A body that starts with "@" names the file to send. The two empty parameters are user and
  // password, and the last one names the result's file.
  const auto from_file =
      call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), text("@" + body_file.string()), "",
                                          "", "answer.txt"});
  EXPECT_EQ(from_file.file_name, "answer.txt");
  ASSERT_FALSE(from_file.streams.empty());
  const std::string echoed = from_file.streams.back().bytes;
  EXPECT_EQ(echoed.substr(echoed.size() - 10), std::string("\x01zero\0byte", 10));

  // A body file that cannot be found gives -1 as last error, not one of curl's positive codes.
  const auto missing = call(VL_HTTP_POST_PUT_PATCH, 180,
                            {text(url("/echo")), text("@" + (folder.path() / "no").string())});
  EXPECT_EQ(missing.code, -1);
  EXPECT_EQ(missing.last_error, -1);

  write_file(folder.path() / "x.txt", "file part");
  // One piece whose value starts with "@" turns the whole body into a multipart form. The piece
  // "g==@x" is cut at its first "=", which leaves "=@x"; that does not start with "@", so it is
  // sent as text and no file is opened. The piece "e" has no "=" and becomes an empty field.
  const auto form = call(VL_HTTP_POST_PUT_PATCH, 180,
                         {text(url("/echo")),
                          text("a=b=c&sig=abc==&g==@x&e&f=@" + (folder.path() / "x.txt").string())});
  EXPECT_EQ(form.code, 0);
  EXPECT_TRUE(contains(form.text, "Content-Type: multipart/form-data; boundary="));
  // Each piece is cut at its first '=' only.
  EXPECT_TRUE(contains(form.text, "name=\"a\"\r\n\r\nb=c\r\n")) << form.text;
  EXPECT_TRUE(contains(form.text, "name=\"sig\"\r\n\r\nabc==\r\n")) << form.text;
  EXPECT_TRUE(contains(form.text, "name=\"g\"\r\n\r\n=@x\r\n")) << form.text;
  EXPECT_TRUE(contains(form.text, "name=\"e\"\r\n\r\n\r\n"));
  EXPECT_TRUE(contains(form.text, "name=\"f\"; filename=\"x.txt\""));
  EXPECT_TRUE(contains(form.text, "file part"));
}

TEST_F(HttpFunctions, PatchPutAndDelete) {
  // The function number chooses the method and the source of the body: 180 posts, 192 patches, 188
  // puts the data of a container and 185 puts a file given by its path.
  const auto patch = call(VL_HTTP_POST_PUT_PATCH, 192, {text(url("/echo")), "x=1"});
  EXPECT_TRUE(contains(patch.text, "PATCH /echo\n"));
  EXPECT_EQ(patch.text.substr(patch.text.size() - 5), "\n\nx=1");
  // An empty PATCH goes out without a Content-Length, whereas an empty POST or PUT sends a length
  // of 0.
  const auto bare_patch = call(VL_HTTP_POST_PUT_PATCH, 192, {text(url("/echo")), ""});
  EXPECT_FALSE(contains(bare_patch.text, "Content-Length")) << bare_patch.text;

  const auto put_data = call(VL_HTTP_POST_PUT_PATCH, 188,
                             {text(url("/echo")), container({{"FILE", "container bytes"}})});
  EXPECT_EQ(put_data.code, 0);
  EXPECT_TRUE(contains(put_data.text, "PUT /echo\n"));
  EXPECT_EQ(put_data.text.substr(put_data.text.size() - 15), "container bytes");

  write_file(folder.path() / "put.txt", "from a file");
  const auto put_file = call(VL_HTTP_POST_PUT_PATCH, 185,
                             {text(url("/echo")), text((folder.path() / "put.txt").string())});
  EXPECT_EQ(put_file.text.substr(put_file.text.size() - 11), "from a file");
  const auto put_nothing = call(VL_HTTP_POST_PUT_PATCH, 185, {text(url("/echo")), ""});
  EXPECT_TRUE(contains(put_nothing.text, "Content-Length: 0\n"));

  // Taken before two calls that must fail early, the folder given as a file and the container
  // without data; the comparison after both covers them together.
  const size_t before = origin_log(*origin).size();
  const auto put_folder =
      call(VL_HTTP_POST_PUT_PATCH, 185, {text(url("/echo")), text(folder.path().string())});
  EXPECT_EQ(put_folder.last_error, 17);
  EXPECT_EQ(put_folder.native_type, 0);
  // A container without a usable stream stops the call: nothing is sent.
  const auto unreadable =
      call(VL_HTTP_POST_PUT_PATCH, 188, {text(url("/echo")), container({{"FNAM", "a.bin"}})});
  EXPECT_EQ(unreadable.code, -1);
  EXPECT_EQ(unreadable.last_error, 10);
  EXPECT_EQ(origin_log(*origin).size(), before);

  // A method left over in the user's options must not win over the function's own: the request
  // still goes out as DELETE.
  call(VL_CurlSetOption, 187, {"CURLOPT_CUSTOMREQUEST", "PATCH"});
  const auto deleted = call(VL_HTTP_DELETE, 184, {text(url("/echo/item"))});
  EXPECT_EQ(deleted.code, 0);
  EXPECT_TRUE(contains(deleted.text, "DELETE /echo/item\n"));
}

TEST_F(HttpFunctions, OptionsWithALineBreakNeverReachTheRequest) {
  const size_t before = origin_log(*origin).size();
  // Placed in a header as it stands, this value would end the first request and start a second one
  // on the same connection. It is refused when the option is set, so the transfer below runs
  // without it and succeeds.
  const auto smuggling = call(
      VL_CurlSetOption, 187,
      {"CURLOPT_USERAGENT", "ua\r\n\r\nDELETE /smuggled HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"});
  EXPECT_EQ(smuggling.last_error, 43);
  for (const char* name : {"CURLOPT_REFERER", "CURLOPT_COOKIE", "CURLOPT_RANGE",
                           "CURLOPT_ACCEPT_ENCODING", "CURLOPT_CUSTOMREQUEST"})
    EXPECT_EQ(call(VL_CurlSetOption, 187, {name, "v\r\nX-Injected: yes"}).last_error, 43) << name;
  const auto got = call(VL_HTTP_GET, 152, {text(url("/echo"))});
  EXPECT_EQ(got.code, 0);
  EXPECT_TRUE(contains(got.text, "GET /echo\n")) << got.text;
  EXPECT_FALSE(contains(got.text, "X-Injected")) << got.text;
  const auto requests = origin_log(*origin);
  // Exactly one more request: a second one hidden in a header would have been logged as well, even
  // if the first answer looked right.
  ASSERT_EQ(requests.size(), before + 1);
  EXPECT_FALSE(contains(requests.back(), "smuggled"));
}

TEST_F(HttpFunctions, UserOptionsComeLastButNeverMoveTheBody) {
  call(VL_CurlSetOption, 187, {"CURLOPT_USERAGENT", "mine/2"});
  // The body has three bytes. If these sizes reached the transfer, libcurl would read far past its
  // end, so the length sent must remain 3.
  call(VL_CurlSetOption, 187, {"CURLOPT_POSTFIELDSIZE", number(100000)});
  call(VL_CurlSetOption, 187, {"CURLOPT_POSTFIELDSIZE_LARGE", number(100000)});
  const auto post = call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), "abc"});
  EXPECT_TRUE(contains(post.text, "User-Agent: mine/2\n"));
  EXPECT_TRUE(contains(post.text, "Content-Length: 3\n")) << post.text;

  // This option brings a body of its own, and the length has to follow it: 6 for "copied", neither
  // the parameter's length nor the 100000 set above.
  call(VL_CurlSetOption, 187, {"CURLOPT_COPYPOSTFIELDS", "copied"});
  const auto copied = call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), "a much longer body"});
  EXPECT_TRUE(contains(copied.text, "Content-Length: 6\n")) << copied.text;
  EXPECT_EQ(copied.text.substr(copied.text.size() - 8), "\n\ncopied");

  // POST or UPLOAD on a GET reads the transfer's own (empty) body, never standard input.
  int pipe_fds[2];
  // Standard input is replaced by a pipe holding eleven known bytes. With the write end closed, a
  // transfer that did read it would find the bytes and then an end, so the test would fail instead
  // of hanging.
  ASSERT_EQ(pipe(pipe_fds), 0);
  ASSERT_EQ(write(pipe_fds[1], "STDIN-BYTES", 11), 11);
  close(pipe_fds[1]);
  const int saved_stdin = dup(STDIN_FILENO);
  dup2(pipe_fds[0], STDIN_FILENO);
  // Without parameters the call drops the options set so far; they would otherwise stay for the
  // following transfers.
  call(VL_CurlSetOption, 187);
  call(VL_CurlSetOption, 187, {"CURLOPT_POST", number(1)});
  const auto get_post = call(VL_HTTP_GET, 152, {text(url("/echo"))});
  call(VL_CurlSetOption, 187);
  call(VL_CurlSetOption, 187, {"CURLOPT_UPLOAD", number(1)});
  // The size equals that of the bytes waiting in the pipe, so reading standard input would give a
  // complete and plausible upload.
  call(VL_CurlSetOption, 187, {"CURLOPT_INFILESIZE", number(11)});
  const auto get_upload = call(VL_HTTP_GET, 152, {text(url("/echo"))});
  // Put back before the checks, so that the rest of the process has its own standard input again
  // whatever they find.
  dup2(saved_stdin, STDIN_FILENO);
  close(saved_stdin);
  close(pipe_fds[0]);
  EXPECT_TRUE(contains(get_post.text, "POST /echo")) << get_post.text;
  EXPECT_FALSE(contains(get_post.text, "STDIN"));
  EXPECT_TRUE(contains(get_upload.text, "PUT /echo")) << get_upload.text;
  EXPECT_FALSE(contains(get_upload.text, "STDIN"));

  call(VL_CurlSetOption, 187);
  call(VL_CurlSetOption, 187, {"CURLOPT_FOLLOWLOCATION", number(1)});
  EXPECT_TRUE(contains(call(VL_HTTP_GET, 152, {text(url("/redirect"))}).text, "GET /echo/redirected"));
}

TEST_F(HttpFunctions, ARedirectLoopEndsAfterThirtyRedirectsOrTheUsersLimit) {
  call(VL_CurlSetOption, 187, {"CURLOPT_FOLLOWLOCATION", number(1)});
  // A limit of -1 sets no option and shows the default of 30. It has to come first, because an
  // option stays set for the later rounds.
  for (const auto& [limit, redirects] : {std::pair<int, size_t>{-1, 30}, {2, 2}, {0, 0}}) {
    if (limit >= 0) call(VL_CurlSetOption, 187, {"CURLOPT_MAXREDIRS", number(limit)});
    const size_t before = origin_log(*origin).size();
    const auto looped = call(VL_HTTP_GET, 152, {text(url("/loop"))});
    EXPECT_EQ(looped.code, -1) << limit;
    EXPECT_EQ(looped.last_error, CURLE_TOO_MANY_REDIRECTS) << limit;
    // The first request is not a redirect, hence the extra one: a limit of 2 gives three requests
    // and a limit of 0 just one.
    EXPECT_EQ(origin_log(*origin).size(), before + 1 + redirects) << limit;
  }
}

TEST_F(HttpFunctions, BasicAndDigestAuthenticationWithTheUsersPasswordMasked) {
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(url("/basic")), "", "bob", "s3cret"}).text, "welcome bob");
  const std::string trace = call(VL_CurlTrace, 190).text;
  EXPECT_TRUE(contains(trace, "Authorization: ****"));
  EXPECT_FALSE(contains(trace, "Ym9iOnMzY3JldA"));  // Base64 of bob:s3cret
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(url("/digest")), "", "bob", "s3cret"}).text,
            "digest welcome");
  call(VL_HTTP_GET, 152, {text(url("/basic")), "", "bob", "wrong"});
  EXPECT_EQ(call(VL_HTTP_ResponseCode, 181).number, 401);
  // No user: no authentication at all.
  call(VL_HTTP_GET, 152, {text(url("/echo")), "", "", "s3cret"});
  EXPECT_FALSE(contains(last_request(), "Authorization"));
}

TEST_F(HttpFunctions, GetFileReplacesTheTargetOnlyWhenTheTransferSucceeded) {
  const auto target = folder.path() / "out.bin";
  // The old content tells whether the target was touched. A download written straight into it
  // would have emptied it before the connection failed.
  write_file(target, "keep me");
  const auto refused = call(VL_HTTP_GET_File, 156,
                            {text("http://127.0.0.1:" + std::to_string(free_port()) + "/"),
                             text(target.string())});
  EXPECT_EQ(refused.last_error, CURLE_COULDNT_CONNECT);
  EXPECT_EQ(read_file(target), "keep me");

  const auto got = call(VL_HTTP_GET_File, 156, {text(url("/bytes/70000")), text(target.string())});
  EXPECT_EQ(got.code, 0);
  EXPECT_EQ(got.native_type, 0);
  EXPECT_EQ(std::filesystem::file_size(target), 70000u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            1);  // no temporary file left behind

  const auto unwritable = call(VL_HTTP_GET_File, 156,
                               {text(url("/echo")), text((folder.path() / "no/such/x").string())});
  EXPECT_EQ(unwritable.last_error, 23);
}

TEST_F(HttpFunctions, GetFileKeepsTheLinksModeAndOwnerOfWhatItReplaces) {
  namespace fs = std::filesystem;
  const fs::path root = folder.path();
  fs::create_directories(root / "a");
  fs::create_directories(root / "b");
  const fs::path real = root / "b" / "real.bin";
  write_file(real, "old content");
  // A mode that a newly made file would not normally have, so keeping it can be told from simply
  // creating the file.
  ASSERT_EQ(chmod(real.c_str(), 0600), 0);
  const bool may_chown = geteuid() == 0;
  // Giving a file to another owner needs root, so ownership is checked in that case and left out
  // otherwise.
  if (may_chown) {
    ASSERT_EQ(chown(real.c_str(), 65534, 65534), 0);
  }
  fs::create_hard_link(real, root / "hard.bin");
  // Each link read relative to its own folder.
  fs::create_symlink("../b/real.bin", root / "a" / "second");
  // The chain runs from first to a/second and on to ../b/real.bin, which is read from folder a and
  // leads to b/real.bin. Read from the root folder, the same text would point outside it.
  fs::create_symlink("a/second", root / "first");

  ASSERT_EQ(call(VL_HTTP_GET_File, 156, {text(url("/bytes/100")), text((root / "first").string())}).code, 0);
  // Both links must still be links. Replacing the name that was passed in, not the file at the end
  // of the chain, would turn the first into a regular file.
  EXPECT_TRUE(fs::is_symlink(root / "first"));
  EXPECT_TRUE(fs::is_symlink(root / "a" / "second"));
  EXPECT_EQ(fs::file_size(real), 100u);
  struct stat status {};
  ASSERT_EQ(stat(real.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  if (may_chown) {
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);
  }
  EXPECT_EQ(read_file(root / "hard.bin"), "old content");  // a hard link keeps the old file
  // The new content may be prepared beside the link or beside the real file, so all three folders
  // are searched for names with a leading dot.
  for (const fs::path& dir : {root, root / "a", root / "b"})
    for (const auto& entry : fs::directory_iterator(dir))
      EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();  // no temporary

  // Permission bits only: a body never becomes set-user-id.
  const fs::path program = root / "b" / "program";
  write_file(program, "old");
  // The mode has both the set-user-id and the set-group-id bit. Of 06755 just 0755 may remain,
  // since the new content comes from the network.
  ASSERT_EQ(chmod(program.c_str(), 06755), 0);
  ASSERT_EQ(call(VL_HTTP_GET_File, 156, {text(url("/bytes/3")), text(program.string())}).code, 0);
  ASSERT_EQ(stat(program.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0755u);

  // A dangling link names the file to create.
  fs::create_symlink("b/new.bin", root / "dangling");
  // The link stays, and b/new.bin appears with the seven bytes; the name is again read from the
  // link's own folder.
  ASSERT_EQ(call(VL_HTTP_GET_File, 156, {text(url("/bytes/7")), text((root / "dangling").string())}).code, 0);
  EXPECT_TRUE(fs::is_symlink(root / "dangling"));
  EXPECT_EQ(fs::file_size(root / "b" / "new.bin"), 7u);
}

TEST_F(HttpFunctions, GetFileIntoAFolderOrAnUnwritableFolderSendsNothing) {
  namespace fs = std::filesystem;
  const fs::path root = folder.path();
  fs::create_directories(root / "dir");
  write_file(root / "file", "x");
  fs::create_symlink("dir", root / "to-dir");
  // A folder, a link to a folder, a path through a regular file and a path through a missing
  // folder: none of them can take a new file.
  std::vector<fs::path> targets = {root / "dir", root / "to-dir", root / "file" / "x",
                                   root / "missing" / "x"};
  if (geteuid() != 0) {  // root writes into any folder
    fs::create_directories(root / "read-only");
    ASSERT_EQ(chmod((root / "read-only").c_str(), 0555), 0);
    targets.push_back(root / "read-only" / "x");
  }
  const size_t before = origin_log(*origin).size();
  for (const fs::path& target : targets) {
    const auto got = call(VL_HTTP_GET_File, 156, {text(url("/bytes/10")), text(target.string())});
    EXPECT_EQ(got.code, -1) << target;
    EXPECT_EQ(got.last_error, 23) << target;
  }
  // The target is tested before the transfer, so the origin sees no request for a download that
  // had nowhere to go.
  EXPECT_EQ(origin_log(*origin).size(), before);
  EXPECT_TRUE(fs::is_directory(root / "dir"));
  EXPECT_TRUE(fs::is_empty(root / "dir"));
  if (geteuid() != 0) chmod((root / "read-only").c_str(), 0755);
}

TEST_F(HttpFunctions, GetFileWritesIntoAPipeOrACharacterDeviceInPlaceAsCurlDoes) {
  namespace fs = std::filesystem;
  const std::string source = url("/bytes/70000");
  // Gives the last error, which uses the same numbers as curl's exit status, so both writers can
  // go through the same checks.
  const auto plugin = [&](const fs::path& target) {
    return call(VL_HTTP_GET_File, 156, {text(source), text(target.string())}).last_error;
  };
  const auto curl = [&](const fs::path& target) { return curl_download(source, target); };
  // 70000 bytes are more than the 65536 a Linux pipe holds by default. The writer would block
  // without a reader at work, which is why reading has a thread of its own.
  std::string pattern(70000, '\0');
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<char>(i % 256);
  for (const auto& [writer, download] :
       {std::pair<std::string, std::function<int(const fs::path&)>>{"plug-in", plugin},
        {"curl", curl}}) {
    const fs::path fifo = folder.path() / ("pipe-" + writer);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Started before the download, because opening a pipe for writing normally waits until
    // somebody has it open for reading.
    PipeReader reader(fifo);
    EXPECT_EQ(download(fifo), 0) << writer;
    EXPECT_EQ(reader.finish(), pattern) << writer;
    // Still a pipe: the usual way of replacing the target by a new file would have left a regular
    // file here and the reader without data.
    EXPECT_TRUE(fs::is_fifo(fifo)) << writer;
  }
  if (geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  for (const auto& [writer, download] :
       {std::pair<std::string, std::function<int(const fs::path&)>>{"plug-in", plugin},
        {"curl", curl}}) {
    const fs::path device = folder.path() / ("null-" + writer);
    // Major 1 and minor 3 are the null device on Linux. It takes the bytes and must remain a
    // device afterwards.
    ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    EXPECT_EQ(download(device), 0) << writer;
    EXPECT_TRUE(fs::is_character_file(device)) << writer;
  }
}

TEST_F(HttpFunctions, GetFileRefusesSocketsBlockDevicesReadOnlyFilesAndNoPathBeforeSending) {
  namespace fs = std::filesystem;
  const std::string source = url("/bytes/10");
  const auto plugin = [&](const fs::path& target) {
    return call(VL_HTTP_GET_File, 156, {text(source), text(target.string())}).last_error;
  };
  const fs::path socket_path = folder.path() / "socket";
  const int listening = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts out zeroed and one byte is kept back, so the path is always terminated. A
  // path too long for sun_path would be cut, and the socket would then not be where the test looks
  // for it.
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const bool root = geteuid() == 0;
  const fs::path block_device = folder.path() / "block";
  if (root) ASSERT_EQ(mknod(block_device.c_str(), S_IFBLK | 0600, makedev(7, 0)), 0);
  const fs::path read_only = folder.path() / "read-only.txt";
  write_file(read_only, "keep");
  ASSERT_EQ(chmod(read_only.c_str(), 0444), 0);
  // Anyone may create and rename files here, so replacing the read-only file would succeed for
  // another user as well. The refusal must therefore come from the file's own mode.
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);  // a folder anyone may write

  const size_t before = origin_log(*origin).size();
  EXPECT_EQ(plugin(socket_path), 23);
  EXPECT_EQ(plugin(""), 23);
  if (root) EXPECT_EQ(plugin(block_device), 23);
  // Not root: the file may not be written. As root, once more as a user without root.
  const int plugin_read_only =
      root ? run_as_nobody([&] { return plugin(read_only); }) : plugin(read_only);
  EXPECT_EQ(plugin_read_only, 23);
  EXPECT_EQ(origin_log(*origin).size(), before);  // nothing was asked for
  EXPECT_TRUE(fs::is_socket(socket_path));
  if (root) EXPECT_TRUE(fs::is_block_file(block_device));
  EXPECT_EQ(read_file(read_only), "keep");
  close(listening);

  // curl answers the same (it is never pointed at the block device: it would write into it).
  EXPECT_EQ(curl_download(source, socket_path), 23);
  const int curl_read_only =
      root ? run_as_nobody([&] {
        // Replaces the process, which works because the function runs in a child of its own. The
        // 127 is reached just when curl cannot be started, and it then fails the comparison with
        // 23.
        execl("/usr/bin/curl", "curl", "-s", "-o", read_only.c_str(), source.c_str(), nullptr);
        return 127;
      })
           : curl_download(source, read_only);
  EXPECT_EQ(curl_read_only, 23);
  EXPECT_EQ(read_file(read_only), "keep");

  // Root may write the file, with curl as with the plug-in.
  if (!root) return;
  // For root the mode 0444 is no barrier, so the same file is now replaced by the ten bytes.
  EXPECT_EQ(plugin(read_only), 0);
  EXPECT_EQ(fs::file_size(read_only), 10u);
  EXPECT_EQ(curl_download(source, read_only), 0);
}

TEST_F(HttpFunctions, TheTraceMasksCookieValuesAndUrlCredentialsInLibcurlsLines) {
  // A stored cookie that the response replaces, and one it adds.
  call(VL_CurlSetOption, 187, {"CURLOPT_COOKIEFILE", ""});
  // A cookie in the tab-separated Netscape format: domain, subdomain flag, path, secure flag,
  // expiry, name and value. The value has 14 characters, hence 14 asterisks when it is added; the
  // response then replaces it by one of a single character.
  call(VL_CurlSetOption, 187, {"CURLOPT_COOKIELIST", "127.0.0.1\tFALSE\t/\tFALSE\t0\ta\tOldS3cretValue"});
  ASSERT_EQ(call(VL_HTTP_GET, 152, {text(url("/cookies"))}).code, 0);
  const std::string trace = call(VL_CurlTrace, 190).text;
  EXPECT_TRUE(contains(last_request(), "Cookie: a=OldS3cretValue"));  // the engine was on
  EXPECT_FALSE(contains(trace, "OldS3cretValue")) << trace;
  EXPECT_TRUE(contains(trace, "== Info: Added cookie a=\"**************\" for domain 127.0.0.1"))
      << trace;
  EXPECT_TRUE(contains(trace, "== Info: Replaced cookie a=\"*\" for domain 127.0.0.1")) << trace;
  EXPECT_TRUE(contains(trace, "== Info: Added cookie b=\"*\" for domain 127.0.0.1")) << trace;

  // A URL with credentials, which libcurl repeats when it follows a redirect.
  call(VL_CurlSetOption, 187);
  call(VL_CurlSetOption, 187, {"CURLOPT_FOLLOWLOCATION", number(1)});
  std::string with_login = url("/redirect");
  // Puts the login right behind "://". The trace must show it as three and six asterisks, for bob
  // and s3cret.
  with_login.insert(with_login.find("://") + 3, "bob:s3cret@");
  ASSERT_EQ(call(VL_HTTP_GET, 152, {text(with_login)}).code, 0);
  const std::string followed = call(VL_CurlTrace, 190).text;
  EXPECT_FALSE(contains(followed, "s3cret")) << followed;
  EXPECT_FALSE(contains(followed, "'bob'")) << followed;
  EXPECT_TRUE(contains(followed, "== Info: Issue another request to this URL: 'http://***:******@"))
      << followed;
}

TEST_F(HttpFunctions, ProxyWithAuthenticationAndSwitchedOff) {
  AuthenticatingProxy proxy("proxy-user", "proxy-pass");
  const std::string port = std::to_string(proxy.port());
  EXPECT_EQ(call(VL_HTTP_SetProxy, 186, {"127.0.0.1", text(port), "proxy-user", "proxy-pass"}).number, 0);
  const auto through = call(VL_HTTP_GET, 152, {text(url("/echo/proxied"))});
  EXPECT_EQ(through.code, 0);
  EXPECT_TRUE(contains(through.text, "GET /echo/proxied")) << through.text;
  // The echo shows the request as the origin got it, so the Via header proves that it came through
  // the proxy.
  EXPECT_TRUE(contains(through.text, "Via: ")) << through.text;
  EXPECT_FALSE(contains(call(VL_CurlTrace, 190).text, "proxy-pass"));

  call(VL_HTTP_SetProxy, 186, {"127.0.0.1", text(port), "proxy-user", "wrong"});
  const auto refused = call(VL_HTTP_GET, 152, {text(url("/echo/refused"))});
  EXPECT_FALSE(contains(refused.text, "GET /echo/refused"));
  const double status = call(VL_HTTP_ResponseCode, 181).number;
  EXPECT_TRUE(status == 407 || status == 401) << status;  // tinyproxy answers 401

  // An empty host switches the proxy off even though a port and a user are still given.
  call(VL_HTTP_SetProxy, 186, {"", text(port), "proxy-user"});
  const auto direct = call(VL_HTTP_GET, 152, {text(url("/echo/direct"))});
  EXPECT_FALSE(contains(direct.text, "Via: "));
}

TEST_F(HttpFunctions, ALoginWithALineBreakIsRefusedBeforeAnythingIsSent) {
  const size_t before = origin_log(*origin).size();
  // A Digest header (a proxy's too) carries the user as it is, FTP's USER and PASS both.
  for (const auto& [user, password] :
       {std::pair<std::string, std::string>{"bob\r\nX-Injected: yes", "s3cret"},
        {"bob", "s3cret\nDELE x"}}) {
    const auto digest =
        call(VL_HTTP_GET, 152, {text(url("/digest")), "", text(user), text(password)});
    EXPECT_EQ(digest.code, -1) << user;
    EXPECT_EQ(digest.last_error, 43) << user;
  }
  // The URL's own login, percent-encoded: libcurl decodes it into the Digest header as well
  // (with and without a scheme, which libcurl guesses).
  call(VL_CurlSetOption, 187, {"CURLOPT_HTTPAUTH", "CURLAUTH_DIGEST"});
  // The address without its scheme, so that a login can be put before it. The last of the three
  // logins has no scheme at all, and its line break must be found all the same.
  const std::string host = url("/digest").substr(std::string("http://").size());
  for (const char* login :
       {"http://bob%0D%0AX-Injected%3A%20yes@", "http://bob:s3cret%0Aa@", "bob%0AX-Injected%3A%20yes@"}) {
    const auto digest = call(VL_HTTP_GET, 152, {text(std::string(login) + host)});
    EXPECT_EQ(digest.code, -1) << login;
    EXPECT_EQ(digest.last_error, 43) << login;
  }
  call(VL_CurlSetOption, 187, {});
  EXPECT_EQ(origin_log(*origin).size(), before);
  AuthenticatingProxy proxy("proxy-user", "proxy-pass");
  // A proxy login is checked when a transfer is about to use it: this GET fails with 43 and the
  // log does not grow.
  call(VL_HTTP_SetProxy, 186,
       {"127.0.0.1", text(std::to_string(proxy.port())), "proxy-user\r\nX-Injected: yes", "p"});
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(url("/echo"))}).last_error, 43);
  call(VL_HTTP_SetProxy, 186, {"", "", "", ""});
  EXPECT_EQ(origin_log(*origin).size(), before);
  // Without a proxy host its login is never used.
  call(VL_HTTP_SetProxy, 186, {"", "", "proxy-user\r\nX-Injected: yes", "p"});
  EXPECT_EQ(call(VL_HTTP_GET, 152, {text(url("/echo"))}).code, 0);
}

namespace {

// Stands for a request signer: rewrites the URL and parameters, or refuses.
class TestSigner : public VLRequestSigner {
 public:
  explicit TestSigner(bool refuse) : refuse_(refuse) {}
  // Changes the URL and parameters in place and returns 0, or returns 2 without touching them. The
  // header goes into the map of custom headers, which is emptied once the transfer is over. The
  // method added to the URL lets the echo show which one the signer was given.
  int sign_url(std::string& url, std::string& parameters, const std::string& method) override {
    if (refuse_) return 2;
    url += "/signed-" + method;
    parameters += "&sig=1";
    g_http_custom_headers["Authorization"] = "Signed key";
    return 0;
  }

 private:
  bool refuse_;
};

}  // namespace

TEST_F(HttpFunctions, TheSignerSignsFirstAndItsHeaderGoesOutInsteadOfTheUser) {
  g_oauth = std::make_unique<TestSigner>(false);
  // A user and password are given too, but the header that goes out is the signer's. The nine
  // characters at the end show that the body is the signed one, "a=1&sig=1", not the parameter as
  // passed.
  const auto signed_post =
      call(VL_HTTP_POST_PUT_PATCH, 180, {text(url("/echo")), "a=1", "bob", "s3cret"});
  EXPECT_TRUE(contains(signed_post.text, "POST /echo/signed-POST\n")) << signed_post.text;
  EXPECT_TRUE(contains(signed_post.text, "Authorization: Signed key\n"));
  EXPECT_EQ(signed_post.text.substr(signed_post.text.size() - 9), "a=1&sig=1");
  EXPECT_TRUE(g_http_custom_headers.empty());

  g_oauth.reset();
  const size_t before = origin_log(*origin).size();  // the log request is not signed
  g_oauth = std::make_unique<TestSigner>(true);
  const auto refused = call(VL_HTTP_GET, 152, {text(url("/echo"))});
  EXPECT_EQ(refused.code, -1);
  // The signer's own code, 2, is not passed on; the caller sees 67 instead.
  EXPECT_EQ(refused.last_error, 67);  // the signer's refusal, before anything is sent
  g_oauth.reset();
  EXPECT_EQ(origin_log(*origin).size(), before);
}

TEST_F(HttpFunctions, ALargeBodyKeepsASmallTrace) {
  const auto got = call(VL_HTTP_GET, 152, {text(url("/bytes/3000000")), "big.bin"});
  ASSERT_EQ(got.code, 0);
  EXPECT_EQ(got.streams.back().bytes.size(), 3000000u);
  const std::string trace = call(VL_CurlTrace, 190).text;
  // The body takes 3000000 bytes, but just the first kDataLimit of them are kept. The trace stays
  // far below the body's size, and its last line reports the difference.
  EXPECT_LT(trace.size(), 200000u);
  EXPECT_TRUE(contains(trace, "<= Recv header, 17 bytes (0x11)\r0000: HTTP/1.1 200 OK\r"));
  EXPECT_TRUE(contains(trace, std::to_string(3000000 - CurlTrace::kDataLimit) +
                                  " bytes left out of the trace\r"));
}
