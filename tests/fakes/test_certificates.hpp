#pragma once

// A certificate authority and a server certificate made in memory when a fake starts, so that a
// TLS fake can be checked by a client with certificate checks on: the client trusts the CA's PEM,
// the server presents the leaf. The leaf names the loopback host names the fakes answer on
// (localhost and 127.0.0.1). Keys are P-256, valid from an hour ago for a day.

#include <memory>
#include <string>
#include <vector>

using X509 = struct x509_st;
using EVP_PKEY = struct evp_pkey_st;

namespace ostrel::fakes {

class TestCertificates {
public:
    // Throws std::runtime_error when OpenSSL cannot make them. The leaf also names each of
    // `extra_dns_names` (host names a test maps to 127.0.0.1).
    explicit TestCertificates(const std::vector<std::string>& extra_dns_names = {});
    ~TestCertificates();
    TestCertificates(const TestCertificates&) = delete;
    TestCertificates& operator=(const TestCertificates&) = delete;

    // The CA certificate in PEM form (what a client adds to its trusted roots).
    const std::string& ca_pem() const { return m_ca_pem; }
    // The server's certificate and key; owned by this object.
    X509* leaf() const { return m_leaf; }
    EVP_PKEY* leaf_key() const { return m_leaf_key; }

private:
    EVP_PKEY* m_ca_key = nullptr;
    X509* m_ca = nullptr;
    EVP_PKEY* m_leaf_key = nullptr;
    X509* m_leaf = nullptr;
    std::string m_ca_pem;
};

} // namespace ostrel::fakes
