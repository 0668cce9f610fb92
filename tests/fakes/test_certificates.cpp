/*
 * Builds a two-step chain with OpenSSL: a self-signed CA, then a leaf signed with the CA's key.
 * The CA has to come first, since the leaf takes its issuer name and signature from it. The CA is
 * also written out as PEM text, while the leaf and its key stay OpenSSL objects that the
 * destructor frees. A failed check is thrown as a runtime_error naming the step.
 */
#include "fakes/test_certificates.hpp"

#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace ostrel::fakes {

namespace {

void check(bool good, const char* what)
{
    if (!good)
        throw std::runtime_error(std::string("test certificates: ") + what);
}

EVP_PKEY* make_key()
{
    EVP_PKEY* key = EVP_EC_gen("P-256");
    check(key != nullptr, "cannot make a key");
    return key;
}

void add_extension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context gives the extension code both certificates; "hash", for one, is computed from
    // the subject's public key, so the key must be set before extensions are added.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "cannot make an extension");
    // The certificate gets its own copy, so the extension made here still has to be freed.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A null issuer makes a self-signed CA; otherwise the result is a server leaf. The caller owns the
// certificate returned.
X509* make_certificate(EVP_PKEY* key, const char* common_name, long serial, X509* issuer, EVP_PKEY* issuer_key,
                       const std::string& alt_names = "DNS:localhost,IP:127.0.0.1")
{
    X509* cert = X509_new();
    check(cert != nullptr, "cannot make a certificate");
    // Version numbers count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (issuer) {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        add_extension(cert, signer, NID_key_usage, "critical,digitalSignature");
        add_extension(cert, signer, NID_ext_key_usage, "serverAuth");
        add_extension(cert, signer, NID_subject_alt_name, alt_names.c_str());
    } else {
        add_extension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        add_extension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
        add_extension(cert, signer, NID_subject_key_identifier, "hash");
    }
    // Signing comes last because the signature covers the fields and extensions set above.
    check(X509_sign(cert, issuer_key ? issuer_key : key, EVP_sha256()) > 0, "cannot sign");
    return cert;
}

} // namespace

TestCertificates::TestCertificates(const std::vector<std::string>& extra_dns_names)
{
    std::string alt_names = "DNS:localhost,IP:127.0.0.1";
    for (const auto& name : extra_dns_names)
        alt_names += ",DNS:" + name;
    m_ca_key = make_key();
    m_ca = make_certificate(m_ca_key, "Ostrel test CA", 1, nullptr, nullptr);
    m_leaf_key = make_key();
    m_leaf = make_certificate(m_leaf_key, "localhost", 2, m_ca, m_ca_key, alt_names);

    BIO* out = BIO_new(BIO_s_mem());
    check(out != nullptr && PEM_write_bio_X509(out, m_ca) == 1, "cannot write the CA");
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text is copied before the BIO is freed.
    const long size = BIO_get_mem_data(out, &data);
    m_ca_pem.assign(data, static_cast<std::size_t>(size));
    BIO_free(out);
}

TestCertificates::~TestCertificates()
{
    // A certificate holds its own reference to its public key, so the keys are freed separately.
    X509_free(m_leaf);
    EVP_PKEY_free(m_leaf_key);
    X509_free(m_ca);
    EVP_PKEY_free(m_ca_key);
}

} // namespace ostrel::fakes
