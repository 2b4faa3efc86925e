/*
 * Builds X.509 certificates with OpenSSL while a test runs, for the https loopback server to show.
 * The constructor makes a key, fills in the certificate and signs it last, because the signature
 * covers every field set before it. An empty name list gives an authority, any other list a server
 * certificate.
 */
#include "net/tls_server.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <stdexcept>

namespace bwtest {

namespace {

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    // There is no configuration database, so each value must be complete in itself.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(ext && X509_add_ext(cert, ext, -1), "extension");
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(ext);
}

} // namespace

TestCertificate::TestCertificate(const std::vector<std::string>& names, const TestCertificate* issuer) {
    key_ = EVP_EC_gen("P-256");
    cert_ = X509_new();
    check(key_ && cert_, "key");
    unsigned char serial[8];
    check(RAND_bytes(serial, sizeof serial) == 1, "serial");
    serial[0] &= 0x7f; // a positive number
    BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
    check(bn && BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert_)), "serial");
    BN_free(bn);
    X509_set_version(cert_, X509_VERSION_3);
    X509_gmtime_adj(X509_getm_notBefore(cert_), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert_), 24 * 3600);
    // The certificate takes its own reference to the key; the destructor still releases key_.
    X509_set_pubkey(cert_, key_);

    const std::string commonName = names.empty() ? "Bulwark test authority" : names.front();
    X509_NAME* subject = X509_get_subject_name(cert_);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    // A verifier finds the issuer by this name, so it must equal the signer's subject.
    X509_set_issuer_name(cert_, issuer ? X509_get_subject_name(issuer->cert_) : subject);

    X509* signer = issuer ? issuer->cert_ : cert_;
    if (names.empty()) {
        addExtension(cert_, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert_, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        std::string alt;
        for (const std::string& n : names) {
            in_addr ip{};
            alt += (alt.empty() ? "" : ",") +
                   std::string(inet_pton(AF_INET, n.c_str(), &ip) == 1 ? "IP:" : "DNS:") + n;
        }
        addExtension(cert_, signer, NID_subject_alt_name, alt);
        addExtension(cert_, signer, NID_ext_key_usage, "serverAuth");
    }
    // X509_sign returns the signature's size, or 0 on failure.
    check(X509_sign(cert_, issuer ? issuer->key_ : key_, EVP_sha256()) > 0, "signature");
}

TestCertificate::~TestCertificate() {
    X509_free(cert_);
    EVP_PKEY_free(key_);
}

} // namespace bwtest
