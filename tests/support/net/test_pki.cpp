/*
 * Builds a short-lived two-level chain: a self-signed CA, then a server certificate signed with
 * the CA's key. Both take the same path: make_cert fills the fields, add_extension appends the
 * extensions, and X509_sign comes last because the signature covers the certificate's content at
 * that moment. The PEM files are written only after both are signed, and check turns a failed step
 * it guards into an exception.
 */
#include "support/net/test_pki.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace tovrin::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Cert = std::unique_ptr<X509, decltype(&X509_free)>;

void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test PKI: ") + what);
}

// Some values are computed through the context: "hash" is taken from the public key of cert, and
// "keyid" copies the issuer's key identifier. So the key must be set, and the issuer's identifier
// added, before this is called.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  X509_add_ext(cert, ext, -1);
  // X509_add_ext stores a copy, so this one is still ours to free.
  X509_EXTENSION_free(ext);
}

Cert make_cert(EVP_PKEY* key, const std::string& cn, X509* issuer, EVP_PKEY* issuer_key, long serial) {
  Cert cert(X509_new(), X509_free);
  // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
  // Valid from one hour ago to one day ahead, so a clock that runs slightly behind still accepts
  // it.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn.c_str()), -1, -1, 0);
  // Without an issuer the certificate names itself, as a self-signed root must.
  X509_set_issuer_name(cert.get(), issuer ? X509_get_subject_name(issuer) : name);
  (void)issuer_key;
  return cert;
}

void write_pem(const std::filesystem::path& path, auto writer) {
  FILE* f = std::fopen(path.c_str(), "w");
  check(f != nullptr, "open output");
  const int ok = writer(f);
  // Closed before the check, so a failed write does not leak the handle when it throws.
  std::fclose(f);
  check(ok == 1, "write PEM");
}

}  // namespace

TestPki make_test_pki(const std::filesystem::path& folder, const std::vector<std::string>& hosts) {
  Key ca_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  Key server_key(EVP_EC_gen("P-256"), EVP_PKEY_free);
  check(ca_key && server_key, "key generation");

  Cert ca = make_cert(ca_key.get(), "Tovrin test CA", nullptr, nullptr, 1);
  add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
  add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "sign CA");

  Cert server = make_cert(server_key.get(), hosts.empty() ? "localhost" : hosts.front(), ca.get(), ca_key.get(), 2);
  std::string san;
  // Hosts a.test and b.test give "DNS:a.test,DNS:b.test".
  for (const auto& host : hosts) san += (san.empty() ? "DNS:" : ",DNS:") + host;
  add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  add_extension(server.get(), ca.get(), NID_subject_alt_name, san);
  add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  // X509_sign returns the signature's length, or 0 on failure, hence the comparison with zero.
  check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "sign server");

  TestPki pki{folder / "ca.pem", folder / "server.pem", folder / "server.key"};
  write_pem(pki.ca_file, [&](FILE* f) { return PEM_write_X509(f, ca.get()); });
  write_pem(pki.cert_file, [&](FILE* f) { return PEM_write_X509(f, server.get()); });
  write_pem(pki.key_file,
            [&](FILE* f) { return PEM_write_PrivateKey(f, server_key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
  return pki;
}

}  // namespace tovrin::test
