#include "crypto/cipher_functions.h"

#include <string>
#include <vector>

#include "core/containers.h"
#include "core/external_call.h"
#include "core/parameters.h"
#include "core/results.h"
#include "crypto/base64.h"
#include "crypto/crypto_parameters.h"
#include "crypto/hex.h"
#include "crypto/named_ciphers.h"
#include "crypto/rsa_signatures.h"

namespace {

// Keys pasted into host fields end their lines in carriage returns, keys from files of
// other systems in CR LF; PEM wants line feeds, one per line (a CR LF turned into two
// would leave blank lines inside the block, which the reader refuses).
std::string key_text(const fmx::DataVect& parameters, uint32_t i) {
  const std::string text = ParameterAsUTF8String(parameters, i);
  std::string pem;
  pem.reserve(text.size());
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] != '\r') {
      pem += text[at];
    } else if (at + 1 == text.size() || text[at + 1] != '\n') {
      pem += '\n';
    }
  }
  return pem;
}

// A "FILE" container when a file name is given, else the bytes as text by `as_text`.
void store_bytes(const std::vector<unsigned char>& bytes, const std::string& file_name,
                 std::string (*as_text)(const std::vector<unsigned char>&), fmx::Data& result) {
  if (file_name.empty()) {
    SetResult(as_text(bytes), result);
  } else {
    SetResult(file_name, bytes, result);
  }
}

// Gives store_bytes a plain function pointer of the signature it takes; Base64_Encode has a second
// parameter, and its default does not carry over to a pointer.
std::string standard_base64(const std::vector<unsigned char>& bytes) {
  return Base64_Encode(bytes);
}

using CipherStep = std::vector<unsigned char> (*)(const std::string&, std::size_t,
                                                  const ByteInput&,
                                                  const std::vector<unsigned char>&,
                                                  const std::vector<unsigned char>&, bool);

// A data parameter as the cipher or the digest takes it: a container's stored stream as the
// host reads it, a piece at a time; anything else ("ZLIB", text, hex) read whole first by
// `whole`, at the place it was always read, so its failures count in the same order.
class DataParameter {
 public:
  using WholeReader = std::vector<unsigned char> (*)(const fmx::DataVect&, uint32_t);
  DataParameter(const fmx::DataVect& parameters, uint32_t i, WholeReader whole)
      : reader_(parameters, i) {
    if (!reader_.reads_stored_stream()) bytes_ = whole(parameters, i);
  }
  std::size_t size() const {
    return reader_.reads_stored_stream() ? *reader_.known_size() : bytes_.size();
  }
  ByteInput input() const {
    if (!reader_.reads_stored_stream()) return all_of(bytes_);
    return [this](const ByteSink& sink) {
      reader_.read([&](const char* bytes, std::size_t size) {
        sink(reinterpret_cast<const unsigned char*>(bytes), size);
      });
    };
  }

 private:
  ParameterBytesReader reader_;
  std::vector<unsigned char> bytes_;
};

void run_named_cipher(CipherStep step, const fmx::DataVect& parameters, fmx::Data& result) {
  const std::string cipher_name = ParameterAsUTF8String(parameters, 0);
  const DataParameter data(parameters, 1, HexOrContainer);
  const std::vector<unsigned char> key = HexOrContainer(parameters, 2);
  const std::vector<unsigned char> iv = HexOrContainer(parameters, 3);
  const bool padding = ParameterAsBoolean(parameters, 4, true);
  std::vector<unsigned char> out = step(cipher_name, data.size(), data.input(), key, iv, padding);
  const std::string file_name = ParameterAsUTF8String(parameters, 5);
  if (file_name.empty()) {
    SetResult(hex_upper(out), result);
  } else {
    SetFileResultReleasing(file_name, std::move(out), result);
  }
}

}  // namespace

VL_EXTERNAL_FUNCTION(VL_SignatureGenerateRSA) {
  return run_external([&] {
    const DataParameter data(parameters, 0, ParameterAsVectorUnsignedChar);
    const std::string key = key_text(parameters, 1);
    const std::string passphrase = ParameterAsUTF8String(parameters, 2);
    const std::string digest_name = ParameterAsUTF8String(parameters, 3);
    store_bytes(SignatureGenerate_RSA(data.input(), key, digest_name, passphrase),
                ParameterAsUTF8String(parameters, 4), standard_base64, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_SignatureVerifyRSA) {
  return run_external([&] {
    const DataParameter data(parameters, 0, ParameterAsVectorUnsignedChar);
    const std::string key = key_text(parameters, 1);
    const std::vector<unsigned char> signature =
        BinaryDataAvailable(parameters, 2) ? ParameterAsVectorUnsignedChar(parameters, 2)
                                           : Base64_Decode(ParameterAsUTF8String(parameters, 2));
    const bool correct =
        SignatureVerify_RSA(data.input(), key, signature, ParameterAsUTF8String(parameters, 3));
    SetResult(correct ? 1.0 : 0.0, result);
  });
}

VL_EXTERNAL_FUNCTION(VL_CipherEncrypt) {
  return run_external([&] { run_named_cipher(CipherEncrypt, parameters, result); });
}

VL_EXTERNAL_FUNCTION(VL_CipherDecrypt) {
  return run_external([&] { run_named_cipher(CipherDecrypt, parameters, result); });
}
