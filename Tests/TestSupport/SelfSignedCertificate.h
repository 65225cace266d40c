// Test helper: a key and a self-signed certificate for 127.0.0.1 (its own CA), made when a test
// starts, for loopback TLS servers that a client trusts only through its settings.
#pragma once

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>
#include <utility>

// A key and a self-signed certificate for 127.0.0.1, written as PEM files.
inline bool WriteSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* certificate = X509_new();
    if (!key || !certificate)
        return false;
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    for (const auto& extension : {std::make_pair(NID_subject_alt_name, "IP:127.0.0.1"),
                                  std::make_pair(NID_basic_constraints, "critical,CA:TRUE")})
    {
        X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, extension.first, extension.second);
        X509_add_ext(certificate, made, -1);
        X509_EXTENSION_free(made);
    }
    X509_sign(certificate, key, EVP_sha256());
    FILE* certificateFile = std::fopen(certificatePath.c_str(), "wb");
    FILE* keyFile = std::fopen(keyPath.c_str(), "wb");
    const bool written = certificateFile && keyFile && PEM_write_X509(certificateFile, certificate) &&
                         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (certificateFile)
        std::fclose(certificateFile);
    if (keyFile)
        std::fclose(keyFile);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return written;
}
