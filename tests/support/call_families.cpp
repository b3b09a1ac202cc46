/*
 * Builds lists of probes, closures that call one external function (or a short run of them) when
 * invoked and hand back a Result. Building a family makes no plug-in call, though some families
 * write their input files at that moment. The probes own copies of the paths and keys they use, so
 * they can be run later, repeatedly and from other threads. answer_of then flattens a Result into
 * text, and two runs are compared as strings; whatever would differ between equal calls, such as a
 * mail's date, is taken out by the probe itself.
 */
#include "support/call_families.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "core/scripting/javascript_functions.h"
#include "crypto/cipher_functions.h"
#include "crypto/digest_functions.h"
#include "files/text_file_functions.h"
#include "json/json_functions.h"
#include "net/mail_message.h"
#include "text/regular_expression_functions.h"
#include "text/xml/schema_functions.h"
#include "text/xml/xml_file_functions.h"
#include "text/xml/xslt_functions.h"

namespace vltest {

namespace {

// Writes the key into a memory BIO and copies the text out. The null cipher and passphrase
// arguments leave the PKCS#8 private key unencrypted, so it can be passed on as plain text with no
// password.
std::string pem_of(EVP_PKEY* key, bool private_part) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), BIO_free);
  const int written = private_part ? PEM_write_bio_PKCS8PrivateKey(bio.get(), key, nullptr,
                                                                  nullptr, 0, nullptr, nullptr)
                                   : PEM_write_bio_PUBKEY(bio.get(), key);
  if (bio == nullptr || written != 1) throw std::runtime_error("no PEM key");
  // BIO_get_mem_data hands out a pointer into the BIO's own buffer, which is not NUL-terminated.
  // The string therefore takes an explicit length and must copy the bytes before the BIO is freed
  // on return.
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// Binary mode keeps the bytes exactly as stored, which matters where an answer shows a file's
// encoding. A file that cannot be opened yields an empty string, so its absence shows as a
// difference in the answer and not as an exception.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Replaces any earlier content. The temporary stream is closed at the end of the statement, so the
// bytes are written out before a probe opens the file by its path.
void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Accepts a single element r holding an integer: 12 passes and x does not, so one schema serves a
// succeeding and a failing probe.
const std::string kIntegerSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">"
    "<xs:element name=\"r\" type=\"xs:integer\"/></xs:schema>";

// Built-in types that a validation resolves by name: the library's table of them is what
// a first use builds.
const std::string kTypesSchema =
    "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"t\">"
    "<xs:complexType><xs:sequence>"
    "<xs:element name=\"s\" type=\"xs:string\"/><xs:element name=\"d\" type=\"xs:decimal\"/>"
    "<xs:element name=\"b\" type=\"xs:boolean\"/><xs:element name=\"w\" type=\"xs:dateTime\"/>"
    "</xs:sequence><xs:attribute name=\"n\" type=\"xs:NMTOKEN\"/></xs:complexType>"
    "</xs:element></xs:schema>";

// Touches several parts of the XSLT library in one run: extension functions, number formatting,
// keys and numbering. Over two b elements holding 1 and 2 the pieces are three dashes, the sum 3,
// 1,234.50, one key hit, the year 2001 and the numbers 1 and 2, giving ---31,234.501200112.
const std::string kStylesheet =
    "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\" "
    "xmlns:str=\"http://exslt.org/strings\" xmlns:date=\"http://exslt.org/dates-and-times\">"
    "<xsl:output method=\"text\"/><xsl:key name=\"k\" match=\"b\" use=\".\"/>"
    "<xsl:template match=\"/\">"
    "<xsl:value-of select=\"str:padding(3, '-')\"/><xsl:value-of select=\"sum(//b)\"/>"
    "<xsl:value-of select=\"format-number(1234.5, '#,##0.00')\"/>"
    "<xsl:value-of select=\"count(key('k', '2'))\"/>"
    "<xsl:value-of select=\"date:year('2001-02-03')\"/>"
    "<xsl:for-each select=\"//b\"><xsl:number/></xsl:for-each>"
    "</xsl:template></xsl:stylesheet>";

// The order of the probes matters: the first and the last use the same schema text, with other
// schemas in between. A probe appended at the end would change which schema a second pass over the
// family meets first.
CallFamily xml_schema() {
  return {"schema",
          {
              // The schema a thread kept last (below), used again first.
              {"invalid integer", [] { return call(VL_XMLValidate, 213, {"<r>x</r>", text(kIntegerSchema)}); }},
              {"types",
               [] {
                 // Every value fits its declared type, including a1 for the NMTOKEN attribute, so
                 // each of the named types is looked up and then accepted.
                 return call(VL_XMLValidate, 213,
                             {"<t n=\"a1\"><s>x</s><d>1.5</d><b>true</b><w>2001-02-03T04:05:06Z</w></t>",
                              text(kTypesSchema)});
               }},
              {"types invalid",
               [] {
                 // Breaks three types at once: a is no decimal, 2 is no boolean (1 and 0 would be)
                 // and x is no dateTime. Leaving out the attribute n is no fault, since attributes
                 // are optional unless declared required.
                 return call(VL_XMLValidate, 213,
                             {"<t><s>x</s><d>a</d><b>2</b><w>x</w></t>", text(kTypesSchema)});
               }},
              {"schema not well formed", [] { return call(VL_XMLValidate, 213, {"<r/>", "<xs:schema"}); }},
              {"valid integer", [] { return call(VL_XMLValidate, 213, {"<r>12</r>", text(kIntegerSchema)}); }},
          }};
}

// The two failing probes break different inputs. In one the document is fine and the expression
// //[ cannot be parsed; in the other the expression is fine and the element a is not closed.
CallFamily xml_xpath() {
  return {"xpath",
          {
              {"sum", [] { return call(VL_XPath, 201, {"<a><b>1</b><b>2</b></a>", "sum(//b)"}); }},
              {"namespaces",
               [] {
                 // The expression's prefix p differs from the document's prefix a on purpose:
                 // names match by namespace URI, and the third argument binds p to the same urn:a.
                 return call(VL_XPath, 201,
                             {"<r xmlns:a=\"urn:a\"><a:x>1</a:x></r>", "//p:x", "p=urn:a"});
               }},
              {"nodes as XML", [] { return call(VL_XPath, 201, {"<a><b>1</b><b/></a>", "//b", "", boolean(false)}); }},
              {"value list", [] { return call(VL_XPath, 202, {"<a><b>1</b><b>2</b></a>", "//b"}); }},
              {"error", [] { return call(VL_XPath, 202, {"<a/>", "//["}); }},
              {"not well formed", [] { return call(VL_XPath, 202, {"<a>", "/a"}); }},
          }};
}

// The imported stylesheet is written while the family is built, so the folder must exist by then
// and the file must stay until the last probe has run.
CallFamily xml_xslt(const FamilyInputs& inputs) {
  const std::string imported = inputs.folder + "/imported.xsl";
  write_file(imported,
             "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
             "<xsl:template match=\"/\">[<xsl:value-of select=\".\"/>]</xsl:template>"
             "</xsl:stylesheet>");
  // The path goes into the href attribute unescaped, so the folder's name must hold no character
  // special to XML, such as an ampersand or a double quote.
  const std::string importing =
      "<xsl:stylesheet version=\"1.0\" xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
      "<xsl:import href=\"" + imported + "\"/></xsl:stylesheet>";
  // The importing stylesheet has no template of its own, so brackets around z in its answer can
  // come only from the imported file.
  return {"xslt",
          {
              {"transform", [] { return call(VL_XSLTApply, 200, {"<a><b>1</b><b>2</b></a>", text(kStylesheet)}); }},
              {"importing", [=] { return call(VL_XSLTApply, 200, {"<a>z</a>", text(importing)}); }},
              // A file that is not there is looked up in the XML catalogs.
              {"importing a missing file", [] {
                 // This path has to be absent on every machine that runs the probe; if the file
                 // existed, the failing lookup would not be exercised.
                 return call(VL_XSLTApply, 200,
                             {"<a/>", text("<xsl:stylesheet version=\"1.0\" "
                                           "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                           "<xsl:import href=\"/no-such-folder-of-velmora/missing.xsl\"/>"
                                           "</xsl:stylesheet>")});
               }},
              {"stylesheet error",
               [] {
                 // The stylesheet is well-formed XML but [ is no valid match pattern, so the
                 // failure belongs to compiling the stylesheet and not to parsing it. The next
                 // probe is the reverse: a good stylesheet with a broken source document.
                 return call(VL_XSLTApply, 200,
                             {"<a/>", "<xsl:stylesheet version=\"1.0\" "
                                      "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">"
                                      "<xsl:template match=\"[\"/></xsl:stylesheet>"});
               }},
              {"not well formed", [] { return call(VL_XSLTApply, 200, {"<a>", text(kStylesheet)}); }},
          }};
}

CallFamily xml_canonical() {
  return {"canonical",
          {
              {"canonical",
               [] {
                 // The input leaves canonicalization something to change: z stands before b, the
                 // quotes are single, x:b is an empty-element tag and é is a character reference.
                 // Canonical XML sorts the attributes, uses double quotes, writes a start and an
                 // end tag and puts the character itself.
                 return call(VL_XML_Canonical, 214,
                             {"<a xmlns:x=\"urn:x\" z='1' b='2'><!--c--><x:b/>&#233;</a>"});
               }},
              {"error", [] { return call(VL_XML_Canonical, 214, {"<a><b></a>"}); }},
          }};
}

// The good document mixes an attribute, text and a CDATA section, which a reader reports as
// different kinds of node; the bad one closes a while b is still open.
CallFamily xml_reader() {
  return {"reader",
          {
              {"parse", [] { return call(VL_XMLParse, 211, {"<a x=\"1\"><b>t</b><![CDATA[c]]></a>"}); }},
              {"error", [] { return call(VL_XMLParse, 211, {"<a><b></a>"}); }},
          }};
}

// Both files have fixed names inside the folder, so probes built for one folder share an output
// file. Runs at the same time need families built for different folders.
CallFamily xml_writer(const FamilyInputs& inputs) {
  const std::string in = inputs.folder + "/strip-in.xml";
  const std::string out = inputs.folder + "/strip-out.xml";
  // The element called comment is an ordinary element, not an XML comment. The two bytes inside b
  // are é in UTF-8, so a change of encoding on the way to the output shows in its bytes.
  write_file(in, "<?xml version=\"1.0\"?>\n<a><comment>x</comment><b>\xc3\xa9</b><note/></a>\n");
  return {"writer",
          {
              {"strip nodes",
               [=] {
                 Result r = call(VL_XMLStripNodes, 210, {text(in), text(out), "comment note"});
                 // The stripped document lands in a file, so its bytes are appended to the answer;
                 // otherwise a damaged output could go unnoticed in the comparison.
                 r.text += "|" + file_text(out);
                 return r;
               }},
          }};
}

// Signatures depend on the key, so answers are comparable only between families built from the
// same key pair. The keys are copied into locals because the closures must not refer to the
// caller's inputs.
CallFamily rsa(const FamilyInputs& inputs) {
  const std::string private_key = inputs.private_key_pem;
  const std::string public_key = inputs.public_key_pem;
  return {"rsa",
          {
              {"sign and verify",
               [=] {
                 // The signature's text is the input of the verification, so these two calls stay
                 // in one probe and in this order. The joined answer holds the signature and the
                 // whole answer of the verification, error codes included.
                 Result signed_text = call(VL_SignatureGenerateRSA, 502, {"abc", text(private_key)});
                 const Result verified = call(VL_SignatureVerifyRSA, 503,
                                              {"abc", text(public_key), text(signed_text.text)});
                 signed_text.text += "|" + answer_of(verified);
                 return signed_text;
               }},
              {"sha512", [=] { return call(VL_SignatureGenerateRSA, 502, {"abc", text(private_key), "", "SHA512"}); }},
              {"no key", [] { return call(VL_SignatureGenerateRSA, 502, {"abc", "not a key"}); }},
          }};
}

// In the replacement $1 is the text of the group, so a matched 1 comes back as 1 between angle
// brackets. The last probe fails while compiling, because its group is not closed.
CallFamily regex() {
  return {"regex",
          {
              {"match", [] { return call(VL_RegularExpression, 240, {"abc123def", "[0-9]+"}); }},
              {"replace", [] { return call(VL_RegularExpression, 240, {"a1b22c", "([0-9]+)", "", "<$1>"}); }},
              {"error", [] { return call(VL_RegularExpression, 240, {"abc", "(ab"}); }},
          }};
}

CallFamily text_files(const FamilyInputs& inputs) {
  const std::string folder = inputs.folder;
  // One probe covers all encodings because the calls depend on their order: the encoding set first
  // governs the write and the read that follow.
  Probe probe{"write and read in encodings", [=] {
                Result all;
                // The text is café €, which CP1252 and UTF-16LE can hold whole. ISO-8859-1 has no
                // euro sign and ISO-8859-7 has no é, so the loop also covers characters the target
                // encoding lacks.
                for (const char* encoding : {"ISO-8859-1", "CP1252", "UTF-16LE", "ISO-8859-7"}) {
                  const std::string path = folder + "/text-" + encoding + ".txt";
                  call(VL_SetTextEncoding, 174, {encoding});
                  const Result written = call(VL_FileWriteText, 111, {text(path), "caf\xc3\xa9 \xe2\x82\xac"});
                  const Result read = call(VL_FileReadText, 110, {text(path)});
                  // The raw bytes of the file join the answer because a write and a read that went
                  // wrong in the same way would cancel out and still return the original text.
                  all.text += answer_of(written) + "|" + answer_of(read) + "|" + file_text(path) + "\n";
                }
                // The setting outlives the call that makes it, so it is put back to UTF-8;
                // otherwise later probes could run under ISO-8859-7 and answer differently.
                call(VL_SetTextEncoding, 174, {"UTF-8"});
                return all;
              }};
  return {"text-files", {probe}};
}

// The argument after the key is as long as one cipher block: 32 hex digits for the 16 bytes of
// AES, 16 digits for the 8 bytes of Blowfish. OpenSSL 3 keeps Blowfish in its legacy provider, so
// the second probe takes another loading path than AES.
CallFamily ciphers() {
  // The closures copy this pointer, not the characters; that holds because a string literal lives
  // as long as the program.
  const char* key = "000102030405060708090A0B0C0D0E0F";
  return {"cipher",
          {
              {"aes", [=] {
                 return call(VL_CipherEncrypt, 504,
                             {"aes-128-cbc", container({{"FILE", "plain text"}}), key, key, boolean(true), "s.bin"});
               }},
              {"legacy", [=] {
                 return call(VL_CipherEncrypt, 504,
                             {"bf-cbc", container({{"FILE", "plain text"}}), key, "0001020304050607",
                              boolean(true), "s.bin"});
               }},
              {"unknown", [=] {
                 return call(VL_CipherEncrypt, 504, {"no-such-cipher", container({{"FILE", "a"}}), key});
               }},
          }};
}

CallFamily digests() {
  return {"digest",
          {
              {"default", [] { return call(VL_MessageDigest, 154, {"abc"}); }},
              {"each", [] {
                 // An id that fails does not end the loop: its codes become its line of the
                 // answer, so the six lines always stand for ids 1 to 6 in order.
                 Result all;
                 for (int id = 1; id <= 6; ++id) all.text += answer_of(call(VL_MessageDigest, 154, {"abc", number(id)})) + "\n";
                 return all;
               }},
          }};
}

// The path a.b leads to an array whose second element is itself an array. The nested one counts as
// a single element, so the size is 2, not 3.
CallFamily json() {
  return {"json",
          {
              {"size", [] { return call(VL_JSON_ArraySize, 302, {R"({"a":{"b":[1,[2,3]]}})", "a.b"}); }},
              {"error", [] { return call(VL_JSON_ArraySize, 302, {"[1,", ""}); }},
          }};
}

// JSON.stringify turns the object into text, here {"a":[2,4]}, so the answer does not depend on
// how an object would be converted. The second probe covers an exception thrown by the script.
CallFamily javascript() {
  return {"javascript",
          {
              {"evaluate", [] { return call(VL_EvaluateJavaScript, 600, {"JSON.stringify({a: [1, 2].map(function (x) { return x * 2; })})"}); }},
              {"error", [] { return call(VL_EvaluateJavaScript, 600, {"throw new Error('e')"}); }},
          }};
}

// A message with parts: the library makes the random part shared by every boundary when
// it makes the first one.
CallFamily mail() {
  return {"mail",
          {
              {"message", [] {
                 MailHeaders headers;
                 VLSMTPEmailMessage message("ann@example.org", "bob@example.org", "s", "t", headers);
                 // A second form of the body makes the message multipart, and only a multipart
                 // message needs boundaries.
                 message.set_html_alternative("<p>h</p>");
                 // The date, the random part of the boundaries (one per process) and each
                 // boundary's number differ from message to message: a boundary answers
                 // the length of its random part.
                 const std::string text = std::regex_replace(message.as_string(), std::regex("Date: [^\r]*\r\n"), "");
                 // Matches a random part, then =_, a hexadecimal number and an underscore. For
                 // example abc=_1f_ is replaced by (boundary of 3). The expression needs a name
                 // because the iterator below keeps a pointer to it.
                 const std::regex boundary("([-A-Za-z0-9._]*)=_[0-9a-f]+_");
                 Result r;
                 auto rest = text.cbegin();
                 for (std::sregex_iterator it(text.begin(), text.end(), boundary), end; it != end; ++it) {
                   // Copies the text between the previous boundary and this one; rest then moves
                   // past the match so that nothing is copied twice.
                   r.text.append(rest, (*it)[0].first);
                   r.text += "(boundary of " + std::to_string((*it)[1].length()) + ")";
                   rest = (*it)[0].second;
                 }
                 // Adds what follows the last boundary, or the whole text when none was found.
                 r.text.append(rest, text.cend());
                 return r;
               }},
          }};
}

}  // namespace

// Call this before call_families, which copies the keys into its probes. The folder is left
// untouched, and both PEM texts come from one key, so a signature made with the first verifies
// with the second.
void rsa_key_pair(FamilyInputs& inputs) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_RSA_gen(2048), EVP_PKEY_free);
  if (key == nullptr) throw std::runtime_error("no RSA key");
  inputs.private_key_pem = pem_of(key.get(), true);
  inputs.public_key_pem = pem_of(key.get(), false);
}

// The folder must exist and be writable before this call, since the xslt and writer families write
// their input files here. The returned probes keep nothing that refers to inputs, which may go
// away afterwards.
std::vector<CallFamily> call_families(const FamilyInputs& inputs) {
  return {xml_schema(), xml_xpath(),      xml_xslt(inputs), xml_canonical(), xml_reader(),
          xml_writer(inputs), rsa(inputs), regex(),    text_files(inputs), ciphers(),
          digests(),    json(),           javascript(), mail()};
}

// Code 0, last error 0, type 1, text abc and one FILE stream holding x become 0/0/1:abc|FILE=x.
// The fields number and file_name take no part, so a difference in those alone is not seen.
// Nothing is escaped: the text is meant for comparing, not for parsing back.
std::string answer_of(const Result& r) {
  std::string answer = std::to_string(r.code) + "/" + std::to_string(r.last_error) + "/" +
                       std::to_string(r.native_type) + ":" + r.text;
  for (const auto& stream : r.streams) answer += "|" + stream.type + "=" + stream.bytes;
  return answer;
}

}  // namespace vltest
