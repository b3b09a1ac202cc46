// The thread's two request signers. VLOAuth signs with HMAC-SHA1 under the consumer and
// access pairs; VLXero with RSA-SHA1, its consumer key also serving as token key. Both sign
// for the method the request is sent with and put the protocol parameters into the
// request's Authorization header; URL and body go out as they are, a form body signed with
// them. Both refuse what a signature cannot cover: a body that is no form, a PUT, FTP.
#pragma once

#include <string>

#include "net/request_signer.h"

class VLOAuth : public VLRequestSigner {
 public:
  VLOAuth(std::string consumer_key, std::string consumer_secret);

  // 0 when signed; 2 when the request cannot be signed: a body that is no form (raw text, a
  // file), a PUT (its body is always raw), an FTP transfer (no method), or a signer failure.
  int sign_url(std::string& url, std::string& parameters, const std::string& method) override;

  // Asks the URL for a token pair, signed with the request pair when one is given (then the
  // answer is the access pair, else the request pair): 0 stored, 1 the reply is no token
  // pair, 2 signing failed, 3 the reply is empty.
  int oauth_request(const std::string& url, const std::string& request_key,
                    const std::string& request_secret);
  // The reply body of a POST of the form (a GET without one); empty when the transfer fails.
  std::string http_request(const std::string& url, const std::string& post_arguments);
  // False when the reply is exactly the two token parameters, in either order (stored in
  // key and secret, form-decoded), true otherwise (key and secret unchanged).
  bool parse_reply(const std::string& reply, std::string& key, std::string& secret);

  const std::string& consumer_secret() const { return consumer_secret_; }  // VLXero: the key
  const std::string& request_key() const { return request_key_; }
  const std::string& request_secret() const { return request_secret_; }
  const std::string& access_key() const { return access_key_; }
  const std::string& access_secret() const { return access_secret_; }
  const std::string& last_error() const { return last_error_; }

 protected:
  std::string consumer_key_;
  std::string consumer_secret_;  // VLXero: the private key as PEM
  std::string request_key_;
  std::string request_secret_;
  std::string access_key_;
  std::string access_secret_;
  std::string last_error_;  // no operation sets it; the debug report shows it
};

class VLXero : public VLOAuth {
 public:
  VLXero(std::string consumer_key, std::string private_key_pem);
  // 0 when signed; 2 when the request cannot be signed (as VLOAuth's) or the key is no
  // unencrypted RSA private key.
  int sign_url(std::string& url, std::string& parameters, const std::string& method) override;
};
