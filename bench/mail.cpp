// Sending one mail with a 50 MB attachment to a loopback SMTP server (aiosmtpd accepting
// unread, the same server for both sides): VL_SMTPSend building the MIME message and
// uploading it, beside `curl --upload-file` of the same message built beforehand. The
// plug-in's peak memory growth is reported against the attachment's size (goal: under 4).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <string>

#include "host_call.h"
#include "net/mail_functions.h"
#include "net/mail_message.h"
#include "ratio_report.h"
#include "support/mail_server.h"

namespace {

constexpr std::size_t kAttachmentBytes = 50u << 20;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::string attachment_bytes() {
  std::string bytes(kAttachmentBytes, '\0');
  uint32_t x = 2463534242u;
  for (auto& b : bytes) {  // xorshift: bytes that Base64 cannot shorten
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    b = static_cast<char>(x);
  }
  return bytes;
}

}  // namespace

// Goal: within 1.5x of curl --upload-file; peak memory under 4x the attachment.
int main(int argc, char** argv) {
  bench_call::start_session();
  static vltest_net::MailServer server("plain", "", true);
  static const bench_ratio::TempFile attachment(attachment_bytes());
  MailHeaders headers;
  VLSMTPEmailMessage prepared("a@example.org", "b@example.org", "s", "t", headers);
  prepared.set_attachments({{attachment.path(), "application/octet-stream"}});
  static const bench_ratio::TempFile message(prepared.as_string());
  const std::string port = std::to_string(server.port());
  std::size_t ignored = 0;
  if (bench_call::HostCall(VL_SMTPServer, 400, {vltest::text("127.0.0.1"), vltest::text(port)})(ignored) != 0)
    return 1;
  const bench_call::HostCall send(VL_SMTPSend, 401,
                                  {vltest::text("a@example.org"), vltest::text("b@example.org"),
                                   vltest::text("s"), vltest::text("t"), vltest::text(""),
                                   vltest::text(""), vltest::text(""), vltest::text(""),
                                   vltest::text(attachment.path())});
  bench_call::add("SMTP_50MB_attachment/velmora", [&send](auto& s) {
    const long before = peak_rss_kib();
    send.time(s);
    s.counters["peak_rss_growth_x_attachment"] =
        static_cast<double>(peak_rss_kib() - before) * 1024 / kAttachmentBytes;
  });
  bench_call::add("SMTP_50MB_attachment/curl", [=](auto& s) {
    bench_ratio::run_reference(s, "curl -s --url smtp://127.0.0.1:" + port +
                                      " --mail-from a@example.org --mail-rcpt b@example.org"
                                      " --upload-file " + message.path());
  });
  return bench_ratio::run(argc, argv);
}
