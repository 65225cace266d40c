// Server trust and the settings file: a self-signed loopback TLS server is refused until its
// certificate is named as the CA file in the web settings; the "web" section of services.json is
// read with safe defaults for what is missing or malformed.
#include "Tests/Web/LoopbackServers.h"

#include "Platform/Web/WebSettings.h"
#include "Runtime/Misc/WWW.h"
#include "Tests/TestSupport/LogCapture.h"
#include "Tests/TestSupport/UniqueTempPath.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <fstream>

namespace
{
// A key and a self-signed certificate for 127.0.0.1, written as PEM files.
bool WriteSelfSignedCertificate(const std::string& certificatePath, const std::string& keyPath)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* certificate = X509_new();
    if (!key || !certificate)
        return false;
    // The version field counts from zero, so 2 means X.509 v3, the version that may carry the
    // extensions added below.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // The start lies 60 seconds in the past, so the certificate is already valid when the
    // handshake follows at once; it ends an hour from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, and the certificate's own key signs it below, which
    // makes it self-signed.
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    // A client that connects to an IP address matches it against the IP entry of the alternative
    // names. CA:TRUE lets the same certificate act as the authority that vouches for it.
    for (const auto& extension : {std::make_pair(NID_subject_alt_name, "IP:127.0.0.1"),
                                  std::make_pair(NID_basic_constraints, "critical,CA:TRUE")})
    {
        // X509_add_ext stores a copy, so the extension made here is still ours to free.
        X509_EXTENSION* made = X509V3_EXT_conf_nid(nullptr, &context, extension.first, extension.second);
        X509_add_ext(certificate, made, -1);
        X509_EXTENSION_free(made);
    }
    // Signing comes last because the signature covers every field and extension set above.
    X509_sign(certificate, key, EVP_sha256());
    FILE* certificateFile = std::fopen(certificatePath.c_str(), "wb");
    FILE* keyFile = std::fopen(keyPath.c_str(), "wb");
    // The chain stops at the first failure, so nothing is written through a null file. The key is
    // stored without a passphrase.
    const bool written = certificateFile && keyFile && PEM_write_X509(certificateFile, certificate) &&
                         PEM_write_PrivateKey(keyFile, key, nullptr, nullptr, 0, nullptr, nullptr);
    // Either file may have opened without the other, so each is closed on its own. Closing also
    // flushes the PEM text before a server reads it.
    if (certificateFile)
        std::fclose(certificateFile);
    if (keyFile)
        std::fclose(keyFile);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return written;
}

// Resets the web settings when the scope ends, also when a failed ASSERT leaves the test early.
struct SettingsRestorer
{
    ~SettingsRestorer() { ResetWebSettings(); }
};

void WriteFile(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is in the file when the
    // caller reads it.
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

TEST(WebTrust, ASelfSignedServerFailsUntilItsCertificateIsTheSettingsCA)
{
    const std::string certificate = UniqueTempPath("loopback", ".crt");
    const std::string key = UniqueTempPath("loopback", ".key");
    ASSERT_TRUE(WriteSelfSignedCertificate(certificate, key));
    SettingsRestorer restore;
    HttpTestServer server(std::make_unique<httplib::SSLServer>(certificate.c_str(), key.c_str()));
    // Atomic because httplib runs handlers on its own threads while the test reads the count.
    std::atomic<int> answered{0};
    server->Get("/secure", [&](const httplib::Request&, httplib::Response& response) {
        ++answered;
        response.set_content("trusted", "text/plain");
    });
    server.Start();
    const std::string url = "https://127.0.0.1:" + std::to_string(server.Port()) + "/secure";

    SetWebSettings(WebSettings());
    WWW* refused = CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return refused->IsFinished(); }));
    ASSERT_NE(nullptr, refused->GetError());
    EXPECT_EQ(0u, refused->GetSize());
    // A count of zero shows the connection was refused before any request reached the handler.
    EXPECT_EQ(0, answered.load());
    refused->Release();

    WebSettings trusting;
    // The server's own certificate serves as the CA file, since a self-signed certificate is its
    // own issuer.
    trusting.caFile = certificate;
    SetWebSettings(trusting);
    WWW* accepted = CreateWWW(url.c_str(), nullptr, -1, {}, false, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return accepted->IsFinished(); }));
    EXPECT_EQ(nullptr, accepted->GetError()) << accepted->GetError();
    EXPECT_EQ("trusted", std::string(reinterpret_cast<const char*>(accepted->GetData()), accepted->GetSize()));
    accepted->Release();
    server.Stop();
    std::remove(certificate.c_str());
    std::remove(key.c_str());
}

TEST(WebSettingsFile, TheWebSectionIsReadWithDefaultsForWhatIsMissingOrWrong)
{
    const std::string path = UniqueTempPath("services", ".json");
    struct Case
    {
        const char* name;
        const char* text; // null: no file
        const char* caFile;
        double connect;
        double noProgress;
        size_t errors;
    };
    // Each bad value costs one error and falls back alone: in "wrong kinds", 5, "soon" and -1 give
    // three errors and the defaults "", 10 and 30. Text that does not parse gives one error in
    // total.
    const Case cases[] = {
        {"no file", nullptr, "", 10.0, 30.0, 0},
        {"no web section", R"({"other": {"x": 1}})", "", 10.0, 30.0, 0},
        {"every value", R"({"web": {"caFile": "/etc/ca.pem", "connectTimeout": 2.5, "noProgressTimeout": 7}})",
         "/etc/ca.pem", 2.5, 7.0, 0},
        {"not JSON", "{web: nope", "", 10.0, 30.0, 1},
        {"web not an object", R"({"web": 3})", "", 10.0, 30.0, 1},
        {"wrong kinds", R"({"web": {"caFile": 5, "connectTimeout": "soon", "noProgressTimeout": -1}})", "", 10.0,
         30.0, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The rows share one path, so the previous row's file must go or "no file" would not be
        // tested.
        std::remove(path.c_str());
        if (c.text)
            WriteFile(path, c.text);
        LogCapture log;
        const WebSettings settings = ReadWebSettings(path);
        EXPECT_EQ(c.caFile, settings.caFile);
        EXPECT_DOUBLE_EQ(c.connect, settings.connectTimeout);
        EXPECT_DOUBLE_EQ(c.noProgress, settings.noProgressTimeout);
        EXPECT_EQ(c.errors, log.Count());
        if (c.errors)
        {
            // The same number as the total above, so no logged message may be of another type or
            // leave out the path.
            EXPECT_EQ(c.errors, log.CountMatching(kLogTypeError, path));
        }
    }
    std::remove(path.c_str());
}

TEST(WebSettingsFile, LivesBesideThePreferencesFile)
{
    const char* saved = std::getenv("MIREL_HOME");
    // Copied before setenv, which may invalidate the pointer getenv returned; afterwards the
    // pointer is only tested for null.
    const std::string previous = saved ? saved : "";
    setenv("MIREL_HOME", "/somewhere/home/", 1);
    // The home folder ends in a slash, and the joined path must not double it.
    EXPECT_EQ("/somewhere/home/services.json", DefaultServicesSettingsPath());
    // An unset variable is removed again, as an empty value would not be the same state.
    if (saved)
        setenv("MIREL_HOME", previous.c_str(), 1);
    else
        unsetenv("MIREL_HOME");
}
