// The secret values the calling thread holds, for masking by value (secret_values.h).
#pragma once

#include <string>
#include <vector>

// The mail server's and the proxy's passwords, the passwords among the transfer options,
// and the request signer's consumer secret (the Xero signer's private key), request secret
// and access secret; empty ones left out.
std::vector<std::string> HeldSecrets();

// The trace of the thread's last transfer as it may be shown: masked by name as it was
// written, and by value for the secrets the transfer held and those held now (a token
// secret, say, that the transfer itself brought).
std::string ShownTrace();
