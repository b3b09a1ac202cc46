#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/objectserr.h>

#include <functional>
#include <string>

#include "core/errors.h"
#include "crypto/openssl_library.h"
#include "crypto/openssl_owners.h"
#include "crypto/pem_bio.h"
#include "crypto/x509_certificate.h"
#include "openssl_tool.h"

namespace {

class Certificates : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = EVP_PKEY_Q_keygen(crypto_library(), nullptr, "RSA", static_cast<std::size_t>(2048));
  }
  static void TearDownTestSuite() {
    EVP_PKEY_free(key_);
    key_ = nullptr;
  }
  static EVP_PKEY& key() { return *key_; }

  OpenSSLTool tool;

 private:
  static EVP_PKEY* key_;
};
EVP_PKEY* Certificates::key_ = nullptr;

CertificatePtr read_certificate(const std::string& pem) {
  const BioPtr bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  return CertificatePtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

int code_of(const std::function<void()>& work) {
  try {
    work();
  } catch (const VLPlugin_Exception& e) {
    return e.code();
  }
  return 0;
}

TEST_F(Certificates, ReadBackByTheOpenSSLTool) {
  VLX509 certificate;
  certificate.set_private_key(key());
  const std::pair<const char*, const char*> entries[] = {
      {"O", "Velmora Test"}, {"OU", "Unit"},        {"C", "NZ"},
      {"ST", "Otago"},       {"L", "D\xC5\xABnedin"}, {"CN", "example.test"},
      {"emailAddress", "a@example.test"}};
  for (const auto& [field, value] : entries) certificate.add_name_entry(field, value);
  certificate.add_name_entry("", "ignored");
  certificate.add_name_entry("CN", "");
  const std::string pem = certificate.generate();
  ASSERT_EQ(pem.substr(0, 27), "-----BEGIN CERTIFICATE-----");
  EXPECT_EQ(pem.back(), '\n');

  const std::string file = tool.write("cert.pem", pem);
  const auto text = tool.run({"x509", "-in", file, "-noout", "-text", "-nameopt", "utf8,sep_comma_plus_space"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Version: 1 (0x0)"), std::string::npos);
  EXPECT_NE(text.out.find("Serial Number: 1 (0x1)"), std::string::npos);
  EXPECT_NE(text.out.find("Signature Algorithm: sha256WithRSAEncryption"), std::string::npos);
  const std::string name =
      "O=Velmora Test, OU=Unit, C=NZ, ST=Otago, L=D\xC5\xABnedin, CN=example.test, "
      "emailAddress=a@example.test";
  EXPECT_NE(text.out.find("Subject: " + name), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Issuer: " + name), std::string::npos) << text.out;
  EXPECT_EQ(text.out.find("X509v3"), std::string::npos);  // no extensions
  // Self-signed by the key it carries.
  const auto verified = tool.run({"verify", "-CAfile", file, file});
  EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

  const CertificatePtr back = read_certificate(pem);
  ASSERT_NE(back, nullptr);
  int days = 0, seconds = 0;
  ASSERT_EQ(ASN1_TIME_diff(&days, &seconds, X509_get0_notBefore(back.get()),
                           X509_get0_notAfter(back.get())),
            1);
  EXPECT_EQ(days, 1825);
  EXPECT_EQ(seconds, 0);
  EXPECT_EQ(X509_cmp_current_time(X509_get0_notBefore(back.get())), -1);
}

TEST_F(Certificates, EmptySubjectStillSigns) {
  VLX509 certificate;
  certificate.set_private_key(key());
  const CertificatePtr back = read_certificate(certificate.generate());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(X509_NAME_entry_count(X509_get_subject_name(back.get())), 0);
  EXPECT_EQ(X509_NAME_entry_count(X509_get_issuer_name(back.get())), 0);
  EXPECT_EQ(X509_verify(back.get(), &key()), 1);
}

TEST_F(Certificates, KeyTextInBothForms) {
  VLBio empty;
  EXPECT_EQ(empty.extract(), "");
  VLBio pkcs1;
  const std::string rsa = pkcs1.extract_rsa_private_key(key());
  EXPECT_EQ(rsa.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
  EXPECT_EQ(pkcs1.extract(), "");  // consumed
  const std::string pkcs8 = VLBio().extract(key());
  EXPECT_EQ(pkcs8.rfind("-----BEGIN PRIVATE KEY-----\n", 0), 0u);
  // Both read back by the tool as the same key, the one in the certificate.
  VLX509 certificate;
  certificate.set_private_key(key());
  tool.write("cert.pem", certificate.generate());
  const auto of_cert = tool.run({"x509", "-in", tool.path("cert.pem"), "-noout", "-modulus"});
  const auto of_pkcs1 = tool.run({"rsa", "-noout", "-modulus", "-check"}, rsa);
  const auto of_pkcs8 = tool.run({"rsa", "-noout", "-modulus"}, pkcs8);
  ASSERT_EQ(of_cert.status, 0);
  EXPECT_EQ(of_pkcs1.out, of_cert.out + "RSA key ok\n");
  EXPECT_EQ(of_pkcs8.out, of_cert.out);
}

TEST_F(Certificates, FailuresAnswerTheLibraryCodeNeverZero) {
  VLX509 certificate;
  // A stale entry in the queue is never the one reported; the oldest of the call is.
  ERR_raise(ERR_LIB_USER, 77);
  EXPECT_EQ(code_of([&] { certificate.add_name_entry("NoSuchField", "x"); }),
            OBJ_R_UNKNOWN_OBJECT_NAME);
  EXPECT_NE(code_of([&] { certificate.add_name_entry("C", "too long for a country"); }), 0);
  // Signing without a key queues nothing: still a non-zero code.
  EXPECT_EQ(code_of([&] { certificate.generate(); }), -1);
  EXPECT_EQ(ERR_peek_error(), 0u);
}

}  // namespace
