# Verifies an OAuth 1.0 signed request with oauthlib, the independent peer of the signing
# tests. Reads one JSON object on standard input: method, uri, headers, body, and either
# client_secret and token_secret (HMAC-SHA1) or rsa_public_key (RSA-SHA1). Prints "valid"
# or "invalid".
import json
import sys

from oauthlib.common import Request
from oauthlib.oauth1.rfc5849 import signature

given = json.load(sys.stdin)
request = Request(given["uri"], http_method=given["method"], body=given.get("body") or None,
                  headers=given.get("headers", {}))
params = signature.collect_parameters(uri_query=request.uri_query, body=request.body,
                                      headers=request.headers, exclude_oauth_signature=True)
request.params = params
request.oauth_params = [(k, v) for k, v in params if k.startswith("oauth_")]
request.signature = dict(signature.collect_parameters(
    uri_query=request.uri_query, body=request.body, headers=request.headers,
    exclude_oauth_signature=False))["oauth_signature"]
if "rsa_public_key" in given:
    ok = signature.verify_rsa_sha1(request, given["rsa_public_key"])
else:
    ok = signature.verify_hmac_sha1(request, given["client_secret"], given["token_secret"])
print("valid" if ok else "invalid")
