#pragma once
// A self-signed certificate and its key, made for one test run, as PEM files in a temporary
// folder: the server presents it and the client trusts it only through its CA file.

#include <filesystem>
#include <string>

namespace qa::test {

struct TestCertificate {
    std::filesystem::path certificate;
    std::filesystem::path key;
};

// `subjectAltName` in OpenSSL's form, e.g. "DNS:localhost".
TestCertificate makeTestCertificate(const std::filesystem::path& folder, const std::string& subjectAltName);

}  // namespace qa::test
