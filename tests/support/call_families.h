// Calls of every kind of external function, grouped by family, each with its answer as one
// comparable text: for tests that compare the answers of the same calls made in different
// circumstances (threads that live across a shutdown and a new init, many threads making
// their first call at once).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/plugin_call.h"

namespace vltest {

struct Probe {
  std::string name;
  std::function<Result()> call;
};

struct CallFamily {
  std::string name;
  std::vector<Probe> probes;
};

// Inputs that the calls share: a folder of the caller's own for the files the calls read
// and write, and an RSA key pair in PEM form (`rsa_key_pair`).
struct FamilyInputs {
  std::string folder;
  std::string private_key_pem;
  std::string public_key_pem;
};

// A fresh 2048-bit RSA key pair, PKCS#8 private and SubjectPublicKeyInfo public.
void rsa_key_pair(FamilyInputs& inputs);

// Every family: schema, xpath, xslt, canonical, reader, writer, rsa, regex, text-files,
// cipher, digest, json, javascript, mail (a message made, not sent). The failing calls are among them: their messages
// travel through per-thread error state.
std::vector<CallFamily> call_families(const FamilyInputs& inputs);

// The code, last error, type, text and streams of a result, as one text.
std::string answer_of(const Result& result);

}  // namespace vltest
