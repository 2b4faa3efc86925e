#pragma once
// An https server on 127.0.0.1 for one test, behind a certificate made as the test runs.
#include "net/loopback_server.h"

#include <string>
#include <vector>

namespace bwtest {

/// A fresh P-256 key and a certificate for it, valid from an hour ago for a day. `names` are the
/// host names and IPv4 addresses it is for (the first is also its common name); with no names it is
/// an authority that can sign others. Without an issuer it signs itself.
class TestCertificate {
public:
    explicit TestCertificate(const std::vector<std::string>& names, const TestCertificate* issuer = nullptr);
    ~TestCertificate();
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    X509* x509() const { return cert_; }
    EVP_PKEY* key() const { return key_; }

private:
    EVP_PKEY* key_ = nullptr;
    X509* cert_ = nullptr;
};

/// An https loopback server showing a certificate for `names`, signed by `issuer` or by itself.
class TlsLoopbackServer : private TestCertificate, public BasicLoopbackServer<httplib::SSLServer> {
public:
    explicit TlsLoopbackServer(const std::vector<std::string>& names, const TestCertificate* issuer = nullptr)
        : TestCertificate(names, issuer), BasicLoopbackServer(x509(), key()) {}
};

} // namespace bwtest
