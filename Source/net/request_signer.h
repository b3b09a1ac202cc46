// The thread's request signer: while one is installed, every HTTP and FTP transfer object
// asks it to sign before configuring anything else. None is installed until a signing
// function installs one.
#pragma once

#include <memory>
#include <string>

class VLRequestSigner {
 public:
  virtual ~VLRequestSigner() = default;
  // May rewrite the URL and the parameters; 0 when signed, non-zero when signing failed.
  virtual int sign_url(std::string& url, std::string& parameters, const std::string& method) = 0;
};

extern thread_local std::unique_ptr<VLRequestSigner> g_oauth;
