/*
 * Makes a P-256 key and a certificate signed with that same key, and writes both as PEM files. The
 * certificate is filled in first and signed last, because the signature covers the fields set
 * before it. OpenSSL objects and files are held by owning pointers, so a failed check(), which
 * throws, still releases them.
 */
#include "TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace qa::test {
namespace {

// Takes the release function as a template argument, so the pointer stores nothing extra.
// unique_ptr does not call it for null, so fclose never sees a file that failed to open.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using Certificate = std::unique_ptr<X509, Deleter<X509_free>>;
using File = std::unique_ptr<FILE, Deleter<std::fclose>>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("making the test certificate: ") + what);
}

void addExtension(X509* cert, int nid, const std::string& value) {
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is passed as both issuer and subject because it signs itself.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // OpenSSL adds a copy, at the end because of -1, so the original is freed here.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

}  // namespace

TestCertificate makeTestCertificate(const std::filesystem::path& folder, const std::string& subjectAltName) {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    Certificate cert(X509_new());
    // X.509 counts versions from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // The offsets are seconds from now: valid from one hour ago until one hour ahead.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("qagame test"), -1, -1,
                               0);
    X509_set_issuer_name(cert.get(), name);
    // As a CA that may sign certificates, it can serve as its own trust anchor in the client's CA
    // file.
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    addExtension(cert.get(), NID_subject_alt_name, subjectAltName);
    // X509_sign returns the size of the signature, and 0 on failure.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    std::filesystem::create_directories(folder);
    TestCertificate out{folder / "cert.pem", folder / "key.pem"};
    File certFile(std::fopen(out.certificate.c_str(), "w"));
    File keyFile(std::fopen(out.key.c_str(), "w"));
    check(certFile && keyFile, "files");
    check(PEM_write_X509(certFile.get(), cert.get()) == 1, "writing the certificate");
    // No cipher is given, so the key is written unencrypted and can be read without a password.
    check(PEM_write_PrivateKey(keyFile.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing the key");
    return out;
}

}  // namespace qa::test
