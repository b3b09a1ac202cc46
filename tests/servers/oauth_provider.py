#!/usr/bin/python3
"""OAuth 1.0 provider for the signing tests, on python3-oauthlib's signature checks.

Listens on 127.0.0.1 on a free port and prints "PORT <n>" when ready. Consumer "ck" with
secret "cs"; a request pair "rk"/"rs" and an access pair "ak"/"as"; with --rsa-key FILE the
consumer "XEROKEY" signs RSA-SHA1 with the public key in FILE. A nonce seen before is refused.
Paths (any method):
  /request_token   HMAC-SHA1 under cs and no token: "oauth_token=rk&oauth_token_secret=rs"
  /request_token_encoded   the same, answering the pair "re"/"r s+&" secret first and
                   percent-encoded: "oauth_token_secret=r%20s%2B%26&oauth_token=re"
  /access_token    HMAC-SHA1 under cs and a request secret: "oauth_token_secret=as&oauth_token=ak"
  /three           a reply of three parameters
  /resource...     HMAC-SHA1 under cs and as, or RSA-SHA1: 200 "valid METHOD BODY"
A request that does not verify answers 401 and the reason.
"""
import argparse
import http.server
import socketserver
import sys
import threading

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature

SECRETS = {"ck": "cs"}
TOKENS = {"": "", "rk": "rs", "re": "r s+&", "ak": "as"}
nonces = set()
lock = threading.Lock()
rsa_public_key = None


def verify(method, uri, headers, body):
    request = Request(uri, http_method=method, body=body or None, headers=headers)
    everything = dict(signature.collect_parameters(
        uri_query=request.uri_query, body=request.body, headers=request.headers,
        exclude_oauth_signature=False))
    if "oauth_signature" not in everything:
        return None, "unsigned"
    request.params = signature.collect_parameters(
        uri_query=request.uri_query, body=request.body, headers=request.headers)
    request.signature = everything["oauth_signature"]
    nonce = everything.get("oauth_nonce", "")
    with lock:
        if nonce in nonces:
            return None, "nonce used before"
        nonces.add(nonce)
    consumer = everything.get("oauth_consumer_key", "")
    token = everything.get("oauth_token", "")
    if everything.get("oauth_signature_method") == "RSA-SHA1":
        ok = consumer == "XEROKEY" and rsa_public_key and signature.verify_rsa_sha1(request, rsa_public_key)
    else:
        ok = consumer in SECRETS and token in TOKENS and signature.verify_hmac_sha1(
            request, SECRETS[consumer], TOKENS[token])
    return (token if ok else None), ("valid" if ok else "bad signature")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, text):
        data = text.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode() if length else ""
        headers = {k: v for k, v in self.headers.items()}
        uri = "http://%s%s" % (self.headers.get("Host"), self.path)
        token, reason = verify(self.command, uri, headers, body)
        if token is None:
            return self.answer(401, reason)
        path = self.path.split("?")[0]
        if path == "/request_token" and token == "":
            return self.answer(200, "oauth_token=rk&oauth_token_secret=rs")
        if path == "/request_token_encoded" and token == "":
            return self.answer(200, "oauth_token_secret=r%20s%2B%26&oauth_token=re")
        if path == "/access_token" and token in ("rk", "re"):
            return self.answer(200, "oauth_token_secret=as&oauth_token=ak")
        if path == "/three":
            return self.answer(200, "oauth_token=a&oauth_token_secret=b&extra=c")
        if path.startswith("/resource"):
            return self.answer(200, "valid %s %s" % (self.command, body))
        return self.answer(403, "wrong token for " + path)

    do_GET = do_POST = do_PUT = do_PATCH = do_DELETE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    global rsa_public_key
    parser = argparse.ArgumentParser()
    parser.add_argument("--rsa-key")
    args = parser.parse_args()
    if args.rsa_key:
        with open(args.rsa_key) as f:
            rsa_public_key = f.read()
    server = Server(("127.0.0.1", 0), Handler)
    print("PORT %d" % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
